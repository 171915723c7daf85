#pragma once
// What every run of the game sets up around the runtime, shared by the headless runner, the
// window program and the web build: the log file, the settings, the backends (window,
// renderer, preference store, games service, sound device; Backends.h), the assets, physics with
// the content's layer table, audio, the scene manager, the game's own start-up, the objects that
// live for the whole run (when it starts past the boot scene) and the first scene; then one
// frame at a time through Tick, which the native loop and the browser's animation frames call.

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/app/Backends.h"
#include "platform/app/InputRecorder.h"
#include "platform/core/ScreenCapture.h"
#include "platform/render/DebugBoxClass.h"
#include "platform/render/DrawList.h"
#include "platform/render/DrawListExtractor.h"
#include "platform/scene/BuildList.h"
#include "platform/ui/UiDrawExtractor.h"

namespace tovel {

class AdService;
class Assets;
class Audio;
class Physics;
class Registry;
class Runtime;
class SceneManager;
class Settings;
class ShareBridge;
class UiLayout;
class UrlOpener;

struct GameSessionOptions {
  std::string contentRoot;
  std::string scene;  // as ChooseStartScene picked it
  BuildList buildList;
  std::string dataDir;                // must exist
  std::vector<std::string> settings;  // "key=value" overrides of the settings file
  std::FILE* console = stdout;        // where the log goes besides the data folder's log file
  // The first ScreenSize Input sees when there is no window (a window gives its own).
  glm::ivec2 screen{1080, 1920};
  Backends backends;
  // Non-empty: every input event and frame is written to this input script (InputRecorder).
  std::string record;
  // How the debug overlay (F3 in a window) colours collider boxes, first match wins.
  std::vector<DebugBoxClass> debugBoxClasses =
      std::vector<DebugBoxClass>(DefaultDebugBoxClasses().begin(), DefaultDebugBoxClasses().end());
  // The game's own start-up, once the runtime and its services exist and before the first
  // scene loads; false with a message stops the run.
  std::function<bool(Runtime&, std::string& error)> startGame;
};

// Reads the build list of the content at `contentRoot` and picks the scene a run starts at:
// `requested`, or the first of the list when it is empty; sets the start's content root, build
// list and scene. False with a message when there is none to start at.
bool ChooseStartScene(const std::string& contentRoot, const std::string& requested,
                      GameSessionOptions& start, std::string& error);

class GameSession : public ScreenCapture {
 public:
  explicit GameSession(const Registry& registry);
  // Stops the run if Stop was not called; then the services, the renderer (while the window's
  // context is still there), the window, and the runtime go.
  ~GameSession() override;
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  // Sets everything up and loads the first scene (its objects wake in the first frame). False
  // with a message on the first thing that fails; the session is then only fit to be destroyed.
  bool Start(GameSessionOptions options, std::string& error);

  // One frame: the window's events go to input (F12 asks for a screenshot into the data
  // folder, F3 toggles the debug overlay; both keys also reach the game), the frame runs and
  // advances game time by `delta` seconds, the first content error is shown once in the window
  // (its title and a message box), and a visible window presents the frame. Without a window
  // the frame is drawn only when a capture asks for it. False once a quit was asked for (the
  // window closed, the game quit).
  bool Tick(double delta);

  // Writes the frame as a PNG at the end of the next frame that runs, after it is drawn (drawn
  // for the capture where frames are not drawn otherwise); then `done(ok, error)`.
  void RequestCapture(std::string path, std::function<void(bool ok, const std::string&)> done);
  // The game's capture (RuntimeServices::capture): RequestCapture of `relativeName` in the data
  // folder; a failure is one log line ("screenshot failed: ..."), an absolute name or one with
  // ".." one line and nothing captured.
  void CaptureScreenshot(const std::string& relativeName) override;
  // Draws the world as it stands and writes it to `path` at once (the headless runner's
  // --screenshot, after the last frame). False with a message when it cannot.
  bool CaptureNow(const std::string& path, std::string& error);

  // Stops the recording, if any; false with a message when the file could not be written.
  bool CloseRecording(std::string& error);

  // The end of the run: every object is destroyed, its destroy hooks running while the services
  // they may use still exist, and then the preference store is saved, so what those hooks wrote
  // is kept. Only the first call does anything; no frame may run after it.
  void Stop();

  Runtime& GetRuntime() { return *_runtime; }
  // Null when the run has no store (the run goes on without saving).
  PreferenceStore* Preferences() { return _prefs.get(); }
  Audio* GetAudio() { return _audio.get(); }
  UiLayout* GetUi() { return _ui.get(); }
  // Null without a window.
  WindowBackend* Window() { return _window.get(); }
  const std::string& DataDir() const { return _dataDir; }

 private:
  struct Capture {
    std::string path;
    std::function<void(bool, const std::string&)> done;
  };
  bool OpenRecording(const GameSessionOptions& options, std::string& error);
  void Deliver(const InputEvent& event);
  void Draw();
  void WriteCaptures();

  const Registry& _registry;
  std::string _dataDir;
  std::unique_ptr<Runtime> _runtime;
  std::unique_ptr<WindowBackend> _window;
  std::unique_ptr<RenderBackend> _render;
  std::unique_ptr<Settings> _settings;
  std::unique_ptr<PreferenceStore> _prefs;
  std::unique_ptr<GamesService> _games;
  std::unique_ptr<AdService> _ads;
  std::unique_ptr<UrlOpener> _urls;
  std::unique_ptr<ShareBridge> _share;
  std::unique_ptr<Assets> _assets;
  std::unique_ptr<Physics> _physics;
  std::unique_ptr<Audio> _audio;
  std::unique_ptr<UiLayout> _ui;
  std::unique_ptr<SceneManager> _scenes;

  InputRecorder _recorder;
  DrawListExtractor _extractor;
  UiDrawExtractor _uiDraw;  // the list's UI part (platform/ui sits above render)
  DrawList _drawList;
  glm::ivec2 _screen{0, 0};  // the screen the run started with
  std::vector<DebugBoxClass> _debugBoxClasses;
  bool _debugOverlay = false;
  bool _drawnThisFrame = false;
  std::vector<Capture> _captures;  // waiting for the end of the frame
  bool _contentErrorShown = false;
  bool _stopped = false;
};

}  // namespace tovel
