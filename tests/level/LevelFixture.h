#pragma once
// A level as the game runs it: the sample level's scene file, loaded by the scene manager under
// any level name from a content folder of the test's own (prefabs, sounds and configuration are
// the game's), with physics, audio, a memory preference store, a recording games service and a
// recording analytics provider.

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/GameTypes.h"
#include "level/GameController.h"
#include "level/GameValue.h"
#include "level/StateGamePlay.h"
#include "platform/app/EngineTypes.h"
#include "platform/assets/Assets.h"
#include "platform/assets/Settings.h"
#include "platform/audio/Audio.h"
#include "platform/core/Object.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/LayerTable.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/GamesService.h"
#include "platform/store/MemoryPreferenceStore.h"
#include "puzzle/Block.h"
#include "puzzle/GameLayer.h"
#include "services/AnalyticsManager.h"
#include "services/AnalyticsProviderBase.h"
#include "services/GPGSIds.h"
#include "support/Harness.h"
#include "support/TempFolder.h"

namespace tovel::testing {

// Every request the game makes of the games service, in order.
class RecordingGamesService : public GamesService {
 public:
  struct Call {
    std::string what;  // "score", "progress", "achievements", "leaderboard"
    std::string id;
    double value = 0;
  };
  bool signedIn = true;
  std::vector<Call> calls;

  bool IsSignedIn() const override { return signedIn; }
  void ReportScore(std::int64_t score, const std::string& leaderboardId,
                   std::function<void(bool)>) override {
    calls.push_back({"score", leaderboardId, static_cast<double>(score)});
  }
  void ReportProgress(const std::string& achievementId, double progress,
                      std::function<void(bool)>) override {
    calls.push_back({"progress", achievementId, progress});
  }
  void ShowAchievementsUI() override { calls.push_back({"achievements", "", 0}); }
  void ShowLeaderboardUI() override { calls.push_back({"leaderboard", "", 0}); }
};

// Keeps every analytics event with its parameters.
class RecordingProvider : public Vantor::Analytics::AnalyticsProviderBase {
 public:
  RecordingProvider() { m_State.store(State::Initialized); }
  void Awake() override { Vantor::Analytics::AnalyticsManager::AddAnalyticsProvider(*this); }
  std::string_view ClassName() const override { return "RecordingProvider"; }
  void LogEvent(EventID id, Vantor::Pairs params) override {
    events.push_back({id, std::move(params)});
  }
  std::vector<std::pair<EventID, Vantor::Pairs>> events;
};

class LevelTest : public RuntimeTest {
 protected:
  using Play = GameController::StateGamePlay;

  LevelTest() {
    Vantor::Analytics::detail::ResetAnalyticsManagerForTesting();
    RegisterAllTypes(registry());
    registry().Register<RecordingProvider>("RecordingProvider");
    const std::filesystem::path source = std::filesystem::path(TOVEL_SOURCE_DIR) / "content";
    // The sample level's HUD takes its animator and sprites from ui/, its tutorial from
    // text/tutorials/; text/ itself stays the test's, which writes tutorials of its own there.
    for (const char* shared : {"prefabs", "sounds", "config", "materials", "physics.json", "ui"}) {
      std::filesystem::create_directory_symlink(source / shared, content.Dir() / shared);
    }
    std::filesystem::create_directory(content.Dir() / "text");
    std::filesystem::create_directory_symlink(source / "text/tutorials",
                                              content.Dir() / "text/tutorials");
    // The game loads its service identifiers at start; tables of expected reports use them.
    Assets game(source.string());
    std::string error;
    EXPECT_TRUE(LoadGamesServiceIds(game, error)) << error;
    EXPECT_TRUE(GameValue::LoadIdentifiers(game, error)) << error;
    std::ifstream in(source / "scenes" / "Level0101.json");
    std::stringstream text;
    text << in.rdbuf();
    sampleLevel = text.str();
  }
  ~LevelTest() override { Vantor::Analytics::detail::ResetAnalyticsManagerForTesting(); }

  void TearDown() override {
    scenes.reset();
    audio.reset();
    physics.reset();
    RuntimeTest::TearDown();
    runtimeGone = true;
  }

  // Loads `sceneText` (the sample level by default) as the scene `name` and runs its first
  // frame, in which the controller sets the level up and the gameplay state is entered.
  void Load(const std::string& name, const std::string& sceneText = {}) {
    if (runtimeGone) {
      RestartRuntime();
      runtimeGone = false;
    }
    content.Write("scenes/" + name + ".json", sceneText.empty() ? sampleLevel : sceneText);
    if (buildList.empty()) {
      content.Write("build.json", fmt::format("{{\"scenes\": [\"{}\"]}}", name));
    } else {
      // The other scenes of the list are empty ones unless the test wrote them.
      for (const std::string& other : buildList) {
        if (!std::filesystem::exists(content.Path("scenes/" + other + ".json"))) {
          content.Write("scenes/" + other + ".json", "{\"objects\": []}");
        }
      }
      content.Write("build.json",
                    fmt::format("{{\"scenes\": [\"{}\"]}}", fmt::join(buildList, "\", \"")));
    }
    physics = std::make_unique<Physics>(runtime());
    LayerTable layers;
    std::string error;
    ASSERT_TRUE(LayerTable::Read(content.Path("physics.json"), layers, error)) << error;
    physics->SetLayerTable(layers);
    audio = std::make_unique<Audio>(runtime());
    assets = std::make_unique<Assets>(content.Path());
    RegisterEngineAssetKinds(*assets);
    BuildList list;
    ASSERT_TRUE(BuildList::Read(content.Path(), list, error)) << error;
    scenes =
        std::make_unique<SceneManager>(runtime(), registry(), assets.get(), content.Path(), list);
    RuntimeServices& services = runtime().Services();
    services.scenes = scenes.get();
    services.preferences = &prefs;
    services.assets = assets.get();
    services.games = &games;
    // It lives for the whole run, as the game's own providers do.
    Object& analytics = world().CreateObject("Analytics");
    analytics.MarkPersistent();
    provider = &analytics.AddComponent<RecordingProvider>();
    ASSERT_TRUE(scenes->LoadNow(name));
    Step();
  }
  // A fresh runtime for the next Load in the same test (tables of cases).
  void Unload() {
    TearDown();
    Vantor::Analytics::detail::ResetAnalyticsManagerForTesting();
    prefs.DeleteAll();
    games.calls.clear();
  }

  GameController& Controller() { return *GameController::__gameplayInstance; }
  Play& Gameplay() {
    return static_cast<Play&>(*Controller()._stateManager->states.at(GameValue::GAME_STATE_PLAY));
  }
  Object& Find(const std::string& name) {
    Object* object = world().Find(name);
    EXPECT_NE(object, nullptr) << name;
    return *object;
  }
  Block& BlockNamed(const std::string& name) { return *Find(name).GetComponent<Block>(); }

  // Where a finger must touch to land on the block: its first pick collider's centre.
  glm::vec2 ScreenOf(const Object& object) {
    Vec3 world = object.GetTransform().Position();
    for (BoxCollider* box : object.GetComponentsInChildren<BoxCollider>()) {
      if (box->GetObject().GetLayer() == GameLayer::kPick) {
        world = box->GetTransform().TransformPoint(box->_center);
        break;
      }
    }
    const Vec3 screen = Camera::Main()->WorldToScreenPoint(world);
    return {screen.x, screen.y};
  }
  // A screen point with no block behind it (the strip along the bottom edge).
  glm::vec2 EmptySpace() { return {540, 100}; }

  void Down(glm::vec2 p, int finger = 0) { input().Push(InputEvent::TouchDown(finger, p)); }
  void Move(glm::vec2 p, int finger = 0) { input().Push(InputEvent::TouchMove(finger, p)); }
  void Up(glm::vec2 p, int finger = 0) { input().Push(InputEvent::TouchUp(finger, p)); }
  // Press and release on a block, each in a frame of its own.
  void Tap(Object& object) {
    Down(ScreenOf(object));
    Step();
    Up(ScreenOf(object));
    Step();
  }

  static Vec3 Where(const Object& o) { return o.GetTransform().Position(); }

  TempFolder content;
  // The build list of the next Load; empty: the loaded scene alone.
  std::vector<std::string> buildList;
  std::string sampleLevel;
  MemoryPreferenceStore prefs;
  RecordingGamesService games;
  RecordingProvider* provider = nullptr;
  std::unique_ptr<Physics> physics;
  std::unique_ptr<Audio> audio;
  std::unique_ptr<Assets> assets;
  std::unique_ptr<SceneManager> scenes;
  bool runtimeGone = false;
};

}  // namespace tovel::testing
