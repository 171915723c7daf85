// The level HUD on the sample level: its caption and analytics values, the back key, the live
// instance, pause, retry, the way to the menu, the level's end with its reward, and the
// next-level control with and without its advert (the local ad service). Scene changes run
// through the HUD's own fade, whose end executes the armed load, as in the game.

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "../level/LevelFixture.h"
#include "hud/GameMenuController.h"
#include "menus/Helper.h"
#include "menus/MainMenuController.h"
#include "platform/anim/AnimTypes.h"
#include "platform/anim/Animator.h"
#include "platform/services/AdService.h"
#include "platform/services/LocalAdService.h"
#include "platform/ui/Text.h"
#include "services/EventID.h"

namespace tovel::testing {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::Pair;

// Every state the HUD plays; each fade executes the armed load at its end.
const char* kHudController = R"({
  "parameters": [{"name": "star", "type": "int"}, {"name": "state", "type": "int"}],
  "clips": [{"name": "Idle", "length": 1},
            {"name": "Fade", "length": 0.25, "events": [{"time": 0.25, "operation": "ExcuteLoadScene"}]}],
  "layers": [
    {"name": "Base Layer", "default": "Idle",
     "states": [{"name": "Idle", "clip": "Idle", "loop": true}, {"name": "EndLevel", "clip": "Idle"}]},
    {"name": "Pause", "default": "Idle",
     "states": [{"name": "Idle", "clip": "Idle", "loop": true}, {"name": "Pause", "clip": "Idle"}]},
    {"name": "Fader", "default": "Idle",
     "states": [{"name": "Idle", "clip": "Idle", "loop": true},
                {"name": "ScreenWhiteFadeIn", "clip": "Fade"},
                {"name": "ScreenBlackFadeIn", "clip": "Fade"}]}]
})";

// Fixture for the HUD tests. LoadHud builds the scene as JSON from the sample level, loads it and
// runs one frame; a test then calls the HUD's methods or presses the back key and reads the result
// back from texts, animator layers, preferences, the log and the analytics events.
class GameMenuControllerTest : public LevelTest {
 protected:
  // The last menu state and the ad events are static, so they outlive a test; they are reset here
  // and again in the destructor so that no test sees another's. The controller file must exist
  // before a level loads, because the HUD's Animator names it. The video is cut to 0.05 s since it
  // plays in real time.
  GameMenuControllerTest() {
    content.Write("anim/hud.json", kHudController);
    MainMenuController::__lastState.clear();
    services_detail::ResetAdEventsForTesting();
    settings.Override(LocalAdService::kVideoSecondsSetting, "0.05");
  }
  ~GameMenuControllerTest() override {
    MainMenuController::__lastState.clear();
    services_detail::ResetAdEventsForTesting();
  }

  // The sample level with a HUD (texts included) and, when `adLevels`, an ad manager and a
  // tracker that makes every level an ad level.
  std::string LevelWithHud(bool adLevels = false) {
    json level = json::parse(sampleLevel);
    json texts = json::array();
    // Each ref is the id of one of the text objects built below; a name changed here must change
    // there too.
    json fields = {{"_levelText", {{"ref", "levelText"}}},
                   {"_coinsText", {{"ref", "coins"}}},
                   {"_coinsResizerText", {{"ref", "coinsResizer"}}},
                   {"_endLevelCoinText", {{"ref", "endCoins"}}}};
    // Name and id are the same string, so the HUD's fields find the text by id and TextOf finds it
    // by name.
    for (const char* id : {"levelText", "coins", "coinsResizer", "endCoins"}) {
      texts.push_back(
          {{"name", id}, {"id", id}, {"components", json::array({{{"type", "Text"}}})}});
    }
    // The HUD stands in for the sample's own bare one.
    json& objects = level["objects"];
    // The sample's HUD has to go first: the newest HUD destroys the earlier one, so with two in
    // the scene the load order would decide which survives.
    objects.erase(std::remove_if(objects.begin(), objects.end(),
                                 [](const json& o) { return o["name"] == "HUD"; }),
                  objects.end());
    objects.push_back(
        {{"name", "HUD"},
         {"components",
          json::array({{{"type", "GameMenuController"}, {"fields", fields}},
                       {{"type", "Animator"}, {"fields", {{"_controller", "anim/hud.json"}}}}})},
         {"children", texts}});
    if (adLevels) {
      level["objects"].push_back(
          {{"name", "Ads"},
           {"components",
            json::array({{{"type", "AdManager"}, {"fields", {{"AndroidAppKey", "85460dcd"}}}},
                         {{"type", "AdDisplayTracker"},
                          {"fields", {{"StartIndex", 0}, {"EveryXLevels", 1}}}}})}});
    }
    return level.dump();
  }
  void LoadHud(const std::string& name, bool adLevels = false) {
    // The ad manager initialises the ad service in the level's first frame.
    if (runtimeGone) {
      // A test that loads several levels in a loop may have lost its runtime with the previous
      // one; the services and stages below are therefore set on every load, not once in the
      // constructor.
      RestartRuntime();
      runtimeGone = false;
    }
    runtime().Services().settings = &settings;
    runtime().Services().ads = &ads;
    Load(name, LevelWithHud(adLevels));
    // Animators and scene activation take part in the frame, as in the game.
    InstallAnimatorStage(runtime());
    SceneManager* manager = scenes.get();
    // Changes scene inside the frame. Without this stage a load executed by the fade would stay
    // pending and ReachScene would run into its deadline.
    runtime().Stages().sceneActivation = [manager] { manager->ActivatePending(); };
    // The first frame runs here, so tests start with the captions filled in and the services
    // initialised.
    Step();
  }

  // Valid only while a HUD is alive: the instance is null once the newest HUD is destroyed. Fetch
  // it again after a scene change, as the new scene has a HUD of its own or none.
  GameMenuController& Hud() { return *GameMenuController::__gameplayInstance; }
  std::string TextOf(const std::string& name) { return Find(name).GetComponent<Text>()->GetText(); }
  // The index follows the order of the layers in kHudController: 0 is Base Layer, 1 Pause, 2
  // Fader.
  std::string Layer(int layer) { return Hud().GetComponent<Animator>()->StateName(layer); }
  // Press and release get a frame each, so a second call is a new key press and not a key still
  // held.
  void PressBack() {
    input().Push(InputEvent::KeyDown(Key::Escape));
    Step();
    input().Push(InputEvent::KeyUp(Key::Escape));
    Step();
  }
  // Runs frames until the active scene is `name` (with a HUD other than `oldHud`, when given);
  // the advert plays in wall-clock time, so this waits up to 10 s of it.
  bool ReachScene(const std::string& name, Id oldHud = 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      GameMenuController* hud = GameMenuController::__gameplayInstance.Get();
      // The scene name alone cannot show a reload, because a retried level keeps its name; there
      // the id of the HUD tells the new scene from the old one. The HUD may be null, as in the
      // menu, so it is tested before its id is read.
      if (scenes->ActiveSceneName() == name && (!oldHud || (hud && hud->GetId() != oldHud))) {
        return true;
      }
      Step();
    }
    return false;
  }
  // Returns one parameter list for each logged event of this kind, in the order logged; tests
  // compare both the number of events and the order of the pairs.
  std::vector<Vantor::Pairs> EventsOf(EventID id) const {
    std::vector<Vantor::Pairs> found;
    for (const auto& [event, params] : provider->events) {
      if (event != id) continue;
      // Without the advertising identifier's pair, which the analytics layer adds to each.
      Vantor::Pairs own;
      for (const Vantor::StringPair& p : params) {
        if (p.first != "gadid") own.push_back(p);
      }
      found.push_back(own);
    }
    return found;
  }
  static Vantor::StringPair P(std::string key, std::string value) { return {key, value}; }

  Settings settings;
  LocalAdService ads;
};

// The digits of the scene name split in two pairs, chapter then level, without leading zeros:
// Level1009 is chapter 10, level 9, and Level0305 is chapter 3, level 5.
TEST_F(GameMenuControllerTest, TheSceneNameGivesTheCaptionAndTheAnalyticsValues) {
  struct Case {
    std::string scene, caption, level, chapter;
  };
  for (const Case& c :
       {Case{"Level1009", "10 Level 9", "9", "10"}, Case{"Level0305", "3 Level 5", "5", "3"}}) {
    SCOPED_TRACE(c.scene);
    prefs.SetInt(Helper::kCoinKey, 420);
    LoadHud(c.scene);
    EXPECT_EQ(TextOf("levelText"), c.caption);
    EXPECT_EQ(TextOf("coins"), "420");
    EXPECT_EQ(TextOf("coinsResizer"), "420");
    EXPECT_EQ(Hud().levelNo, P("level_no", c.level));
    EXPECT_EQ(Hud().chapNo, P("chap_no", c.chapter));
    EXPECT_EQ(Hud()._gameController.Get(), GameController::__gameplayInstance.Get());
    Unload();
  }
}

TEST_F(GameMenuControllerTest, TheBackKeyRunsTheArmedActionOnceAndLogsItsLabel) {
  buildList = {"MainMenu", "Level0101"};
  LoadHud("Level0101");
  // Comparing the number of log lines catches any line at all, whatever its text.
  const std::size_t before = LogLines().size();
  PressBack();
  EXPECT_EQ(LogLines().size(), before) << "nothing armed: no action, no line";

  Hud().SetBackKeyAction("Pause.Pause");
  PressBack();
  EXPECT_EQ(Layer(1), "Pause");
  EXPECT_TRUE(LogHas("Pause.Pause"));
  EXPECT_EQ(Hud()._backKeyAction, "");
  // Puts the layer back to Idle by hand; if the action were still armed, the next press would move
  // it to Pause again and show the error.
  Hud().GetComponent<Animator>()->Play("Pause.Idle");
  const std::size_t afterFirst = LogLines().size();
  PressBack();
  EXPECT_EQ(Layer(1), "Idle") << "the action ran once";
  EXPECT_EQ(LogLines().size(), afterFirst);

  Hud().SetBackKeyAction("Pause.Pause");
  Hud().ClearBackKeyAction();
  PressBack();
  EXPECT_EQ(Layer(1), "Idle");

  // The level-select action records the level for the menu and fades to it.
  Hud().SetBackKeyLevelSelect();
  PressBack();
  EXPECT_TRUE(LogHas("level_select"));
  EXPECT_EQ(MainMenuController::__lastState, "Level0101");
  EXPECT_TRUE(ReachScene("MainMenu"));
}

// The takeover happens inside AddComponent, with no frame in between. Destroying the newer HUD
// does not bring the first one back, since that one is already destroyed.
TEST_F(GameMenuControllerTest, TheNewestHudIsTheLiveOneAndADestroyedOneLeavesNone) {
  LoadHud("Level0101");
  GameMenuController& first = Hud();
  Object& second = world().CreateObject("SecondHud");
  GameMenuController& newer = second.AddComponent<GameMenuController>();
  EXPECT_EQ(GameMenuController::__gameplayInstance.Get(), &newer);
  EXPECT_TRUE(first.IsDestroyed());
  world().Destroy(second);
  EXPECT_EQ(GameMenuController::__gameplayInstance.Get(), nullptr);
}

TEST_F(GameMenuControllerTest, PauseResumeAndTheModeSwitchGoToTheLevelController) {
  LoadHud("Level0101");
  Hud().GUI_GamePause();
  // The controller's state is read after a frame has run, while the mode switch further down is
  // checked straight after the call.
  Step();
  EXPECT_EQ(Controller()._stateManager->GetCurrentState(), GameValue::GAME_STATE_PAUSE);
  Hud().GUI_GameResume();
  Step();
  EXPECT_EQ(Controller()._stateManager->GetCurrentState(), GameValue::GAME_STATE_PLAY);
  Hud().GUI_SwitchAR();
  EXPECT_EQ(Controller()._gameplayMode, GameplayMode::GameplayARMode1);
  // The same call toggles: the second one returns to the normal mode.
  Hud().GUI_SwitchAR();
  EXPECT_EQ(Controller()._gameplayMode, GameplayMode::GameplayNormal);
}

TEST_F(GameMenuControllerTest, RetryReportsAndReloadsTheLevelItself) {
  buildList = {"MainMenu", "Level0101"};
  LoadHud("Level0101");
  // Taken before the reload, because afterwards Hud() is a different object.
  const Id old = Hud().GetId();
  Hud().GUI_Retry();
  EXPECT_THAT(EventsOf(EventID::replayed_game),
              ElementsAre(ElementsAre(P("level_no", "1"), P("chap_no", "1"))));
  // GUI_Retry reports the event and leaves the load armed; the fade has to be played for its
  // closing event to execute that load.
  Hud().GetComponent<Animator>()->Play("Fader.ScreenWhiteFadeIn");
  EXPECT_TRUE(ReachScene("Level0101", old));
}

TEST_F(GameMenuControllerTest, AFirstClearAwardsOneHundredAndEveryLaterEndFifty) {
  prefs.SetInt(Helper::kCoinKey, 1000);
  LoadHud("Level0203");
  // Thirty frames make about half a second of play, which the time_spent check below relies on.
  Step(30);
  Hud().GameEnd();
  EXPECT_EQ(prefs.GetInt(Helper::kCoinKey), 1100);
  EXPECT_EQ(TextOf("coins"), "1100");
  EXPECT_EQ(TextOf("coinsResizer"), "1100");
  EXPECT_EQ(TextOf("endCoins"), "100");
  EXPECT_EQ(Layer(0), "EndLevel");
  EXPECT_EQ(Hud().GetComponent<Animator>()->GetInteger("star"), 3);
  // The reward is paid within GameEnd, but the end state is checked a frame later. This frame must
  // come before the second GameEnd: it sets the Level0203 key, which makes that end a replay worth
  // 50, so 1100 becomes 1150.
  Step();
  EXPECT_EQ(Controller()._stateManager->GetCurrentState(), GameValue::GAME_STATE_END);
  EXPECT_EQ(prefs.GetInt("Level0203"), 1) << "the end state marked the level cleared";

  // No guard: a second end runs it all again, now as a replay.
  Hud().GameEnd();
  EXPECT_EQ(prefs.GetInt(Helper::kCoinKey), 1150);
  EXPECT_EQ(TextOf("endCoins"), "50");
  const std::vector<Vantor::Pairs> completed = EventsOf(EventID::level_completed);
  // These are asserts and not expectations because the lines after them index into the lists.
  ASSERT_EQ(completed.size(), 2u);
  ASSERT_EQ(completed[0].size(), 3u);
  EXPECT_EQ(completed[0][0], P("chap_no", "2"));
  EXPECT_EQ(completed[0][1], P("level_no", "3"));
  EXPECT_EQ(completed[0][2].first, "time_spent");
  EXPECT_GT(std::stof(*completed[0][2].second), 0.4f) << "half a second of frames had passed";
  EXPECT_THAT(
      EventsOf(EventID::gained_crystal),
      ElementsAre(ElementsAre(P("level_no", "3"), P("chap_no", "2"), P("gained_crystals", "100")),
                  ElementsAre(P("level_no", "3"), P("chap_no", "2"), P("gained_crystals", "50"))));
}

// Level0101 goes on to Level0102 whatever the advert's outcome; only "rewarded" is reported as
// completed. Level0109 goes to the menu although the build list has scenes after it, and the
// tutorial key of Level0110 is left alone.
TEST_F(GameMenuControllerTest, TheNextLevelControlGoesOnOrBackToTheMenu) {
  struct Case {
    std::string scene;
    bool adLevel;
    std::string outcome;  // of the local ad service, when the video shows
    std::string reached;
    bool tutorialKeyDeleted;
    std::vector<std::string> viewedAd;  // "ad_completed" of each viewed_ad
  };
  const std::vector<Case> cases = {
      {"Level0101", false, "", "Level0102", true, {}},
      {"Level0101", true, "rewarded", "Level0102", true, {"yes"}},
      {"Level0101", true, "closedEarly", "Level0102", true, {"no"}},
      {"Level0101", true, "showFailed", "Level0102", true, {"no"}},
      {"Level0109", false, "", "MainMenu", false, {}},
      {"Level0109", true, "rewarded", "MainMenu", false, {"yes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene + (c.adLevel ? " ad " + c.outcome : ""));
    buildList = {"MainMenu", c.scene, "Level0102", "Level0110"};
    // An outcome set by an earlier case stays in the settings, which does not matter to a case
    // without adverts, as no video shows there.
    if (!c.outcome.empty()) settings.Override(LocalAdService::kOutcomeSetting, c.outcome);
    const std::string nextTutorial =
        c.scene == "Level0101" ? "TutorialLevel0102" : "TutorialLevel0110";
    // The key is stored beforehand so that its deletion can be seen; with no key to start from,
    // the check after the scene change would prove nothing.
    prefs.SetInt(nextTutorial, 1);
    LoadHud(c.scene, c.adLevel);
    Hud().BackOrNextLevel();
    EXPECT_THAT(EventsOf(EventID::clicked_nextgame), ::testing::SizeIs(1));
    EXPECT_TRUE(ReachScene(c.reached));
    EXPECT_EQ(!prefs.HasKey(nextTutorial), c.tutorialKeyDeleted);
    std::vector<std::string> viewed;
    for (const Vantor::Pairs& params : EventsOf(EventID::viewed_ad)) {
      ASSERT_EQ(params.size(), 3u);
      EXPECT_EQ(params[0], P("previous_page", c.scene));
      EXPECT_EQ(params[1], P("format", "rewarded_video"));
      // The value of a pair is optional; a missing one turns into "?" and fails the comparison
      // instead of being read.
      viewed.push_back(params[2].second.value_or("?"));
    }
    EXPECT_EQ(viewed, c.viewedAd);
    Unload();
    // The constructor resets the ad events once per test; with several cases in one test it has to
    // be done after each.
    services_detail::ResetAdEventsForTesting();
  }
}

// Here Level0101 is the last entry, so the control that leads to Level0102 above leads to the
// menu, which is told the level the player came from.
TEST_F(GameMenuControllerTest, TheLastSceneOfTheBuildListLeadsToTheMenu) {
  buildList = {"MainMenu", "Level0101"};
  LoadHud("Level0101");
  Hud().BackOrNextLevel();
  EXPECT_TRUE(ReachScene("MainMenu"));
  EXPECT_EQ(MainMenuController::__lastState, "Level0101");
}

}  // namespace
}  // namespace tovel::testing
