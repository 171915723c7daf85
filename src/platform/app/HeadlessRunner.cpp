#include "platform/app/HeadlessRunner.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "platform/app/InputScript.h"
#include "platform/app/Paths.h"
#include "platform/app/ScriptPlayer.h"
#include "platform/assets/Assets.h"
#include "platform/assets/Settings.h"
#include "platform/audio/Audio.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/physics/Physics.h"
#include "platform/render/RenderTypes.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/SqliteGamesService.h"
#include "platform/store/SqlitePreferenceStore.h"

namespace tovel {

namespace {

constexpr const char* kBootstrapPrefab = "prefabs/Bootstrap.json";

int Fail(const std::string& message) {
  std::fprintf(stderr, "tovel: %s\n", message.c_str());
  return 1;
}

// Destroys every object, running its hooks, when the run ends however it ends: made after the
// services, it goes before them, so destroy hooks still find what they use.
struct ObjectsGoFirst {
  World& world;
  ~ObjectsGoFirst() { world.DestroyAll(); }
};

// Removes the temporary data folder when the run ends.
struct TemporaryFolder {
  std::string path;
  ~TemporaryFolder() {
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

int Run(const HeadlessOptions& options, const Registry& registry, const std::string& dataDir) {
  InputScript script;
  std::string error;
  if (!options.script.empty() && !InputScript::Load(options.script, script, error)) {
    return Fail(error);
  }
  BuildList buildList;
  if (!BuildList::Read(options.contentRoot, buildList, error)) return Fail(error);
  std::string scene = options.scene.empty() ? buildList.NameAt(0) : options.scene;
  if (scene.empty()) return Fail("content/build.json lists no scene");
  if (buildList.IndexOf(scene) < 0) {
    return Fail(fmt::format("\"{}\" is not in the build list (content/build.json)", scene));
  }

  Runtime runtime(&registry);
  runtime.GetLog().SetConsole(stdout);
  if (!runtime.GetLog().OpenFile(dataDir + "/tovel.log", &error)) runtime.GetLog().Write(error);
  Settings settings = Settings::Load(dataDir + "/settings.json", &runtime.GetLog());
  for (const std::string& assignment : options.settings) {
    if (!settings.OverrideFromArgument(assignment, error)) return Fail(error);
  }
  std::unique_ptr<SqlitePreferenceStore> prefs =
      SqlitePreferenceStore::OpenInFolder(dataDir, runtime.GetLog());
  std::unique_ptr<SqliteGamesService> games =
      SqliteGamesService::Open(dataDir, &settings, runtime.GetQueue(), runtime.GetLog());
  Assets assets(options.contentRoot);
  RegisterRenderAndAudioAssetKinds(assets);
  // Both plug into the frame, so they are made after the runtime and go before it.
  Physics physics(runtime);
  LayerTable layers;
  std::error_code missing;
  const std::string layerFile = options.contentRoot + "/physics.json";
  if (std::filesystem::is_regular_file(layerFile, missing)) {
    if (!LayerTable::Read(layerFile, layers, error)) return Fail(error);
    physics.SetLayerTable(layers);
  }
  Audio audio(runtime);
  SceneManager scenes(runtime, registry, &assets, options.contentRoot, buildList);
  RuntimeServices& services = runtime.Services();
  services.scenes = &scenes;
  services.preferences = prefs.get();
  services.games = games.get();
  services.assets = &assets;
  services.settings = &settings;
  services.dataDir = dataDir;
  runtime.Stages().sceneActivation = [&scenes] { scenes.ActivatePending(); };
  ObjectsGoFirst objectsGoFirst{runtime.GetWorld()};
  runtime.GetInput().Push(InputEvent::ScreenSize(options.width, options.height));
  if (options.startGame && !options.startGame(runtime, error)) return Fail(error);

  // A run that starts past the boot scene still gets the objects that live for the whole run.
  std::error_code ec;
  if (buildList.IndexOf(scene) != 0 &&
      std::filesystem::is_regular_file(options.contentRoot + "/" + kBootstrapPrefab, ec) &&
      !scenes.InstancePersistent(kBootstrapPrefab)) {
    return Fail(fmt::format("cannot instance {}", kBootstrapPrefab));
  }
  if (!scenes.LoadNow(scene)) return Fail(fmt::format("cannot load the scene \"{}\"", scene));

  const double defaultDelta = 1.0 / 60.0;
  int frames = 0;
  auto limitReached = [&] { return options.frames >= 0 && frames >= options.frames; };
  // Content the game cannot run (a level missing a required part) ends the run at once.
  auto runFrame = [&](double delta) {
    runtime.RunFrame(delta);
    ++frames;
    return runtime.FirstContentError().empty();
  };
  int status = 0;
  bool contentOk = true;
  if (!options.script.empty()) {
    ScriptPlayer player(script, runtime, prefs.get());
    for (;;) {
      ScriptPlayer::Step step = player.Next();
      if (step.kind == ScriptPlayer::Step::Kind::Failed) {
        status = Fail(player.Error());
        break;
      }
      if (step.kind == ScriptPlayer::Step::Kind::Finished) {
        // The script's last step takes effect in one more frame.
        if (!limitReached()) contentOk = runFrame(defaultDelta);
        while (contentOk && !limitReached() && options.frames >= 0) {
          contentOk = runFrame(defaultDelta);
        }
        break;
      }
      if (limitReached()) {
        status = Fail(fmt::format("{}: the script was not finished after {} frames", options.script,
                                  options.frames));
        break;
      }
      if (!(contentOk = runFrame(step.delta))) break;
      if (runtime.GetInput().QuitRequested()) break;
    }
  } else {
    int total = options.frames >= 0 ? options.frames : 1;
    while (contentOk && frames < total && !runtime.GetInput().QuitRequested()) {
      contentOk = runFrame(defaultDelta);
    }
  }
  if (!contentOk) status = Fail(runtime.FirstContentError());
  if (prefs) prefs->Save();
  return status;
}

}  // namespace

int RunHeadless(const HeadlessOptions& options, const Registry& registry) {
  if (options.contentRoot.empty()) {
    return Fail("no content folder found (set TOVEL_CONTENT_DIR)");
  }
  TemporaryFolder temporary;
  std::string dataDir = options.dataDir;
  if (dataDir.empty()) {
    temporary.path = MakeTemporaryFolder("tovel-run-");
    if (temporary.path.empty()) return Fail("cannot create a temporary data folder");
    dataDir = temporary.path;
  } else {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) return Fail(fmt::format("cannot create the data folder {}: {}", dataDir, ec.message()));
  }
  return Run(options, registry, dataDir);
}

}  // namespace tovel
