#include "platform/app/GameSession.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "platform/app/EngineTypes.h"
#include "platform/assets/Assets.h"
#include "platform/assets/Settings.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioBackend.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/physics/LayerTable.h"
#include "platform/physics/Physics.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/SqliteGamesService.h"
#include "platform/store/SqlitePreferenceStore.h"

namespace tovel {

namespace {
constexpr const char* kBootstrapPrefab = "prefabs/Bootstrap.json";
}  // namespace

bool ChooseStartScene(const std::string& contentRoot, const std::string& requested,
                      BuildList& buildList, std::string& scene, std::string& error) {
  if (!BuildList::Read(contentRoot, buildList, error)) return false;
  scene = requested.empty() ? buildList.NameAt(0) : requested;
  if (scene.empty()) {
    error = "content/build.json lists no scene";
    return false;
  }
  if (buildList.IndexOf(scene) < 0) {
    error = fmt::format("\"{}\" is not in the build list (content/build.json)", scene);
    return false;
  }
  return true;
}

GameSession::GameSession(const Registry& registry)
    : _registry(registry), _runtime(std::make_unique<Runtime>(&registry)) {}

GameSession::~GameSession() {
  _runtime->GetWorld().DestroyAll();
  // Both plug into the frame, so they go before the runtime; the scene manager first, as it
  // was made last.
  _scenes.reset();
  _audio.reset();
  _physics.reset();
  _assets.reset();
  _games.reset();
  _prefs.reset();
  _settings.reset();
  _runtime.reset();
}

bool GameSession::Start(GameSessionOptions options, std::string& error) {
  _dataDir = options.dataDir;
  Runtime& runtime = *_runtime;
  runtime.GetLog().SetConsole(options.console);
  if (!runtime.GetLog().OpenFile(_dataDir + "/tovel.log", &error)) runtime.GetLog().Write(error);
  _settings =
      std::make_unique<Settings>(Settings::Load(_dataDir + "/settings.json", &runtime.GetLog()));
  for (const std::string& assignment : options.settings) {
    if (!_settings->OverrideFromArgument(assignment, error)) return false;
  }
  _prefs = SqlitePreferenceStore::OpenInFolder(_dataDir, runtime.GetLog());
  _games =
      SqliteGamesService::Open(_dataDir, _settings.get(), runtime.GetQueue(), runtime.GetLog());
  _assets = std::make_unique<Assets>(options.contentRoot);
  RegisterEngineAssetKinds(*_assets);
  _physics = std::make_unique<Physics>(runtime);
  std::error_code missing;
  const std::string layerFile = options.contentRoot + "/physics.json";
  if (std::filesystem::is_regular_file(layerFile, missing)) {
    LayerTable layers;
    if (!LayerTable::Read(layerFile, layers, error)) return false;
    _physics->SetLayerTable(layers);
  }
  std::unique_ptr<AudioBackend> device;
  if (options.audioBackend) device = options.audioBackend(runtime.GetLog());
  _audio = std::make_unique<Audio>(runtime, std::move(device));
  _scenes = std::make_unique<SceneManager>(runtime, _registry, _assets.get(), options.contentRoot,
                                           options.buildList);
  RuntimeServices& services = runtime.Services();
  services.scenes = _scenes.get();
  services.preferences = _prefs.get();
  services.games = _games.get();
  services.assets = _assets.get();
  services.settings = _settings.get();
  services.dataDir = _dataDir;
  SceneManager* scenes = _scenes.get();
  runtime.Stages().sceneActivation = [scenes] { scenes->ActivatePending(); };
  runtime.GetInput().Push(InputEvent::ScreenSize(options.screen.x, options.screen.y));
  if (options.startGame && !options.startGame(runtime, error)) return false;

  // A run that starts past the boot scene still gets the objects that live for the whole run.
  std::error_code ec;
  if (options.buildList.IndexOf(options.scene) != 0 &&
      std::filesystem::is_regular_file(options.contentRoot + "/" + kBootstrapPrefab, ec) &&
      !_scenes->InstancePersistent(kBootstrapPrefab)) {
    error = fmt::format("cannot instance {}", kBootstrapPrefab);
    return false;
  }
  if (!_scenes->LoadNow(options.scene)) {
    error = fmt::format("cannot load the scene \"{}\"", options.scene);
    return false;
  }
  return true;
}

}  // namespace tovel
