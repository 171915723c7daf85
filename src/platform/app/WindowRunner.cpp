#include "platform/app/WindowRunner.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/app/FramePacer.h"
#include "platform/app/GameSession.h"
#include "platform/app/InputRecorder.h"
#include "platform/app/Paths.h"
#include "platform/app/SdlInput.h"
#include "platform/app/SdlWindow.h"
#include "platform/audio/SdlAudioBackend.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/render/DrawListExtractor.h"
#include "platform/render/GlRenderBackend.h"
#include "platform/store/SqlitePreferenceStore.h"

namespace tovel {

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "tovel: %s\n", message.c_str());
  return 1;
}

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
  for (int n = 2; std::filesystem::exists(path, ec); ++n) {
    path = fmt::format("{}/screenshot-{}-{}.png", dataDir, stamp, n);
  }
  return path;
}

}  // namespace

int RunWindow(const WindowOptions& options, const Registry& registry) {
  if (options.contentRoot.empty()) {
    return Fail("no content folder found (set TOVEL_CONTENT_DIR)");
  }
  const std::string dataDir = options.dataDir.empty() ? PlayerDataFolder() : options.dataDir;
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  if (ec) return Fail(fmt::format("cannot create the data folder {}: {}", dataDir, ec.message()));
  std::string error;
  BuildList buildList;
  std::string scene;
  if (!ChooseStartScene(options.contentRoot, options.scene, buildList, scene, error)) {
    return Fail(error);
  }
  InputRecorder recorder;
  if (!options.record.empty()) {
    if (!recorder.Open(options.record, error)) return Fail(error);
    recorder.Comment("A session recorded by the tovel window program; replay it with");
    recorder.Comment(
        fmt::format("tovel run --headless --scene {} --script {}", scene, options.record));
  }

  // Declared in this order so that they go in the reverse one: the session (and the objects
  // whose renderers the renderer draws), the renderer while its context is current, then the
  // window and its context.
  SdlWindow window;
  if (!window.Open("Tovel", options.size, error)) return Fail(error);
  GlRenderBackend renderer;
  if (!renderer.Init(error)) return Fail(error);
  DrawListExtractor extractor;
  DrawList drawList;
  bool overlay = false;
  SdlInputMapper mapper([&window] { return window.Surface(); });

  GameSession session(registry);
  GameSessionOptions start;
  start.contentRoot = options.contentRoot;
  start.scene = scene;
  start.buildList = buildList;
  start.dataDir = dataDir;
  start.console = stderr;
  start.screen = mapper.Surface().drawable;
  start.startGame = options.startGame;
  start.audioBackend = [](Log& log) { return std::make_unique<SdlAudioBackend>(&log); };
  if (!session.Start(std::move(start), error)) return Fail(error);
  Runtime& runtime = session.GetRuntime();
  Input& input = runtime.GetInput();
  recorder.Event(InputEvent::ScreenSize(mapper.Surface().drawable.x, mapper.Surface().drawable.y));
  runtime.GetLog().Write(fmt::format(
      "window: {}x{} points, {}x{} pixels, vsync {}", mapper.Surface().window.x,
      mapper.Surface().window.y, mapper.Surface().drawable.x, mapper.Surface().drawable.y,
      window.Vsync() ? "asked for" : "not available (frames are paced by the program)"));

  bool screenshotAsked = false;
  runtime.Stages().render = [&] {
    if (!mapper.Visible()) return;
    extractor.Extract({.screenSize = mapper.Surface().drawable,
                       .debugOverlay = overlay,
                       .debugBoxClasses = options.debugBoxClasses},
                      drawList);
    renderer.Draw(drawList);
    if (!screenshotAsked) return;
    screenshotAsked = false;
    // Read back before the swap, while the finished frame is still the bound one.
    const std::string path = ScreenshotPath(dataDir);
    std::string failure;
    if (renderer.Capture(path, failure)) {
      Log::Format("screenshot: {}", path);
    } else {
      Log::Format("screenshot failed: {}", failure);
    }
  };
  auto deliver = [&](const InputEvent& event) {
    if (event.type == InputEventType::KeyDown && event.key == Key::F12) screenshotAsked = true;
    if (event.type == InputEventType::KeyDown && event.key == Key::F3) overlay = !overlay;
    input.Push(event);
    recorder.Event(event);
  };

  using Clock = std::chrono::steady_clock;
  FramePacer pacer(window.Vsync(), window.RefreshHz());
  bool limiting = pacer.Limiting();
  double delta = FramePacer::kTargetSeconds;  // the first frame has nothing to measure
  Clock::time_point frameStart = Clock::now();
  for (;;) {
    DrainSdlEvents(mapper, deliver);
    recorder.Frame(delta);
    runtime.RunFrame(delta);
    if (input.QuitRequested()) break;
    if (mapper.Visible()) window.Swap();

    double busy = std::chrono::duration<double>(Clock::now() - frameStart).count();
    double sleep = pacer.SleepAfter(busy);
    // A hidden window's swap may not wait at all; nobody sees the frames, so none run fast.
    if (!mapper.Visible() && busy < FramePacer::kTargetSeconds) {
      sleep = FramePacer::kTargetSeconds - busy;
    }
    if (pacer.Limiting() != limiting) {
      limiting = pacer.Limiting();
      runtime.GetLog().Write("window: the swap does not wait for the display; pacing frames here");
    }
    if (sleep > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(sleep));
    const Clock::time_point now = Clock::now();
    delta = std::chrono::duration<double>(now - frameStart).count();
    frameStart = now;
  }

  int status = 0;
  if (!recorder.Close(error)) status = Fail(error);
  if (SqlitePreferenceStore* prefs = session.Preferences()) prefs->Save();
  return status;
}

}  // namespace tovel
