/*
 * Builds one run of the game around a Runtime and drives it frame by frame. ChooseStartScene fills
 * the options, Start turns them into backends, subsystems and stage callbacks, and Tick then pumps
 * window events, runs a frame and presents it. Drawing and captures happen inside the frame
 * through the callbacks Start installs; they share a queue of requests and a flag telling whether
 * this frame was drawn. Start has to succeed before the first Tick, and no Tick may follow Stop.
 */
#include "platform/app/GameSession.h"

#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "platform/anim/AnimTypes.h"
#include "platform/app/EngineTypes.h"
#include "platform/app/WindowBackend.h"
#include "platform/assets/Assets.h"
#include "platform/assets/Settings.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioBackend.h"
#include "platform/core/Assert.h"
#include "platform/core/MessageText.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/physics/LayerTable.h"
#include "platform/physics/Physics.h"
#include "platform/render/NullRenderBackend.h"
#include "platform/render/RenderBackend.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/AdvertisingIdService.h"
#include "platform/services/EventAnalyticsService.h"
#include "platform/services/GamesService.h"
#include "platform/services/LocalAdService.h"
#include "platform/services/LocalShareBridge.h"
#include "platform/services/SqliteGamesService.h"
#include "platform/services/UrlOpener.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/UiLayout.h"

namespace tovel {

namespace {

// Relative to the content root: Start joins the two for its file check but hands this to the scene
// manager as it stands.
constexpr const char* kBootstrapPrefab = "prefabs/Bootstrap.json";

// screenshot-20260101-120000.png in the data folder, with -2, -3, ... when several are taken in
// one second.
std::string ScreenshotPath(const std::string& dataDir) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string path = fmt::format("{}/screenshot-{}.png", dataDir, stamp);
  std::error_code ec;
  // The first name carries no number, so counting starts at 2: with the plain name and -2 taken,
  // the result ends in -3. A check that fails with an error reads as "does not exist" and ends the
  // loop.
  for (int n = 2; std::filesystem::exists(path, ec); ++n) {
    path = fmt::format("{}/screenshot-{}-{}.png", dataDir, stamp, n);
  }
  return path;
}

// Every setting something in the program reads.
constexpr const char* kKnownSettings[] = {
    AdvertisingIdService::kTrackingSetting,
    AdvertisingIdService::kErrorSetting,
    EventAnalyticsService::kStatusSetting,
    EventAnalyticsService::kDelaySetting,
    EventAnalyticsService::kWorkerSetting,
    SqliteGamesService::kSignedInSetting,
    LocalAdService::kOutcomeSetting,
    LocalAdService::kVideoSecondsSetting,
    Audio::kLogStartsSetting,
};

bool IsKnownSetting(std::string_view key) {
  for (const char* known : kKnownSettings) {
    if (key == known) return true;
  }
  return false;
}

std::string KnownSettingList() {
  std::string list;
  for (const char* known : kKnownSettings)
    list += fmt::format("{}{}", list.empty() ? "" : ", ", known);
  return list;
}

}  // namespace

// Results go straight into `start`, so after a false it may already hold the content root, the
// list and a refused scene name.
bool ChooseStartScene(const std::string& contentRoot, const std::string& requested,
                      GameSessionOptions& start, std::string& error) {
  start.contentRoot = contentRoot;
  BuildList& buildList = start.buildList;
  if (!BuildList::Read(contentRoot, buildList, error)) return false;
  std::string& scene = start.scene;
  scene = requested.empty() ? buildList.NameAt(0) : requested;
  // A requested name is never empty here, so an empty one can only have come from the build list.
  if (scene.empty()) {
    error = "content/build.json lists no scene";
    return false;
  }
  if (buildList.IndexOf(scene) < 0) {
    std::string names;
    for (int i = 0; i < buildList.Count(); ++i) {
      names += fmt::format("{}{}", i == 0 ? "" : ", ", buildList.NameAt(i));
    }
    error = fmt::format("{} is not in the build list (content/build.json): {}", QuoteText(scene),
                        names);
    return false;
  }
  return true;
}

// The runtime exists from construction on, so GetRuntime works before Start. The registry is kept
// by reference and must outlive the session.
GameSession::GameSession(const Registry& registry)
    : _registry(registry), _runtime(std::make_unique<Runtime>(&registry)) {}

void GameSession::Stop() {
  if (_stopped) return;
  // Set before the objects go, so a destroy hook that leads back here returns at once instead of
  // destroying twice.
  _stopped = true;
  _runtime->GetWorld().DestroyAll();
  if (_prefs) _prefs->Save();
}

GameSession::~GameSession() {
  Stop();
  // The scene manager, the UI, audio and physics plug into the frame, so they go before the
  // runtime; the scene manager first, as it was made last.
  _scenes.reset();
  _ui.reset();
  _audio.reset();
  _physics.reset();
  _assets.reset();
  _games.reset();
  _ads.reset();
  _urls.reset();
  _share.reset();
  _prefs.reset();
  // The factories for the store, the games service and the share sheet were given a plain pointer
  // to the settings, so the settings go after what those factories made.
  _settings.reset();
  _render.reset();  // its drawing context belongs to the window
  _window.reset();
  // Last, because the log and the queue the factories received by reference belong to it.
  _runtime.reset();
}

bool GameSession::Start(GameSessionOptions options, std::string& error) {
  _dataDir = options.dataDir;
  _debugBoxClasses = std::move(options.debugBoxClasses);
  Runtime& runtime = *_runtime;
  Log& log = runtime.GetLog();
  log.SetConsole(options.console);
  // A log file that cannot be opened does not stop the run. `error` may then stay filled although
  // Start returns true, so callers go by the result, not by the text.
  if (!log.OpenFile(_dataDir + "/tovel.log", &error)) log.Write(error);
  _settings = std::make_unique<Settings>(Settings::Load(_dataDir + "/settings.json", &log));
  // A key nothing reads is a typo that would otherwise change nothing without a word: refused
  // on the command line, said once from the file (which the run still uses).
  for (const std::string& key : _settings->Keys()) {
    if (!IsKnownSetting(key)) {
      log.Write(fmt::format("settings: {}: {} is not a setting the program reads (those: {})",
                            _settings->Path(), QuoteText(key), KnownSettingList()));
    }
  }
  // Applied after the file is loaded, so a value given here replaces the file's.
  for (const std::string& assignment : options.settings) {
    if (!_settings->OverrideFromArgument(assignment, error)) return false;
    // Cuts at the first '=', so "a=b=c" gives the key "a".
    const std::string key = assignment.substr(0, assignment.find('='));
    if (!IsKnownSetting(key)) {
      error = fmt::format("--set {}: no such setting (the settings: {})", QuoteText(key),
                          KnownSettingList());
      return false;
    }
  }

  Backends& backends = options.backends;
  // An unset factory skips the window and the run goes on without one; a factory that is set but
  // returns null ends the start with its own message.
  if (backends.window && !(_window = backends.window(error))) return false;
  const glm::ivec2 screen = _window ? _window->DrawableSize() : options.screen;
  _screen = screen;
  if (backends.render) {
    if (!(_render = backends.render(screen, error))) return false;
  } else {
    _render = std::make_unique<NullRenderBackend>();
  }
  // Built only now because it needs the log, the settings and the queue to exist. It is a local,
  // while the things it refers to belong to the session.
  const BackendContext context{_dataDir, log, _settings.get(), runtime.GetQueue()};
  if (backends.preferences) _prefs = backends.preferences(context);
  if (backends.games) _games = backends.games(context);
  _ads = std::make_unique<LocalAdService>();
  if (backends.urls) _urls = backends.urls();
  // Tested on the result rather than the factory, so one line covers both an unset factory and one
  // that returned null.
  if (!_urls) _urls = std::make_unique<LoggingUrlOpener>();
  if (backends.share) _share = backends.share(context);
  if (!_share) _share = std::make_unique<LocalShareBridge>(_dataDir);

  _assets = std::make_unique<Assets>(options.contentRoot);
  RegisterEngineAssetKinds(*_assets);
  _physics = std::make_unique<Physics>(runtime);
  std::error_code missing;
  const std::string layerFile = options.contentRoot + "/physics.json";
  // The layer file is optional: when it is absent, or the check itself fails, physics keeps the
  // table it was made with. A file that is there but cannot be read stops the start.
  if (std::filesystem::is_regular_file(layerFile, missing)) {
    LayerTable layers;
    if (!LayerTable::Read(layerFile, layers, error)) return false;
    _physics->SetLayerTable(layers);
  }
  std::unique_ptr<AudioBackend> device;
  if (backends.audio) device = backends.audio(log);
  _audio = std::make_unique<Audio>(runtime, std::move(device));
  _audio->SetLogStarts(_settings->GetBool(Audio::kLogStartsSetting, false));
  _ui = std::make_unique<UiLayout>(runtime);
  InstallAnimatorStage(runtime);
  _scenes = std::make_unique<SceneManager>(runtime, _registry, _assets.get(), options.contentRoot,
                                           options.buildList);
  // These are borrowed pointers into the session's own members, with null for a store or games
  // service the run lacks. They are set before startGame and the first scene, whose code may look
  // them up.
  RuntimeServices& services = runtime.Services();
  services.scenes = _scenes.get();
  services.preferences = _prefs.get();
  services.games = _games.get();
  services.ads = _ads.get();
  services.urls = _urls.get();
  services.capture = this;
  services.share = _share.get();
  services.assets = _assets.get();
  services.settings = _settings.get();
  services.dataDir = _dataDir;
  FrameStages& stages = runtime.Stages();
  SceneManager* scenes = _scenes.get();
  stages.sceneActivation = [scenes] { scenes->ActivatePending(); };
  stages.render = [this] {
    // Cleared at the start of each render stage and set again by Draw, so the end-of-frame stage
    // can tell whether there is a fresh picture to capture.
    _drawnThisFrame = false;
    // Without a window nobody sees the frames: they are drawn only for a capture.
    if ((_window && _window->Visible()) || !_captures.empty()) Draw();
  };
  stages.endOfFrame = [this] { WriteCaptures(); };

  runtime.GetInput().Push(InputEvent::ScreenSize(screen.x, screen.y));
  if (!OpenRecording(options, error)) return false;
  // Input got this size before the recorder was opened, so it is passed on separately; a replay
  // then starts from the same screen.
  _recorder.Event(InputEvent::ScreenSize(screen.x, screen.y));
  if (options.startGame && !options.startGame(runtime, error)) return false;

  // A run that starts past the boot scene still gets the objects that live for the whole run.
  std::error_code ec;
  // The tests run left to right and stop early: a run at scene 0 skips the prefab, content without
  // the file skips it too, and only a prefab that exists and cannot be instanced is an error.
  if (options.buildList.IndexOf(options.scene) != 0 &&
      std::filesystem::is_regular_file(options.contentRoot + "/" + kBootstrapPrefab, ec) &&
      !_scenes->InstancePersistent(kBootstrapPrefab)) {
    error = fmt::format("cannot instance {}", kBootstrapPrefab);
    return false;
  }
  if (!_scenes->LoadNow(options.scene)) {
    error = fmt::format("cannot load the scene {}", QuoteText(options.scene));
    return false;
  }
  return true;
}

bool GameSession::OpenRecording(const GameSessionOptions& options, std::string& error) {
  if (options.record.empty()) return true;
  if (!_recorder.Open(options.record, error)) return false;
  // The opening comment lines carry the command with the scene the run started at, since the
  // recorded events alone do not say which scene to load.
  _recorder.Comment("A session recorded by the tovel window program; replay it with");
  _recorder.Comment(
      fmt::format("tovel run --headless --scene {} --script {}", options.scene, options.record));
  return true;
}

// A recorder that was never opened counts as success, so this can be called whether or not the run
// recorded.
bool GameSession::CloseRecording(std::string& error) {
  return !_recorder.IsOpen() || _recorder.Close(error);
}

bool GameSession::Tick(double delta) {
  TOVEL_ASSERT(!_stopped, "a frame was run after the session stopped");
  Runtime& runtime = *_runtime;
  // Events are delivered before the frame is recorded and run, so they act in this frame and stand
  // ahead of it in the script.
  if (_window) _window->PumpEvents([this](const InputEvent& event) { Deliver(event); });
  _recorder.Frame(delta);  // a no-op unless recording
  runtime.RunFrame(delta);
  if (_window && _window->Visible()) _window->Present();
  if (_window && !_contentErrorShown && !runtime.FirstContentError().empty()) {
    // Once: the game keeps running, and the player should not have to dismiss it every frame.
    _contentErrorShown = true;
    _window->SetTitle("Tovel - " + runtime.FirstContentError());
    _window->ShowMessage("Tovel", runtime.FirstContentError());
  }
  // Asked after the frame, so the frame in which a quit arrives still runs and is presented in
  // full.
  return !runtime.GetInput().QuitRequested() && !runtime.QuitRequested();
}

void GameSession::Deliver(const InputEvent& event) {
  if (event.type == InputEventType::KeyDown && event.key == Key::F12) {
    std::string path = ScreenshotPath(_dataDir);
    // The callback keeps its own copy of the path, because it runs at the end of the frame, when
    // this local is gone.
    RequestCapture(path, [path](bool ok, const std::string& failure) {
      if (ok) {
        Log::Format("screenshot: {}", path);
      } else {
        Log::Format("screenshot failed: {}", failure);
      }
    });
  }
  if (event.type == InputEventType::KeyDown && event.key == Key::F3) {
    _debugOverlay = !_debugOverlay;
  }
  _runtime->GetInput().Push(event);
  _recorder.Event(event);
}

// Only queues the request. A non-empty queue also makes the render stage draw when no window is
// visible.
void GameSession::RequestCapture(std::string path,
                                 std::function<void(bool, const std::string&)> done) {
  _captures.push_back({std::move(path), std::move(done)});
}

void GameSession::Draw() {
  // Without a window the target keeps the size it was made with (an offscreen framebuffer).
  const glm::ivec2 size = _window ? _window->DrawableSize() : _screen;
  // The world goes into the list first and the UI is then added to the same list, which the
  // renderer draws in one call.
  _extractor.Extract(
      {.screenSize = size, .debugOverlay = _debugOverlay, .debugBoxClasses = _debugBoxClasses},
      _drawList);
  _uiDraw.Extract(_drawList);
  _render->Draw(_drawList);
  _drawnThisFrame = true;
}

void GameSession::WriteCaptures() {
  if (_captures.empty()) return;
  // A capture asked for after this frame's drawing still gets this frame.
  if (!_drawnThisFrame) Draw();
  std::vector<Capture> captures;
  // Emptying the queue before any callback runs means a callback may ask for another capture: it
  // waits for the next frame instead of growing the list being walked.
  captures.swap(_captures);
  for (Capture& capture : captures) {
    std::string error;
    const bool ok = _render->Capture(capture.path, error);
    if (capture.done) capture.done(ok, error);
  }
}

void GameSession::CaptureScreenshot(const std::string& relativeName) {
  const std::filesystem::path name(relativeName);
  bool climbs = false;
  // Compares whole path parts: "shots/../a.png" has a ".." part and is refused, while "a..b.png"
  // is a single part and passes.
  for (const std::filesystem::path& part : name) climbs = climbs || part == "..";
  if (relativeName.empty() || name.is_absolute() || climbs) {
    Log::Format("screenshot: {} is not a file name inside the data folder; nothing is captured",
                QuoteText(relativeName));
    return;
  }
  RequestCapture(_dataDir + "/" + relativeName, [](bool ok, const std::string& failure) {
    if (!ok) Log::Format("screenshot failed: {}", failure);
  });
}

// Goes past the queue: requests already waiting stay there until a frame ends.
bool GameSession::CaptureNow(const std::string& path, std::string& error) {
  Draw();
  return _render->Capture(path, error);
}

}  // namespace tovel
