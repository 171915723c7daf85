/*
 * Turns the window options into a game session and drives it frame by frame until Tick returns
 * false. Factories handed to the session build the window, a renderer on that window's GL context,
 * and the audio; the window factory also leaves a raw pointer behind, which the frame loop reads
 * once Start has succeeded. The loop ticks, works out how long to sleep, and measures the whole
 * frame to get the next tick's delta. Closing the recording and stopping the session come last, in
 * that order.
 */
#include "platform/app/WindowRunner.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "platform/app/FramePacer.h"
#include "platform/app/GameSession.h"
#include "platform/app/NativeBackends.h"
#include "platform/app/Paths.h"
#include "platform/app/SdlWindow.h"
#include "platform/audio/SdlAudioBackend.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/render/GlRenderBackend.h"
#include "platform/store/PreferenceStore.h"

namespace tovel {

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "tovel: %s\n", message.c_str());
  return 1;
}

}  // namespace

int RunWindow(const WindowOptions& options, const Registry& registry) {
  if (options.contentRoot.empty()) {
    return Fail("no content folder found (set TOVEL_CONTENT_DIR)");
  }
  const std::string dataDir = options.dataDir.empty() ? PlayerDataFolder() : options.dataDir;
  std::string error;
  if (!PrepareDataFolder(dataDir, error)) return Fail(error);
  GameSessionOptions start;
  if (!ChooseStartScene(options.contentRoot, options.scene, start, error)) return Fail(error);
  start.dataDir = dataDir;
  start.console = stderr;
  start.record = options.record;
  start.debugBoxClasses = options.debugBoxClasses;
  start.startGame = options.startGame;
  // The session owns the window; the loop below also asks it how frames are paced.
  SdlWindow* sdlWindow = nullptr;
  start.backends.window = [&](std::string& failure) -> std::unique_ptr<WindowBackend> {
    auto window = std::make_unique<SdlWindow>();
    if (!window->Open("Tovel", options.size, failure)) return nullptr;
    // Set only once Open has succeeded, so a non-null pointer means the window was opened.
    sdlWindow = window.get();
    return window;
  };
  start.backends.render = [](glm::ivec2, std::string& failure) -> std::unique_ptr<RenderBackend> {
    auto backend = std::make_unique<GlRenderBackend>();  // on the window's context, now current
    if (!backend->Init(failure)) return nullptr;
    return backend;
  };
  start.backends.audio = [](Log& log) { return MakeSdlAudioBackend(log); };
  UseDesktopStores(start.backends);
  UseDesktopUrlOpener(start.backends);

  GameSession session(registry);
  if (!session.Start(std::move(start), error)) return Fail(error);
  // From here on sdlWindow is used unchecked: a successful Start must have run the window factory.
  const SdlSurface surface = sdlWindow->Surface();
  session.GetRuntime().GetLog().Write(fmt::format(
      "window: {}x{} points, {}x{} pixels, vsync {}", surface.window.x, surface.window.y,
      surface.drawable.x, surface.drawable.y,
      sdlWindow->Vsync() ? "asked for" : "not available (frames are paced by the program)"));

  using Clock = std::chrono::steady_clock;
  FramePacer pacer(sdlWindow->Vsync(), sdlWindow->RefreshHz());
  bool limiting = pacer.Limiting();
  double delta = FramePacer::kTargetSeconds;  // the first frame has nothing to measure
  Clock::time_point frameStart = Clock::now();
  while (session.Tick(delta)) {
    const double busy = std::chrono::duration<double>(Clock::now() - frameStart).count();
    double sleep = pacer.SleepAfter(busy);
    // A hidden window's swap may not wait at all; nobody sees the frames, so none run fast.
    if (!sdlWindow->Visible() && busy < FramePacer::kTargetSeconds) {
      // Tops the frame up to the target: if a quarter of it was busy, the other three quarters are
      // slept.
      sleep = FramePacer::kTargetSeconds - busy;
    }
    if (pacer.Limiting() != limiting) {
      limiting = pacer.Limiting();
      Log::Line("window: the swap does not wait for the display; pacing frames here");
    }
    if (sleep > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(sleep));
    // One clock reading ends this frame and starts the next, so no time falls between them; 5 ms
    // busy and 11 ms asleep give a delta of at least 0.016, oversleep included.
    const Clock::time_point now = Clock::now();
    delta = std::chrono::duration<double>(now - frameStart).count();
    frameStart = now;
  }

  int status = 0;
  // A recording that cannot be closed sets the status to 1, yet Stop still runs, so the saving is
  // not skipped.
  if (!session.CloseRecording(error)) status = Fail(error);
  session.Stop();  // saves once the destroy hooks have written what they write
  return status;
}

}  // namespace tovel
