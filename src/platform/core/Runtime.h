#pragma once
// The engine's single runtime object: the world, the clocks, input, the log, the main-thread
// queue, and the frame that runs them. One runtime exists at a time; Runtime::Current() is it.
//
// One frame (RunFrame):
//  1. input is sampled; a focus change sends application pause (losing focus: pause(true))
//  2. the main-thread queue is delivered
//  3. creation hooks of the objects a scene activation created, then their enable hooks
//  4. Start of every live component not started yet
//  5. physics steps: while P + 0.02 <= T and fewer than 8 ran this frame: P += 0.02,
//     FixedUpdate (time P, delta 0.02), the physics stage (bodies, triggers), routines waiting
//     for the physics step; then whatever the cap left over is dropped
//  6. UI pointer dispatch            7. Update                8. routines waiting for the next
//     frame or a delay resume        9. animators (frame delta)    10. LateUpdate
//  11. rendering, then audio: playing sources advance by the frame delta
//  12. routines waiting for the end of the frame, captures
//  13. a pending scene activation, then deferred memory release
//  14. T advances by the given delta, clamped to [0, 1/3 s]
// While the runtime is suspended (SetSuspended) steps 5, 8, 9 and 12 are skipped and T stands.
// The stages that later systems fill are plain callbacks in FrameStages; empty ones are skipped.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/GameClock.h"
#include "platform/core/Log.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"

namespace tovel {

class AdService;
class Assets;
class GamesService;
class Physics;
class PreferenceStore;
class Registry;
class SceneManager;
class ScreenCapture;
class Settings;
class ShareBridge;
class UiLayout;
class UrlOpener;

// What the program sets up around the runtime; each may be null where a run has none.
struct RuntimeServices {
  SceneManager* scenes = nullptr;
  PreferenceStore* preferences = nullptr;
  Assets* assets = nullptr;
  Settings* settings = nullptr;
  Physics* physics = nullptr;  // set by the Physics made for this runtime (Physics::Current)
  UiLayout* ui = nullptr;      // set by the UiLayout made for this runtime (UiLayout::Current)
  GamesService* games = nullptr;
  AdService* ads = nullptr;
  UrlOpener* urls = nullptr;         // opens web pages (platform/services/UrlOpener.h)
  ScreenCapture* capture = nullptr;  // the screen to a PNG in the data folder (ScreenCapture.h)
  ShareBridge* share = nullptr;      // the share sheet (platform/services/ShareBridge.h)
  std::string dataDir;               // the persistent data folder; empty when none
};

struct FrameStages {
  std::function<void()> physicsStep;     // after FixedUpdate: commanded poses, trigger callbacks
  std::function<void()> uiDispatch;      // presses and drags of UI controls
  std::function<void(float)> animators;  // advance by the frame delta, fire events
  std::function<void()> render;
  std::function<void(float)> audio;       // advance playing sources by the frame delta
  std::function<void()> endOfFrame;       // screen captures are written here
  std::function<void()> sceneActivation;  // a pending scene activation
};

class Runtime {
 public:
  explicit Runtime(const Registry* registry);
  ~Runtime();  // destroys every object with its hooks, then frees everything
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  static Runtime* Current();

  World& GetWorld() { return _world; }
  Input& GetInput() { return _input; }
  Log& GetLog() { return _log; }
  MainThreadQueue& GetQueue() { return _queue; }
  const GameClock& Clock() const { return _clock; }
  FrameStages& Stages() { return _stages; }
  RuntimeServices& Services() { return _services; }
  const Registry* GetRegistry() const { return _registry; }

  // Runs steps 1 to 13 of one frame, then advances game time by `nextDeltaSeconds`.
  void RunFrame(double nextDeltaSeconds);

  // While a full-screen outside service (the ad video) is up the game is suspended: the game
  // clock does not advance (frames still count), and physics steps, routines (every kind of
  // wait) and animators do not run. Input, the queue, the hooks (with game time standing
  // still), UI dispatch, rendering, audio and unscaled time go on. Taking effect at the next
  // stage of the frame it is set in.
  void SetSuspended(bool suspended) { _suspended = suspended; }
  bool IsSuspended() const { return _suspended; }

  // The game asks the program to end (the menu's exit control). The frame it is asked in runs to
  // its end; the window loop and the headless runner then stop, as they do for a closed window.
  void RequestQuit() { _quitRequested = true; }
  bool QuitRequested() const { return _quitRequested; }

  // Logs a line about content the game cannot run, as it stands, and keeps the first one; the
  // headless runner stops on it. Components report through ReportContentError in
  // ContentError.h, which writes the line this takes.
  void ReportContentError(const std::string& message);
  // The first reported message; empty when there was none.
  const std::string& FirstContentError() const { return _contentError; }

 private:
  void PhysicsSteps();

  const Registry* _registry;
  Log _log;
  MainThreadQueue _queue;
  GameClock _clock;
  Input _input;
  FrameStages _stages;
  RuntimeServices _services;
  World _world;
  std::string _contentError;
  bool _inFrame = false;
  bool _suspended = false;
  bool _quitRequested = false;
  Runtime* _previous;
};

// Game time as the game reads it (from the current runtime).
struct Time {
  static float time();
  static float deltaTime();
  static float fixedDeltaTime() { return 0.02f; }
  static float unscaledTime();
  static std::uint64_t frameCount();
};

}  // namespace tovel
