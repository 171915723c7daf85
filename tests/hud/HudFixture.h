#pragma once
// The sample level with a HUD of the test's own (texts, a hint counter, a tutorial text, a move
// counter with the sample's optimum and an animator with every state the HUD plays), under any
// level name; scene changes run through the
// HUD's own fade, whose end executes the armed load, as in the game. An advert's video is played
// by the local ad service.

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

// Every state the HUD plays; each fade executes the armed load at its end. Layer indices:
// 0 "Base Layer", 1 "Pause", 2 "Fader", 3 "HintsPopup", 4 "Tutorial".
inline const char* kHudController = R"({
  "parameters": [{"name": "star", "type": "int"}, {"name": "state", "type": "int"},
                 {"name": "tutorial", "type": "int"}],
  "clips": [{"name": "Idle", "length": 1},
            {"name": "Fade", "length": 0.25, "events": [{"time": 0.25, "operation": "ExcuteLoadScene"}]}],
  "layers": [
    {"name": "Base Layer", "default": "Idle",
     "states": [{"name": "Idle", "clip": "Idle", "loop": true}, {"name": "EndLevel", "clip": "Idle"},
                {"name": "HintsShow", "clip": "Idle"}]},
    {"name": "Pause", "default": "Idle",
     "states": [{"name": "Idle", "clip": "Idle", "loop": true}, {"name": "Pause", "clip": "Idle"}]},
    {"name": "Fader", "default": "Idle",
     "states": [{"name": "Idle", "clip": "Idle", "loop": true},
                {"name": "ScreenWhiteFadeIn", "clip": "Fade"},
                {"name": "ScreenBlackFadeIn", "clip": "Fade"}]},
    {"name": "HintsPopup", "default": "Hidden",
     "states": [{"name": "Hidden", "clip": "Idle", "loop": true}, {"name": "PopupShow", "clip": "Idle"},
                {"name": "PopupHide", "clip": "Idle"}, {"name": "NoCoinShow", "clip": "Idle"}]},
    {"name": "Tutorial", "default": "Hidden",
     "states": [{"name": "Hidden", "clip": "Idle", "loop": true}, {"name": "Show", "clip": "Idle"},
                {"name": "Hide", "clip": "Idle"}]}]
})";

// How the test's level differs from the sample level.
struct HudLevel {
  bool adLevels = false;  // an ad manager and a tracker that makes every level an ad level
  int hintSteps = -1;     // replaces the hint steps by this many empty ones; -1 keeps them
  bool noHints = false;   // takes the hints container out
  std::string tutorial;   // the tutorial file's text, written as text/tutorial.json; "" none
  bool tutorialAlwaysOn = false;
  int optimalMoves = 8;  // the move counter's optimum, the sample level's by default

  static HudLevel AdLevels(bool on = true) {
    HudLevel how;
    how.adLevels = on;
    return how;
  }
  static HudLevel HintSteps(int count) {
    HudLevel how;
    how.hintSteps = count;
    return how;
  }
  static HudLevel NoHints() {
    HudLevel how;
    how.noHints = true;
    return how;
  }
  static HudLevel Tutorial(std::string text, bool alwaysOn = false) {
    HudLevel how;
    how.tutorial = std::move(text);
    how.tutorialAlwaysOn = alwaysOn;
    return how;
  }
};

class HudTest : public LevelTest {
 protected:
  using json = nlohmann::json;

  HudTest() {
    content.Write("anim/hud.json", kHudController);
    MainMenuController::__lastState.clear();
    services_detail::ResetAdEventsForTesting();
    settings.Override(LocalAdService::kVideoSecondsSetting, "0.05");
  }
  ~HudTest() override {
    MainMenuController::__lastState.clear();
    services_detail::ResetAdEventsForTesting();
  }

  static constexpr Vec3 kPlusX{1, 0, 0};
  static constexpr Vec3 kMinusX{-1, 0, 0};
  static constexpr Vec3 kPlusZ{0, 0, 1};
  static constexpr Vec3 kMinusZ{0, 0, -1};

  // Half a second: every slide and turn at the sample's speeds has ended, and the physics steps
  // after it have judged the goals.
  void Settle() { Step(30); }
  // A move asked of the block as the touched one (not as a partner), then settled.
  void Drag(const std::string& block, Vec3 direction) {
    BlockNamed(block).DragTo(direction, false);
    Settle();
  }
  void Turn(const std::string& block) {
    BlockNamed(block).Rotate(1, false);
    Settle();
  }

  // The sample level with the test's HUD (and without the level's own, if it has one).
  std::string LevelWithHud(const HudLevel& how) {
    json level = json::parse(sampleLevel);
    json& roots = level["objects"];
    for (auto it = roots.begin(); it != roots.end();) {
      it = it->value("name", "") == "HUD" ? roots.erase(it) : it + 1;
    }
    if (how.noHints || how.hintSteps >= 0) EditHints(roots, how);
    json texts = json::array();
    json fields = {{"_levelText", {{"ref", "levelText"}}},
                   {"_coinsText", {{"ref", "coins"}}},
                   {"_coinsResizerText", {{"ref", "coinsResizer"}}},
                   {"_endLevelCoinText", {{"ref", "endCoins"}}},
                   {"_hintsText", {{"ref", "hintsText"}}},
                   {"_tutorialText", {{"ref", "tutorialText"}}},
                   {"_hintControls", {{"ref", "hintControls"}}},
                   {"_tutorialAlwaysOn", how.tutorialAlwaysOn}};
    if (!how.tutorial.empty()) {
      content.Write("text/tutorial.json", how.tutorial);
      fields["_tutorialFile"] = "text/tutorial.json";
    }
    for (const char* id : {"levelText", "coins", "coinsResizer", "endCoins", "hintsText",
                           "tutorialText", "moves", "endMoves", "endBest"}) {
      texts.push_back(
          {{"name", id}, {"id", id}, {"components", json::array({{{"type", "Text"}}})}});
    }
    texts.push_back({{"name", "hintControls"}, {"id", "hintControls"}});
    roots.push_back(
        {{"name", "HUD"},
         {"components",
          json::array({{{"type", "GameMenuController"}, {"fields", fields}},
                       {{"type", "MoveCounter"},
                        {"fields",
                         {{"_optimalMoves", how.optimalMoves},
                          {"_movesText", {{"ref", "moves"}}},
                          {"_endMovesText", {{"ref", "endMoves"}}},
                          {"_endBestText", {{"ref", "endBest"}}}}}},
                       {{"type", "Animator"}, {"fields", {{"_controller", "anim/hud.json"}}}}})},
         {"children", texts}});
    if (how.adLevels) {
      roots.push_back(
          {{"name", "Ads"},
           {"components",
            json::array({{{"type", "AdManager"}, {"fields", {{"AndroidAppKey", "85460dcd"}}}},
                         {{"type", "AdDisplayTracker"},
                          {"fields", {{"StartIndex", 0}, {"EveryXLevels", 1}}}}})}});
    }
    return level.dump();
  }
  // The hints container is the object named "Hints" somewhere below the roots.
  static bool EditHints(json& objects, const HudLevel& how) {
    for (auto it = objects.begin(); it != objects.end(); ++it) {
      if (it->value("name", "") == "Hints") {
        if (how.noHints) {
          objects.erase(it);
        } else {
          json steps = json::array();
          for (int i = 1; i <= how.hintSteps; ++i) {
            steps.push_back({{"name", "Step" + std::to_string(i)}, {"active", false}});
          }
          (*it)["children"] = steps;
        }
        return true;
      }
      if (it->contains("children") && EditHints((*it)["children"], how)) return true;
    }
    return false;
  }
  void LoadHud(const std::string& name, const HudLevel& how = {}) {
    // The ad manager initialises the ad service in the level's first frame.
    if (runtimeGone) {
      RestartRuntime();
      runtimeGone = false;
    }
    runtime().Services().settings = &settings;
    runtime().Services().ads = &ads;
    Load(name, LevelWithHud(how));
    // Animators and scene activation take part in the frame, as in the game.
    InstallAnimatorStage(runtime());
    SceneManager* manager = scenes.get();
    runtime().Stages().sceneActivation = [manager] { manager->ActivatePending(); };
    Step();
  }

  GameMenuController& Hud() { return *GameMenuController::__gameplayInstance; }
  std::string TextOf(const std::string& name) { return Find(name).GetComponent<Text>()->GetText(); }
  std::string Layer(int layer) { return Hud().GetComponent<Animator>()->StateName(layer); }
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
      if (scenes->ActiveSceneName() == name && (!oldHud || (hud && hud->GetId() != oldHud))) {
        return true;
      }
      Step();
    }
    return false;
  }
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

}  // namespace tovel::testing
