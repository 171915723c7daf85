// The level grid and the chapter unlock in the menu's scene: the grid of a chapter entered from
// its carousel button after a fresh save and after clearing levels, the press of a level (its
// scene by the level identifier, a scene that does not exist), and the unlock by a rewarded
// video that was watched, closed early or could not be shown.

#include <chrono>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "menus/ChapterSelectButton.h"
#include "menus/LevelSelect.h"
#include "menus/LevelSelectButton.h"
#include "menus/MenuSceneFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "services/EventID.h"

namespace tovel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class LevelGridTest : public MenuSceneTest {
 protected:
  Object& Menu() { return Find("Menu"); }
  MainMenuController& Controller() { return *Menu().GetComponent<MainMenuController>(); }
  Object& Level(const std::string& name) { return Child("Menu", "LevelSelect/Grid/" + name); }
  ChapterSelectButton& Chapter(const std::string& name) {
    return *Child("Menu", "Carousel/Chapters/" + name).GetComponent<ChapterSelectButton>();
  }
  // "open", "cleared" or "locked", as the button shows it; "?" for a mix that is none of these.
  std::string Shown(const std::string& name) {
    Object& button = Level(name);
    const bool interactable = button.GetComponent<Button>()->Interactable();
    const bool cleared = Level(name + "/Clear").ActiveSelf();
    const bool locked = Level(name + "/Lock").ActiveSelf();
    if (interactable && !cleared && !locked) return "open";
    if (interactable && cleared && !locked) return "cleared";
    if (!interactable && !cleared && locked) return "locked";
    return "?";
  }
  std::vector<std::string> Grid() {
    std::vector<std::string> shown;
    for (const char* name : {"1", "2", "3", "04"}) shown.push_back(Shown(name));
    return shown;
  }
  std::vector<Vantor::Pairs> EventsOf(EventID id) const {
    std::vector<Vantor::Pairs> found;
    for (const auto& [event, params] : analytics->events) {
      if (event == id) found.push_back(params);
    }
    return found;
  }
  // Runs frames until the advert's listener is gone; the video plays on the wall clock.
  bool VideoDone() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      Step();
      if (!Controller().listener) return true;
    }
    return false;
  }
  bool ReachScene(const std::string& name) {
    for (int frame = 0; frame < 120; ++frame) {
      if (scenes->ActiveSceneName() == name) return true;
      Step();
    }
    return scenes->ActiveSceneName() == name;
  }
  static Vantor::StringPair P(std::string key, std::string value) { return {key, value}; }
};

TEST_F(LevelGridTest, AChaptersGridShowsItsLevelsOpenClearedOrLocked) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, int>> keys;
    std::vector<std::string> grid;  // levels 1, 2, 3 and 04 (always unlocked)
  };
  const std::vector<Case> cases = {
      {"fresh save", {}, {"open", "locked", "locked", "open"}},
      {"level 1 cleared",
       {{"Level0101", 1}, {"Level0102", 0}},
       {"cleared", "open", "locked", "open"}},
      {"level 3 cleared",
       {{"Level0101", 1}, {"Level0102", 1}, {"Level0103", 1}, {"Level0104", 0}},
       {"cleared", "cleared", "cleared", "open"}},
      {"always unlocked and cleared", {{"Level0104", 1}}, {"open", "locked", "locked", "cleared"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshSave(c.keys);
    Open("MainMenu");
    ASSERT_TRUE(Call(Child("Menu", "Carousel/Chapters/01"), "OnClick"));
    EXPECT_EQ(Grid(), c.grid);
    // The container checks the same buttons against the same chapter.
    Child("Menu", "LevelSelect/Grid").GetComponent<LevelSelect>()->CheckUnlocked();
    EXPECT_EQ(Grid(), c.grid);
    EXPECT_EQ(Level("04/Number").GetComponent<Text>()->GetText(), "4");
    EXPECT_EQ(runtime().FirstContentError(), "");
    Restart();
  }
}

TEST_F(LevelGridTest, PressingALevelLoadsTheSceneItsChapterAndNumberName) {
  FreshSave({{"Chapter02", 0}, {"Unlock02", 0}, {"Level0201", 0}});
  Open("MainMenu");
  // Level 7 of chapter 2 arms "Level0207", which the fade then loads.
  Controller().LevelSelectEnter(2);
  Controller().LoadLevel(7);
  Step(5);
  EXPECT_EQ(scenes->ActiveSceneName(), "MainMenu") << "armed only";
  Controller()._animator.Get()->Play("Fader.ScreenWhiteFadeIn");
  EXPECT_TRUE(ReachScene("Level0207"));

  // Through the button: level 1 of chapter 1, with its own and the fader's animations.
  Open("MainMenu");
  ASSERT_TRUE(Call(Child("Menu", "Carousel/Chapters/01"), "OnClick"));
  ASSERT_TRUE(Call(Level("1"), "LevelSelectOnClick"));
  Step();
  EXPECT_EQ(State(Level("1")), "Click");
  EXPECT_EQ(State(Menu(), 1), "ScreenWhiteFadeIn");
  EXPECT_TRUE(ReachScene("Level0101"));
  EXPECT_EQ(runtime().FirstContentError(), "");
}

TEST_F(LevelGridTest, ALevelWhoseSceneDoesNotExistLeavesTheMenuWhereItIs) {
  FreshSave({{"Level0101", 1}, {"Level0102", 0}});
  Open("MainMenu");
  ASSERT_TRUE(Call(Child("Menu", "Carousel/Chapters/01"), "OnClick"));
  ASSERT_EQ(Shown("2"), "open");
  const std::size_t before = LogLines().size();
  ASSERT_TRUE(Call(Level("2"), "LevelSelectOnClick"));
  Step(60);
  EXPECT_EQ(scenes->ActiveSceneName(), "MainMenu");
  std::vector<std::string> naming;
  for (std::size_t i = before; i < LogLines().size(); ++i) {
    if (LogLines()[i].find("Level0102") != std::string::npos) naming.push_back(LogLines()[i]);
  }
  EXPECT_THAT(naming, ::testing::SizeIs(1));
  // A later press still works.
  ASSERT_TRUE(Call(Level("1"), "LevelSelectOnClick"));
  EXPECT_TRUE(ReachScene("Level0101"));
}

TEST_F(LevelGridTest, ARewardedVideoUnlocksTheChapterAndAnUnfinishedOneWritesNothing) {
  struct Case {
    std::string outcome;
    bool unlocked;
    const char* popup;
    std::vector<std::string> lines;   // of the advert, in order
    std::vector<std::string> viewed;  // "ad_completed" of each viewed_ad
  };
  const std::vector<Case> cases = {
      {"rewarded",
       true,
       "ChapterUnlockHide",
       {"[AdManager] Success: DefaultRewardedVideo",
        "[AdManager] Reward received. Chapter unlocked"},
       {"yes"}},
      {"closedEarly",
       false,
       "NoCoinShow",
       {"[AdManager] Error: Video has been closed but not rewarded"},
       {"no"}},
      {"showFailed",
       false,
       "NoCoinShow",
       {"[AdManager] Error: the video for placement DefaultRewardedVideo could not be shown"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    settings.Override(LocalAdService::kOutcomeSetting, c.outcome);
    // Level 9 of chapter 3 finished: chapter 4 reached, not unlocked.
    FreshSave({{"Chapter03", 0}, {"Unlock03", 0}, {"Level0309", 1}, {"Chapter04", 0}});
    Open("MainMenu");
    ASSERT_EQ(Chapter("04").GetStatus(), "Unlockable");
    ASSERT_TRUE(Call(Child("Menu", "Carousel/Chapters/04"), "OnClick"));
    ASSERT_TRUE(Call(Menu(), "UnlockChapterConfirm"));
    ASSERT_TRUE(VideoDone());
    Step();
    EXPECT_EQ(State(Menu(), 2), c.popup);

    std::vector<std::string> lines;
    for (const std::string& line : LogLines()) {
      if (line.rfind("[AdManager] ", 0) == 0) lines.push_back(line);
    }
    EXPECT_EQ(lines, c.lines);
    std::vector<std::string> viewed;
    for (const Vantor::Pairs& params : EventsOf(EventID::viewed_ad)) {
      ASSERT_EQ(params.size(), 3u);
      EXPECT_EQ(params[0], P("previous_page", "MainMenu"));
      EXPECT_EQ(params[1], P("format", "rewarded_video"));
      viewed.push_back(params[2].second.value_or("?"));
    }
    EXPECT_EQ(viewed, c.viewed);
    EXPECT_FALSE(Controller().isRewarded);

    for (const char* key : {"Unlock04", "Chapter04", "Level0401"}) {
      SCOPED_TRACE(key);
      if (std::string(key) == "Chapter04" || c.unlocked) {
        EXPECT_TRUE(store->HasKey(key));
        EXPECT_EQ(store->GetInt(key, 7), 0);
      } else {
        EXPECT_FALSE(store->HasKey(key));
      }
    }
    EXPECT_EQ(Chapter("04").Locked(), !c.unlocked);
    EXPECT_EQ(Chapter("04").GetStatus(), c.unlocked ? "0/9" : "Unlockable");
    // The chapter's grid: level 1 open once unlocked.
    Controller().LevelSelectEnter(4);
    EXPECT_EQ(Shown("1"), c.unlocked ? "open" : "locked");
    EXPECT_EQ(runtime().FirstContentError(), "");

    // A new runtime reads what was saved.
    Restart();
    Open("MainMenu");
    EXPECT_EQ(Chapter("04").GetStatus(), c.unlocked ? "0/9" : "Unlockable");
    Restart();
  }
}

TEST_F(LevelGridTest, AVideoThatEndsAfterTheMenuWentReachesNothing) {
  settings.Override(LocalAdService::kVideoSecondsSetting, "0.3");
  FreshSave({{"Chapter02", 0}});
  Open("MainMenu");
  ASSERT_TRUE(Call(Child("Menu", "Carousel/Chapters/02"), "OnClick"));
  ASSERT_TRUE(Call(Menu(), "UnlockChapterConfirm"));
  Step();
  world().Destroy(Menu());
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
  while (std::chrono::steady_clock::now() < until) Step();
  EXPECT_FALSE(store->HasKey("Unlock02"));
  EXPECT_THAT(EventsOf(EventID::viewed_ad), IsEmpty());
}

}  // namespace
}  // namespace tovel::testing
