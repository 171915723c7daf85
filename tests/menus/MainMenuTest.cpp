// The main menu in its scene: the play button before and after the opening cinematic, the
// return from a level onto that chapter's level grid, the back key, the tap sound, the panels'
// flags, the games-service sign-in, the crystal texts, the carousel's idle call and the exit
// request.

#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "menus/LevelSelectButton.h"
#include "menus/MenuSceneFixture.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace tovel::testing {
namespace {

// Each test prepares the save first, opens a scene through the fixture, then calls the menu's
// handlers by name or presses keys, steps frames and reads the outcome from animator states,
// texts, the store or the log. On the Menu object's animator, layer 0 carries the screens and
// layer 1 the white fade, so a test can tell which way a press went. The save and the last state
// are set before Open, because the opened menu already shows what they say.
class MainMenuTest : public MenuSceneTest {
 protected:
  // A fresh save that has been through the cinematic: the play button leads to the carousel.
  void SeenCinematic() {
    Helper::InitSaveData(0);
    // A fresh save holds this key, and its presence sends the play button to the cinematic. It has
    // to go after InitSaveData, which would otherwise put it back.
    store->DeleteKey(Helper::kCinematicPlayKey);
    store->Save();
  }
  Object& Menu() { return Find("Menu"); }
};

TEST_F(MainMenuTest, AFreshSaveGoesToTheCinematicOnceAndThenToTheChapterCarousel) {
  Helper::InitSaveData(0);
  Open("MainMenu");

  ASSERT_TRUE(Call(Menu(), "MainMenuPlayButton"));
  Step();
  EXPECT_EQ(State(Menu(), 1), "ScreenWhiteFadeIn");
  // The screens' layer stays on the title while the fade runs on its own layer, so the press did
  // not also start the way to the carousel.
  EXPECT_EQ(State(Menu(), 0), "Title");
  EXPECT_EQ(scenes->ActiveSceneName(), "MainMenu");  // armed only: the fade executes it

  Step(30);  // the fade's end executes the load; no music, so it activates at once
  EXPECT_EQ(scenes->ActiveSceneName(), "Cinematic");
  EXPECT_FALSE(store->HasKey(Helper::kCinematicPlayKey));

  Open("MainMenu");
  // The same handler now finds the key gone and takes the other branch: a transition on layer 0,
  // with the fade's layer left idle.
  ASSERT_TRUE(Call(Menu(), "MainMenuPlayButton"));
  Step();
  EXPECT_EQ(State(Menu(), 0), "MainMenuToChapterSelect");
  EXPECT_EQ(State(Menu(), 1), "Idle");
  // As many frames as the fade needed above to load the cinematic, so a load armed by this second
  // press would show here.
  Step(30);
  EXPECT_EQ(scenes->ActiveSceneName(), "MainMenu");
}

TEST_F(MainMenuTest, ReturningFromALevelOpensThatChaptersLevelGrid) {
  SeenCinematic();
  // A level's value of 1 means cleared and 0 means open, while a level without a key is locked
  // unless its button is always unlocked. Level0304 is left out on purpose.
  for (auto [key, value] : std::vector<std::pair<std::string, int>>{
           {"Chapter03", 0}, {"Level0301", 1}, {"Level0302", 1}, {"Level0303", 0}}) {
    store->SetInt(key, value);
  }
  MainMenuController::SetLastState("Level0304");
  // The carousel page counts from 0 and the chapter from 1: "Level0304" is chapter 3, so page 2
  // here, yet GetSelectedStage gives 3 below.
  EXPECT_EQ(PagedScroll::__lastStage, 2);

  Open("MainMenu");
  EXPECT_EQ(State(Menu(), 0), "IngameToMainMenu");
  EXPECT_EQ(Menu().GetComponent<MainMenuController>()->GetSelectedStage(), 3);
  EXPECT_EQ(Child("Menu", "LevelSelect/Title").GetComponent<Text>()->GetText(), "The Village");
  // Opening the grid leaves the remembered page alone, so the carousel behind it can still start
  // on chapter 3.
  EXPECT_EQ(PagedScroll::__lastStage, 2);

  struct Expected {
    const char* button;
    bool interactable, cleared, locked;
    const char* number;
  };
  // 1 and 2 cleared, 3 open, 04 always open though its key is absent.
  const Expected expected[] = {{"1", true, true, false, "1"},
                               {"2", true, true, false, "2"},
                               {"3", true, false, false, "3"},
                               {"04", true, false, false, "4"}};
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.button);
    const std::string path = std::string("LevelSelect/Grid/") + e.button;
    EXPECT_EQ(Child("Menu", path).GetComponent<Button>()->Interactable(), e.interactable);
    EXPECT_EQ(Child("Menu", path + "/Clear").ActiveSelf(), e.cleared);
    EXPECT_EQ(Child("Menu", path + "/Lock").ActiveSelf(), e.locked);
    EXPECT_EQ(Child("Menu", path + "/Number").GetComponent<Text>()->GetText(), e.number);
  }
}

TEST_F(MainMenuTest, EnteringAChapterChecksEveryLevelButtonAgainstThatChapter) {
  SeenCinematic();  // only Level0101 is open
  Open("MainMenu");
  EXPECT_EQ(State(Menu(), 0), "Title");  // no level was left

  ASSERT_TRUE(Call(Menu(), "LevelSelectEnter", 1));
  EXPECT_EQ(Child("Menu", "LevelSelect/Title").GetComponent<Text>()->GetText(), "Chapter 1");
  const auto button = [&](const char* name) {
    return Child("Menu", std::string("LevelSelect/Grid/") + name).GetComponent<Button>();
  };
  EXPECT_TRUE(button("1")->Interactable());
  EXPECT_FALSE(Child("Menu", "LevelSelect/Grid/1/Clear").ActiveSelf());
  EXPECT_FALSE(button("2")->Interactable());
  EXPECT_TRUE(Child("Menu", "LevelSelect/Grid/2/Lock").ActiveSelf());
  EXPECT_FALSE(Child("Menu", "LevelSelect/Grid/2/Clear").ActiveSelf());
  EXPECT_TRUE(button("04")->Interactable());

  // Level 1 of chapter 2 is not open: the same grid for chapter 2 locks button 1.
  ASSERT_TRUE(Call(Menu(), "LevelSelectEnter", 2));
  // This button was open a moment ago for chapter 1, so entering a chapter must also be able to
  // lock a button again, not only open it.
  EXPECT_FALSE(button("1")->Interactable());
  EXPECT_TRUE(Child("Menu", "LevelSelect/Grid/1/Lock").ActiveSelf());
}

TEST_F(MainMenuTest, SetLastStateTakesTheChapterFromLevelNamesOnly) {
  struct Case {
    const char* scene;
    std::int32_t stage;  // the carousel page after the call
  };
  // The two digits after "Level" are the chapter, and the page is one less: "Level1009" gives 10 -
  // 1 = 9, which a reader of one digit would miss.
  for (const Case& c : {Case{"Level0304", 2}, Case{"Level1009", 9}, Case{"Level0101", 0}}) {
    MainMenuController::SetLastState(c.scene);
    EXPECT_EQ(MainMenuController::__lastState, c.scene);
    EXPECT_EQ(PagedScroll::__lastStage, c.stage) << c.scene;
  }
  // Names without the prefix, without digits, with a letter among the digits, empty, or with a
  // sign where a digit belongs. "Level-304" matters because a lenient number parser would accept
  // "-3".
  for (const char* bad : {"MainMenu", "Level", "Level03x4", "", "Level-304"}) {
    // Cleared for each name, so that the single line counted below belongs to this call.
    ClearLog();
    MainMenuController::SetLastState(bad);
    EXPECT_EQ(MainMenuController::__lastState, "Level0101") << bad;
    EXPECT_EQ(PagedScroll::__lastStage, 0) << bad;
    EXPECT_EQ(LogLines().size(), 1u) << bad;
  }
}

TEST_F(MainMenuTest, TheBackKeyPlaysTheArmedStateOnce) {
  SeenCinematic();
  Open("MainMenu");
  Press(Key::Escape);  // nothing armed
  EXPECT_EQ(State(Menu(), 0), "Title");

  ASSERT_TRUE(Call(Menu(), "MainMenuPlayButton"));
  Step();  // the transition's first event arms the way back
  ASSERT_EQ(State(Menu(), 0), "MainMenuToChapterSelect");
  Press(Key::Escape);
  ASSERT_EQ(State(Menu(), 0), "ChapterSelectToMainMenu");

  Animator& animator = *Menu().GetComponent<Animator>();
  // A restarted state would keep the same name, so the name alone proves nothing. Its time would
  // jump back, however, and a time that has moved on shows that the second press did not replay
  // it.
  const float before = animator.NormalizedTime(0);
  Press(Key::Escape);  // disarmed: the state is not started again
  EXPECT_EQ(State(Menu(), 0), "ChapterSelectToMainMenu");
  EXPECT_GT(animator.NormalizedTime(0), before);
}

TEST_F(MainMenuTest, APressOfTheMouseButtonOrATouchPlaysTheTapSound) {
  SeenCinematic();
  Open("MainMenu");
  AudioSource& tap = *Find("Tap").GetComponent<AudioSource>();
  Press(Key::Space);
  EXPECT_FALSE(tap.IsPlaying());

  struct Case {
    const char* name;
    InputEvent down, up;
  };
  const Case cases[] = {
      {"mouse", InputEvent::MouseDown(0, {10, 10}), InputEvent::MouseUp(0, {10, 10})},
      {"touch", InputEvent::TouchDown(3, {20, 20}), InputEvent::TouchUp(3, {20, 20})}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Silenced before each event, so that a playing source can only come from that event and not
    // from the case before.
    tap.Stop();
    input().Push(c.down);
    Step();
    EXPECT_TRUE(tap.IsPlaying());
    // The sound of the press may still be running, and would make the release look like a second
    // tap.
    tap.Stop();
    input().Push(c.up);
    Step();
    EXPECT_FALSE(tap.IsPlaying());  // a release is no press
  }
  input().Push(InputEvent::MouseDown(1, {10, 10}));  // the right button is not "Fire1"
  Step();
  EXPECT_FALSE(tap.IsPlaying());
}

TEST_F(MainMenuTest, PanelFlagsFlipAndSignInAsksOnlyWhileTheGamesPanelIsClosed) {
  SeenCinematic();
  Open("MainMenu");
  Animator& animator = *Menu().GetComponent<Animator>();
  ASSERT_TRUE(Call(Menu(), "ToggleOption"));
  EXPECT_TRUE(animator.GetBool("option"));
  ASSERT_TRUE(Call(Menu(), "ToggleOption"));
  EXPECT_FALSE(animator.GetBool("option"));
  EXPECT_FALSE(animator.GetBool("google"));

  ASSERT_TRUE(Call(Menu(), "Login"));
  EXPECT_EQ(games.signedInQueries, 1);  // SignIn asks the service
  ASSERT_TRUE(Call(Menu(), "ToggleGoogle"));
  EXPECT_TRUE(animator.GetBool("google"));
  // With the "google" flag now true, Login does not ask the service, so the count stays at the 1
  // left by the first call.
  ASSERT_TRUE(Call(Menu(), "Login"));
  EXPECT_EQ(games.signedInQueries, 1);
  ASSERT_TRUE(Call(Menu(), "Logout"));
  EXPECT_EQ(games.signedInQueries, 1);
  EXPECT_TRUE(runtime().FirstContentError().empty()) << runtime().FirstContentError();
}

TEST_F(MainMenuTest, TheCrystalBalanceIsWrittenInBothTexts) {
  SeenCinematic();
  store->SetInt(Helper::kCoinKey, 480);
  Open("MainMenu");
  EXPECT_EQ(Find("Coins").GetComponent<Text>()->GetText(), "480");
  EXPECT_EQ(Find("CoinsResizer").GetComponent<Text>()->GetText(), "480");
  EXPECT_EQ(runtime().FirstContentError(), "");
}

TEST_F(MainMenuTest, ChapterSelectSetIdlePutsEveryChapterButtonBackToIdle) {
  SeenCinematic();
  Open("MainMenu");
  for (const char* chapter : {"01", "02"}) {
    Child("Menu", std::string("Carousel/Chapters/") + chapter)
        .GetComponent<Animator>()
        ->Play("Base Layer.OnClick");
  }
  Step();
  // Confirms the button really left Idle. Otherwise the checks below would pass even if
  // ChapterSelectSetIdle did nothing.
  ASSERT_EQ(State(Child("Menu", "Carousel/Chapters/02")), "OnClick");
  ASSERT_TRUE(Call(Menu(), "ChapterSelectSetIdle"));
  Step();
  EXPECT_EQ(State(Child("Menu", "Carousel/Chapters/01")), "Idle");
  EXPECT_EQ(State(Child("Menu", "Carousel/Chapters/02")), "Idle");
}

TEST_F(MainMenuTest, AShortTitleListIsOneContentErrorNamingTheSceneTheObjectAndTheField) {
  SeenCinematic();
  // The titles are indexed by chapter number with entry 0 in front, so chapter 10 needs an
  // eleventh entry.
  Open("BadTexts");
  EXPECT_EQ(runtime().FirstContentError(),
            "content error: content/scenes/BadTexts.json: Menu: "
            "MainMenuController._mainMenuTextFile: text/short.json: stages: needs at least 11 "
            "entries (0, then chapters 1 to 10), has 2");
}

TEST_F(MainMenuTest, ExitAppAsksTheProgramToQuit) {
  SeenCinematic();
  Open("MainMenu");
  // Checked before the call, so that the request can only come from ExitApp and not from opening
  // the menu.
  EXPECT_FALSE(runtime().QuitRequested());
  ASSERT_TRUE(Call(Menu(), "ExitApp"));
  EXPECT_TRUE(runtime().QuitRequested());
}

}  // namespace
}  // namespace tovel::testing
