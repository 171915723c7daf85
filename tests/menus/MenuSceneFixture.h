#pragma once
// The menus' scenes as the game runs them: a fixture content folder (tests/menus/content: a
// main menu, the cinematic, the first level, their animators and texts), the engine's and the
// game's component types, the scene manager, the animator stage, audio on the null backend, a
// games service that counts its sign-in queries, a preference store kept on disk, so a
// restart (a new runtime) reads what the last one saved, the UI's layout and pointer routing on
// a 1080 x 1920 screen, the local ad service with short videos, and an analytics provider that
// keeps every event.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "menus/Helper.h"
#include "menus/MainMenuController.h"
#include "menus/MenusTypes.h"
#include "menus/PagedScroll.h"
#include "platform/anim/AnimTypes.h"
#include "platform/anim/Animator.h"
#include "platform/app/EngineTypes.h"
#include "platform/assets/Assets.h"
#include "platform/assets/Settings.h"
#include "platform/audio/Audio.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/AdService.h"
#include "platform/services/GamesService.h"
#include "platform/services/LocalAdService.h"
#include "platform/store/SqlitePreferenceStore.h"
#include "platform/ui/UiLayout.h"
#include "scenes/ScenesTypes.h"
#include "services/AnalyticsManager.h"
#include "services/AnalyticsProviderBase.h"
#include "support/Harness.h"
#include "support/TempFolder.h"

namespace tovel::testing {

class CountingGamesService final : public GamesService {
 public:
  bool IsSignedIn() const override {
    ++signedInQueries;
    return false;
  }
  void ReportScore(std::int64_t, const std::string&, std::function<void(bool)>) override {}
  void ReportProgress(const std::string&, double, std::function<void(bool)>) override {}
  void ShowAchievementsUI() override {}
  void ShowLeaderboardUI() override {}

  mutable int signedInQueries = 0;
};

// Keeps every analytics event with its parameters, without the advertising identifier's pair.
class KeepingProvider : public Vantor::Analytics::AnalyticsProviderBase {
 public:
  KeepingProvider() { m_State.store(State::Initialized); }
  std::string_view ClassName() const override { return "KeepingProvider"; }
  void LogEvent(EventID id, Vantor::Pairs params) override {
    Vantor::Pairs own;
    for (const Vantor::StringPair& p : params) {
      if (p.first != "gadid") own.push_back(p);
    }
    events.push_back({id, std::move(own)});
  }
  std::vector<std::pair<EventID, Vantor::Pairs>> events;
};

class MenuSceneTest : public RuntimeTest {
 protected:
  MenuSceneTest() : contentRoot(std::string(TOVEL_SOURCE_DIR) + "/tests/menus/content") {
    RegisterEngineTypes(registry());
    RegisterScenesTypes(registry());
    RegisterMenusTypes(registry());
    // The values a level leaves for the menu live for the whole process.
    MainMenuController::__lastState.clear();
    PagedScroll::__lastStage = 0;
    settings.Override(LocalAdService::kVideoSecondsSetting, "0.05");
    Begin();
  }
  ~MenuSceneTest() override {
    Vantor::Analytics::detail::ResetAnalyticsManagerForTesting();
    services_detail::ResetAdEventsForTesting();
  }
  void TearDown() override {
    End();
    RuntimeTest::TearDown();
    scenes.reset();
    store.reset();
  }

  // A save as a new player's, past the cinematic, with `keys` written over it.
  void FreshSave(const std::vector<std::pair<std::string, int>>& keys = {}) {
    Helper::InitSaveData(0);
    store->DeleteKey(Helper::kCinematicPlayKey);
    for (const auto& [key, value] : keys) store->SetInt(key, value);
    store->Save();
  }

  // A new start of the game on the same data folder.
  void Restart() {
    End();
    RestartRuntime();
    scenes.reset();
    store.reset();
    Begin();
  }

  // Loads a fixture scene at once and runs its first frame (creation and start hooks).
  void Open(const std::string& scene) {
    ASSERT_TRUE(scenes->LoadNow(scene)) << scene;
    Step();
  }

  Object& Find(const std::string& name) {
    Object* object = world().Find(name);
    TOVEL_ASSERT(object, "the fixture scene has no such object");
    return *object;
  }
  Object& Child(const std::string& parent, const std::string& path) {
    Transform* at = Find(parent).GetTransform().FindPath(path);
    TOVEL_ASSERT(at, "the fixture scene has no such child");
    return at->GetObject();
  }
  // Calls an operation by name, as a button or an animation event does; false when it reached
  // no component.
  bool Call(Object& object, const std::string& operation, const OpArg& arg = {}) {
    return registry().InvokeOnObject(object, operation, arg) > 0;
  }
  // One press and release of a key, a frame each.
  void Press(Key key) {
    input().Push(InputEvent::KeyDown(key));
    Step();
    input().Push(InputEvent::KeyUp(key));
    Step();
  }
  static std::string State(Object& object, int layer = 0) {
    return object.GetComponent<Animator>()->StateName(layer);
  }

  std::string contentRoot;
  TempFolder folder;
  CountingGamesService games;
  std::unique_ptr<Assets> assets;
  std::unique_ptr<SqlitePreferenceStore> store;
  std::unique_ptr<Audio> audio;
  std::unique_ptr<SceneManager> scenes;
  Settings settings;
  LocalAdService ads;
  std::unique_ptr<UiLayout> ui;
  KeepingProvider* analytics = nullptr;  // on a persistent object of the runtime

 private:
  void Begin() {
    assets = std::make_unique<Assets>(contentRoot);
    RegisterEngineAssetKinds(*assets);
    store = SqlitePreferenceStore::OpenInFolder(folder.Path(), runtime().GetLog());
    audio = std::make_unique<Audio>(runtime());
    InstallAnimatorStage(runtime());
    BuildList list;
    for (const char* name : {"MainMenu", "Cinematic", "Level0101", "BadTexts", "Level0207"}) {
      list.Add(name);
    }
    scenes = std::make_unique<SceneManager>(runtime(), registry(), assets.get(), contentRoot, list);
    RuntimeServices& services = runtime().Services();
    services.preferences = store.get();
    services.assets = assets.get();
    services.games = &games;
    services.scenes = scenes.get();
    runtime().Stages().sceneActivation = [this] { scenes->ActivatePending(); };
    services.settings = &settings;
    services.ads = &ads;
    ads.Init("menu-test", {"rewardedvideo"});
    ui = std::make_unique<UiLayout>(runtime());
    input().Push(InputEvent::ScreenSize(1080, 1920));
    Vantor::Analytics::detail::ResetAnalyticsManagerForTesting();
    services_detail::ResetAdEventsForTesting();
    Object& keeper = world().CreateObject("Analytics");
    keeper.MarkPersistent();
    analytics = &keeper.AddComponent<KeepingProvider>();
    Vantor::Analytics::AnalyticsManager::AddAnalyticsProvider(*analytics);
  }
  // The audio and the layout unplug themselves from the runtime, so they go before it.
  void End() {
    ui.reset();
    audio.reset();
  }
};

}  // namespace tovel::testing
