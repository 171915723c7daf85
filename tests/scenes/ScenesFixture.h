#pragma once
// Scene-flow tests on scenes the scene manager loads from a content folder of the test's own
// (its build.json, scenes and animator controllers written here, the game's sounds linked in),
// with audio, the animator stage and the game's registered types. The scene-flow statics start
// from their initial values in every test.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/GameTypes.h"
#include "platform/anim/AnimTypes.h"
#include "platform/anim/Animator.h"
#include "platform/app/EngineTypes.h"
#include "platform/assets/Assets.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Object.h"
#include "platform/scene/SceneManager.h"
#include "scenes/MenuController.h"
#include "support/Harness.h"
#include "support/TempFolder.h"

namespace tovel::testing {

// The full-screen fader the scenes put under their controller: "state" 1 to 4 plays the four
// fades; each fade-in calls ExecuteLoadLevel once it has covered the screen (after 0.5 s).
inline const char* kFaderController = R"({
  "parameters": [{"name": "state", "type": "int"}],
  "clips": [
    {"name": "Idle", "length": 1},
    {"name": "In", "length": 0.5, "events": [{"time": 0.5, "operation": "ExecuteLoadLevel"}]},
    {"name": "Out", "length": 0.5}],
  "layers": [{"name": "Base Layer", "default": "Idle",
    "states": [{"name": "Idle", "clip": "Idle", "loop": true},
               {"name": "WhiteFadeOut", "clip": "Out"}, {"name": "WhiteFadeIn", "clip": "In"},
               {"name": "BlackFadeOut", "clip": "Out"}, {"name": "BlackFadeIn", "clip": "In"}],
    "transitions": [
      {"from": "any", "to": "WhiteFadeOut", "conditions": [{"parameter": "state", "mode": "equals", "value": 1}]},
      {"from": "any", "to": "WhiteFadeIn", "conditions": [{"parameter": "state", "mode": "equals", "value": 2}]},
      {"from": "any", "to": "BlackFadeOut", "conditions": [{"parameter": "state", "mode": "equals", "value": 3}]},
      {"from": "any", "to": "BlackFadeIn", "conditions": [{"parameter": "state", "mode": "equals", "value": 4}]}]}]
})";

// The controller's own screen fades, played by name ("Fader.ScreenWhiteFadeIn").
inline const char* kScreenController = R"({
  "parameters": [{"name": "flag", "type": "bool"}],
  "clips": [{"name": "Idle", "length": 1}, {"name": "Fade", "length": 0.5}],
  "layers": [{"name": "Fader", "default": "Idle",
    "states": [{"name": "Idle", "clip": "Idle", "loop": true},
               {"name": "ScreenWhiteFadeIn", "clip": "Fade"},
               {"name": "ScreenWhiteFadeOut", "clip": "Fade"},
               {"name": "ScreenBlackFadeIn", "clip": "Fade"},
               {"name": "ScreenBlackFadeOut", "clip": "Fade"},
               {"name": "ScreenGreyFadeIn", "clip": "Fade"}]}]
})";

// The touch effect: grows for 0.25 s, then its end event removes the copy.
inline const char* kTouchController = R"({
  "clips": [{"name": "Touch", "length": 0.25,
    "curves": [{"path": "", "property": "scale",
                "keys": [{"time": 0, "value": [1, 1, 1]}, {"time": 0.25, "value": [2, 2, 2]}]}],
    "events": [{"time": 0.25, "operation": "End"}]}],
  "layers": [{"name": "Base Layer", "default": "Touch", "states": [{"name": "Touch", "clip": "Touch"}]}]
})";

struct MusicSpec {
  std::string clip;  // a sound of content/sounds, "" for a scene without music
  float volume = 1;
};

// A screen with a MenuController ("Controller"), its music ("Controller/Music"), a fader
// ("Controller/Fader"), a canvas for touch effects and an inactive touch-effect template.
inline std::string MenuScene(const MusicSpec& music,
                             const std::string& controllerType = "MenuController") {
  nlohmann::json controllerFields = {{"_clickCanvas", {{"ref", "canvas"}}},
                                     {"_touchEffect", {{"ref", "effect"}}}};
  nlohmann::json children = nlohmann::json::array();
  if (!music.clip.empty()) {
    controllerFields["_bgmAudioSource"] = {{"ref", "music"}};
    children.push_back({{"name", "Music"},
                        {"id", "music"},
                        {"components",
                         {{{"type", "AudioSource"},
                           {"fields",
                            {{"_clip", "sounds/" + music.clip + ".wav"},
                             {"_loop", true},
                             {"_volume", music.volume}}}}}}});
  }
  children.push_back({{"name", "Fader"},
                      {"components",
                       {{{"type", "ScreenFader"}},
                        {{"type", "Animator"}, {"fields", {{"_controller", "anim/fader.json"}}}},
                        {{"type", "Image"}, {"enabled", false}}}}});
  children.push_back({{"name", "Canvas"}, {"id", "canvas"}});
  children.push_back(
      {{"name", "Templates"},
       {"active", false},
       {"children",
        {{{"name", "Effect"},
          {"id", "effect"},
          {"components",
           {{{"type", "TouchEffect"}},
            {{"type", "Animator"}, {"fields", {{"_controller", "anim/touch.json"}}}}}}}}}});
  nlohmann::json scene = {
      {"objects",
       {{{"name", "Controller"},
         {"components",
          {{{"type", controllerType}, {"fields", controllerFields}},
           {{"type", "Animator"}, {"fields", {{"_controller", "anim/screen.json"}}}}}},
         {"children", children}}}}};
  return scene.dump(2);
}

class ScenesTest : public RuntimeTest {
 protected:
  ScenesTest() {
    RegisterAllTypes(registry());
    MenuController::__lastAudioTime = 0;
    MenuController::__lastAudioFile.clear();
    const std::filesystem::path game = std::filesystem::path(TOVEL_SOURCE_DIR) / "content";
    std::filesystem::create_directory_symlink(game / "sounds", content.Dir() / "sounds");
    content.Write("anim/fader.json", kFaderController);
    content.Write("anim/screen.json", kScreenController);
    content.Write("anim/touch.json", kTouchController);
  }
  ~ScenesTest() override {
    MenuController::__lastAudioTime = 0;
    MenuController::__lastAudioFile.clear();
  }

  void TearDown() override {
    // The scene manager and audio plug into the runtime's frame: they go first.
    scenes.reset();
    audio.reset();
    RuntimeTest::TearDown();
  }

  // A fresh runtime for the next case of a table; Content() makes its services again.
  void Restart() {
    scenes.reset();
    audio.reset();
    RestartRuntime();
    MenuController::__lastAudioTime = 0;
    MenuController::__lastAudioFile.clear();
  }

  // Writes the scene files (name -> text) and a build list of them in this order, and makes the
  // runtime's scene manager over it. Names without a text are listed but have no file.
  void Content(const std::vector<std::pair<std::string, std::string>>& sceneFiles) {
    nlohmann::json names = nlohmann::json::array();
    for (const auto& [name, text] : sceneFiles) {
      names.push_back(name);
      if (!text.empty()) content.Write("scenes/" + name + ".json", text);
    }
    content.Write("build.json", nlohmann::json{{"scenes", names}}.dump());
    audio = std::make_unique<Audio>(runtime());
    assets = std::make_unique<Assets>(content.Path());
    RegisterEngineAssetKinds(*assets);
    InstallAnimatorStage(runtime());
    BuildList list;
    std::string error;
    ASSERT_TRUE(BuildList::Read(content.Path(), list, error)) << error;
    scenes =
        std::make_unique<SceneManager>(runtime(), registry(), assets.get(), content.Path(), list);
    runtime().Services().scenes = scenes.get();
    runtime().Services().assets = assets.get();
    SceneManager* manager = scenes.get();
    runtime().Stages().sceneActivation = [manager] { manager->ActivatePending(); };
  }

  // Opens `name` at once and runs its first frame (creation hooks and Start).
  void Open(const std::string& name) {
    ASSERT_TRUE(scenes->LoadNow(name));
    Step();
  }

  // Steps frames until `done` holds, at most `limit`; returns the frames run, or -1.
  int StepUntil(const std::function<bool()>& done, int limit = 600) {
    for (int frames = 0; frames <= limit; ++frames) {
      if (done()) return frames;
      Step();
    }
    return -1;
  }

  Object& Find(const std::string& path) {
    Object* found = nullptr;
    for (Object* o : world().HierarchyOrder()) {
      if (o->Path() == path) found = o;
    }
    EXPECT_NE(found, nullptr) << path;
    return *found;
  }
  MenuController& Controller() { return *Find("Controller").GetComponent<MenuController>(); }
  AudioSource& Music() { return *Find("Controller/Music").GetComponent<AudioSource>(); }
  Animator& FaderAnimator() { return *Find("Controller/Fader").GetComponent<Animator>(); }
  const std::string& Active() const { return scenes->ActiveSceneName(); }

  // A registered field's value as a scene would write it: how tests read protected state.
  nlohmann::json Field(const Component& component, const std::string& name) {
    const FieldInfo* field = registry().TypeOf(component)->FindField(name);
    EXPECT_NE(field, nullptr) << name;
    return field ? field->write(component, registry()) : nlohmann::json();
  }
  int Gate() { return Field(Controller(), "_canLoadNextScene").get<int>(); }
  int Flag() { return Field(Controller(), "_sceneLoadFlag").get<int>(); }

  TempFolder content;
  std::unique_ptr<Audio> audio;
  std::unique_ptr<Assets> assets;
  std::unique_ptr<SceneManager> scenes;
};

}  // namespace tovel::testing
