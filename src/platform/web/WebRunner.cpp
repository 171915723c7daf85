#include "platform/web/WebRunner.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <cstdio>
#include <memory>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/app/GameSession.h"
#include "platform/audio/AudioBackend.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/render/GlRenderBackend.h"
#include "platform/scene/SceneManager.h"
#include "platform/store/PreferenceStore.h"
#include "platform/web/FileGamesService.h"
#include "platform/web/FilePreferenceStore.h"
#include "platform/web/FrameTiming.h"
#include "platform/web/WebAudioBackend.h"
#include "platform/web/WebProbe.h"
#include "platform/web/WebShareBridge.h"
#include "platform/web/WebStorage.h"
#include "platform/web/WebWindow.h"

// The test hooks (WebRunner.h) on the page's Module.
// clang-format off
EM_JS(void, tovel_install_hooks, (void* app), {
  Module.tovelState = function() {
    return JSON.parse(Module.ccall("tovel_web_state", "string", ["number"], [app]));
  };
  // The probe's pixels (from the canvas's bottom-left) as the page's CSS pixels.
  Module.tovelProbe = function(line) {
    const answer =
        JSON.parse(Module.ccall("tovel_web_probe", "string", ["number", "string"], [app, line]));
    if (!answer.events) return answer;
    const canvas = Module.canvas;
    const rect = canvas.getBoundingClientRect();
    for (const e of answer.events) {
      e.x = rect.left + e.x * rect.width / canvas.width;
      e.y = rect.top + (canvas.height - e.y) * rect.height / canvas.height;
    }
    return answer;
  };
});
// How many frames index.html?time-frames=N asks to time; 0 for a page that plays.
EM_JS(int, tovel_frames_to_time, (), {
  const frames = new URLSearchParams(location.search).get("time-frames");
  return frames ? Math.max(0, parseInt(frames, 10) || 0) : 0;
});
// clang-format on

namespace tovel {

namespace {

// Everything the page's frames need, made once and kept for the page's life.
struct WebApp {
  WebOptions options;
  const Registry* registry = nullptr;
  std::unique_ptr<GameSession> session;
  WebWindow* window = nullptr;  // owned by the session
  std::unique_ptr<WebProbe> probe;
  std::string answer;  // the probe's last answer, read by the page
  double lastFrame = 0.0;
  double frameMicros = 0.0;  // a timing page's answer
  long frames = 0;
  bool started = false;
  bool ended = false;
  std::string failure;
};

bool Start(WebApp& app) {
  GameSessionOptions start;
  std::string error;
  if (!ChooseStartScene(app.options.contentRoot, app.options.scene, start, error)) {
    app.failure = error;
    return false;
  }
  start.dataDir = web::kDataFolder;
  // The log goes to the console; the data folder keeps only this page's, so what each sync
  // copies into IndexedDB does not grow from one visit to the next.
  std::remove((std::string(web::kDataFolder) + "/tovel.log").c_str());
  start.console = stdout;
  start.startGame = app.options.startGame;
  start.backends.window = [&app](std::string& failure) -> std::unique_ptr<WindowBackend> {
    auto window = std::make_unique<WebWindow>();
    if (!window->Open(failure)) return nullptr;
    app.window = window.get();
    return window;
  };
  start.backends.render = [](glm::ivec2, std::string& failure) -> std::unique_ptr<RenderBackend> {
    auto backend = std::make_unique<GlRenderBackend>();
    if (!backend->Init(failure)) return nullptr;
    return backend;
  };
  start.backends.audio = [](Log& log) -> std::unique_ptr<AudioBackend> {
    return std::make_unique<WebAudioBackend>(&log);
  };
  start.backends.preferences = [](const BackendContext& context) {
    return FilePreferenceStore::OpenInFolder(context.dataDir, context.log, web::Persist);
  };
  start.backends.games = [](const BackendContext& context) {
    return FileGamesService::Open(context.dataDir, context.settings, context.queue, context.log,
                                  web::Persist);
  };
  start.backends.share = [](const BackendContext& context) {
    return std::make_unique<WebShareBridge>(context.dataDir);
  };
  app.session = std::make_unique<GameSession>(*app.registry);
  if (!app.session->Start(std::move(start), error)) {
    app.failure = error;
    return false;
  }
  GameSession* session = app.session.get();
  app.window->SetOnHidden([session] {
    if (PreferenceStore* prefs = session->Preferences()) prefs->Save();
  });
  app.probe = std::make_unique<WebProbe>(session->GetRuntime(), session->Preferences(),
                                         app.options.scriptExtensions);
  return true;
}

void TimeFrames(WebApp& app, int frames) {
  GameSessionOptions start;
  std::string error;
  if (ChooseStartScene(app.options.contentRoot, "Level0101", start, error)) {
    start.dataDir = web::kDataFolder;
    start.startGame = app.options.startGame;
    app.frameMicros = TimeHeadlessFrames(*app.registry, std::move(start), 120, frames, error);
  }
  if (!error.empty()) app.failure = error;
  app.ended = true;
}

void Frame(void* user) {
  WebApp& app = *static_cast<WebApp*>(user);
  const double now = emscripten_get_now() / 1000.0;
  if (!app.started) {
    if (!web::StorageReady()) return;
    app.started = true;
    // A timing page times the sample level's simulated frame instead of playing.
    if (const int frames = tovel_frames_to_time(); frames > 0) {
      TimeFrames(app, frames);
      emscripten_cancel_main_loop();
      return;
    }
    if (!Start(app)) {
      ShowOnPage(fmt::format("Tovel cannot start: {}", app.failure));
      emscripten_cancel_main_loop();
      return;
    }
    app.lastFrame = now;
  }
  // The first frame has nothing to measure; the runtime clamps a long gap.
  const double delta = app.frames == 0 ? 1.0 / 60.0 : now - app.lastFrame;
  app.lastFrame = now;
  ++app.frames;
  if (app.session->Tick(delta)) return;
  app.session->Stop();  // saves; web::Persist follows from the store
  app.ended = true;
  emscripten_cancel_main_loop();
  ShowOnPage("The game has ended. Reload the page to play again.");
}

}  // namespace

}  // namespace tovel

extern "C" {
// The test hooks (WebRunner.h).
EMSCRIPTEN_KEEPALIVE const char* tovel_web_probe(void* user, const char* line) {
  auto& app = *static_cast<tovel::WebApp*>(user);
  app.answer = app.probe ? app.probe->Ask(line) : R"({"ok":false,"error":"not started"})";
  return app.answer.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* tovel_web_state(void* user) {
  auto& app = *static_cast<tovel::WebApp*>(user);
  nlohmann::json state{{"started", app.session != nullptr && app.failure.empty()},
                       {"ended", app.ended},
                       {"frames", app.frames},
                       {"syncs", tovel::web::CompletedSyncs()},
                       {"failure", app.failure},
                       {"frameMicros", app.frameMicros}};
  if (app.session && !app.ended) {
    tovel::Runtime& runtime = app.session->GetRuntime();
    if (const tovel::SceneManager* scenes = runtime.Services().scenes) {
      state["scene"] = scenes->ActiveSceneName();
    }
    state["contentError"] = runtime.FirstContentError();
  }
  app.answer = state.dump();
  return app.answer.c_str();
}
}

namespace tovel {

void RunWeb(const WebOptions& options, const Registry& registry) {
  auto* app = new WebApp{};  // lives as long as the page
  app->options = options;
  app->registry = &registry;
  web::MountStorage();
  tovel_install_hooks(app);
  emscripten_set_main_loop_arg(Frame, app, 0, false);
}

}  // namespace tovel
