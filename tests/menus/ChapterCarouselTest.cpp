// The chapter carousel in the menu's scene: each chapter button's state and status from the
// save, its press (open, unlockable, locked), the strip's start on the page a level returned
// to, the finger's drag with the easing on release and the texts one frame behind, and the same
// without page dots.

#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "menus/ChapterSelectButton.h"
#include "menus/MenuSceneFixture.h"
#include "menus/PageIndicator.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"

namespace tovel::testing {
namespace {

// The fixture's carousel: a 1080-wide viewport centred on the screen, buttons 400 apart.
constexpr float kSpacing = 400.0f;
const Vec2 kCentre{540.0f, 960.0f};

class ChapterCarouselTest : public MenuSceneTest {
 protected:
  Object& Menu() { return Find("Menu"); }
  PagedScroll& Strip() { return *Child("Menu", "Carousel/Chapters").GetComponent<PagedScroll>(); }
  ChapterSelectButton& Chapter(const std::string& name) {
    return *Child("Menu", "Carousel/Chapters/" + name).GetComponent<ChapterSelectButton>();
  }
  float StripX() { return Strip().GetComponent<UiRect>()->AnchoredPosition().x; }
  std::string TextOf(const std::string& name) { return Find(name).GetComponent<Text>()->GetText(); }
  // The index of the one dot at scale 1.5 (the others at 1), or -1 when that is not so.
  int FocusedDot() {
    int focused = -1;
    for (int i = 0; i < 10; ++i) {
      const Vec3 scale = Child("Menu", "Dots/Dot" + std::to_string(i)).GetTransform().LocalScale();
      if (scale == Vec3{1.5f, 1.5f, 0.0f}) {
        if (focused != -1) return -1;
        focused = i;
      } else if (scale != Vec3{1.0f, 1.0f, 1.0f}) {
        return -1;
      }
    }
    return focused;
  }
};

TEST_F(ChapterCarouselTest, EachButtonTakesItsStateStatusAndFaceFromTheSave) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, int>> keys;
    const char* chapter;
    const char* status;
    bool locked;
  };
  const std::vector<Case> cases = {
      {"fresh save, always unlocked", {}, "01", "0/9", false},
      {"fresh save, not reached", {}, "02", "Locked", true},
      {"level 9 of chapter 1 finished",
       {{"Level0109", 1}, {"Chapter02", 0}, {"Level0201", 0}},
       "02",
       "Unlockable",
       true},
      {"unlocked but its reached key gone", {{"Unlock03", 0}}, "03", "Locked", true},
      {"levels 1 to 4 cleared, 5 open",
       {{"Chapter03", 0},
        {"Unlock03", 0},
        {"Level0301", 1},
        {"Level0302", 1},
        {"Level0303", 1},
        {"Level0304", 1},
        {"Level0305", 0}},
       "03",
       "4/9",
       false},
      {"always unlocked counts its cleared levels",
       {{"Level0101", 1}, {"Level0102", 1}},
       "01",
       "2/9",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshSave(c.keys);
    Open("MainMenu");
    ChapterSelectButton& button = Chapter(c.chapter);
    EXPECT_EQ(button.GetStatus(), c.status);
    EXPECT_EQ(button.Locked(), c.locked);
    EXPECT_EQ(button.GetComponent<Image>()->SpriteName(), c.locked ? "lock" : "button");
    EXPECT_EQ(runtime().FirstContentError(), "");
    Restart();
  }
}

TEST_F(ChapterCarouselTest, APressOpensTheGridOffersTheUnlockOrDoesNothing) {
  FreshSave({{"Level0109", 1}, {"Chapter02", 0}, {"Level0201", 0}});
  Open("MainMenu");
  MainMenuController& menu = *Menu().GetComponent<MainMenuController>();

  // Chapter 3 is not reached: nothing at all.
  ASSERT_TRUE(Call(Child("Menu", "Carousel/Chapters/03"), "OnClick"));
  Step();
  EXPECT_EQ(State(Menu(), 0), "Title");
  EXPECT_EQ(State(Menu(), 2), "Hidden");
  EXPECT_EQ(menu.GetChapterToUnlock(), 0);
  EXPECT_EQ(menu.GetSelectedStage(), 0);

  // Chapter 2 is reached but locked: the offer.
  ASSERT_TRUE(Call(Child("Menu", "Carousel/Chapters/02"), "OnClick"));
  Step();
  EXPECT_EQ(State(Menu(), 2), "ChapterUnlockShow");
  EXPECT_EQ(menu.GetChapterToUnlock(), 2);
  EXPECT_EQ(menu.GetSelectedStage(), 0);
  EXPECT_EQ(State(Child("Menu", "Carousel/Chapters/02")), "Idle");

  // Chapter 1 is open: its grid, with its title, and the screens' and button's animations.
  ASSERT_TRUE(Call(Child("Menu", "Carousel/Chapters/01"), "OnClick"));
  Step();
  EXPECT_EQ(menu.GetSelectedStage(), 1);
  EXPECT_EQ(TextOf("Title"), "Chapter 1");
  EXPECT_EQ(State(Menu(), 0), "ChapterSelectToLevelSelect");
  EXPECT_EQ(State(Child("Menu", "Carousel/Chapters/01")), "OnClick");
  EXPECT_EQ(runtime().FirstContentError(), "");
}

TEST_F(ChapterCarouselTest, ReturningFromALevelPutsTheStripOnItsChapterAtOnceAndKeepsItThere) {
  FreshSave(
      {{"Chapter06", 0}, {"Unlock06", 0}, {"Level0601", 1}, {"Level0602", 1}, {"Level0603", 0}});
  MainMenuController::SetLastState("Level0603");
  Open("MainMenu");
  EXPECT_FLOAT_EQ(StripX(), -5 * kSpacing) << "no easing from chapter 1";
  EXPECT_EQ(TextOf("ChapterName"), "Chapter 6");
  EXPECT_EQ(TextOf("ChapterStatus"), "2/9");
  EXPECT_EQ(FocusedDot(), 5);
  Step(60);
  EXPECT_NEAR(StripX(), -5 * kSpacing, 1e-3);
  EXPECT_EQ(Strip().ClosestButtonIndex(), 5);
  EXPECT_EQ(TextOf("ChapterName"), "Chapter 6");
  EXPECT_EQ(TextOf("ChapterStatus"), "2/9");
  EXPECT_EQ(FocusedDot(), 5);
}

TEST_F(ChapterCarouselTest, TheFingerMovesTheStripAndOnReleaseItEasesToTheNearestButton) {
  FreshSave();
  Open("MainMenu");
  Step();
  ASSERT_EQ(TextOf("ChapterName"), "Chapter 1");
  ASSERT_EQ(FocusedDot(), 0);

  MouseDown(kCentre);
  MouseMove(kCentre + Vec2{-100, 0});
  EXPECT_TRUE(Strip().IsDragging());
  EXPECT_FLOAT_EQ(StripX(), -100.0f);
  Step(10);
  EXPECT_FLOAT_EQ(StripX(), -100.0f) << "not eased while the finger holds it";
  EXPECT_EQ(Strip().ClosestButtonIndex(), 0);

  // Past half way chapter 2 is nearest: its dot at once, the texts a frame later.
  MouseMove(kCentre + Vec2{-250, 0});
  EXPECT_EQ(Strip().ClosestButtonIndex(), 1);
  EXPECT_EQ(FocusedDot(), 1);
  EXPECT_EQ(TextOf("ChapterName"), "Chapter 1");
  EXPECT_EQ(TextOf("ChapterStatus"), "0/9");
  Step();
  EXPECT_EQ(TextOf("ChapterName"), "Chapter 2");
  EXPECT_EQ(TextOf("ChapterStatus"), "Locked");

  MouseUp(kCentre + Vec2{-250, 0});
  EXPECT_FALSE(Strip().IsDragging());
  // One eased frame goes a sixth of the way (10 x 1/60).
  const float before = StripX();
  Step();
  EXPECT_NEAR(StripX(), before + (-kSpacing - before) / 6.0f, 1e-3);
  Step(120);
  EXPECT_NEAR(StripX(), -kSpacing, 0.01);
  EXPECT_EQ(TextOf("ChapterName"), "Chapter 2");
  EXPECT_EQ(FocusedDot(), 1);

  // Dragged back a little short of half way, it returns to chapter 2.
  MouseDown(kCentre);
  MouseMove(kCentre + Vec2{150, 0});
  MouseUp(kCentre + Vec2{150, 0});
  Step(120);
  EXPECT_NEAR(StripX(), -kSpacing, 0.01);
  EXPECT_EQ(FocusedDot(), 1);
  EXPECT_EQ(runtime().FirstContentError(), "");
}

TEST_F(ChapterCarouselTest, WithoutPageDotsTheCarouselWorksTheSame) {
  FreshSave();
  MainMenuController::SetLastState("Level0301");
  ASSERT_TRUE(scenes->LoadNow("MainMenu"));
  // The scene's objects are there, their hooks not run yet: take the dots away.
  Strip()._pageIndicator = nullptr;
  world().Destroy(Find("Dots"));
  Step();
  EXPECT_FLOAT_EQ(StripX(), -2 * kSpacing);
  EXPECT_EQ(TextOf("ChapterName"), "The Village");
  MouseDown(kCentre);
  MouseMove(kCentre + Vec2{-300, 0});
  MouseUp(kCentre + Vec2{-300, 0});
  Step(120);
  EXPECT_NEAR(StripX(), -3 * kSpacing, 0.01);
  EXPECT_EQ(TextOf("ChapterName"), "Chapter 4");
  EXPECT_EQ(runtime().FirstContentError(), "");
}

}  // namespace
}  // namespace tovel::testing
