/*
 * Plays a game session to its end without a window and turns the outcome into a process exit
 * status. RunHeadless settles the data folder, and Run then loads the script, picks the start
 * scene, starts the session and ticks it frame by frame. With a script, ScriptPlayer decides
 * before each frame whether to go on and with what delta; without one, frames run at a fixed
 * delta. A failure goes through Fail, and the session is stopped once the optional screenshot has
 * been taken.
 */
#include "platform/app/HeadlessRunner.h"

#include <cstdio>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "platform/app/GameSession.h"
#include "platform/app/InputScript.h"
#include "platform/app/NativeBackends.h"
#include "platform/app/Paths.h"
#include "platform/app/ScriptPlayer.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/render/RenderBackend.h"
#include "platform/store/PreferenceStore.h"

namespace tovel {

namespace {

// Returns the exit status 1, so a caller can report and leave in one statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "tovel: %s\n", message.c_str());
  return 1;
}

int Run(const HeadlessOptions& options, const Registry& registry, const std::string& dataDir) {
  InputScript script;
  std::string error;
  if (!options.script.empty() &&
      !InputScript::Load(options.script, script, error, options.scriptExtensions)) {
    return Fail(error);
  }
  GameSessionOptions start;
  if (!ChooseStartScene(options.contentRoot, options.scene, start, error)) return Fail(error);
  start.dataDir = dataDir;
  start.settings = options.settings;
  start.console = stdout;
  start.screen = {options.width, options.height};
  start.startGame = options.startGame;
  UseDesktopStores(start.backends);
  if (!options.screenshot.empty()) {
    // Made before the rest of the session, so a run that cannot have it stops before it starts.
    start.backends.render = [&options](glm::ivec2 size, std::string& failure) {
      std::unique_ptr<RenderBackend> backend = MakeOffscreenRenderBackend(size, failure);
      if (!backend) failure = fmt::format("--screenshot {}: {}", options.screenshot, failure);
      return backend;
    };
  }
  GameSession session(registry);
  if (!session.Start(std::move(start), error)) return Fail(error);
  Runtime& runtime = session.GetRuntime();
  PreferenceStore* prefs = session.Preferences();

  const double defaultDelta = 1.0 / 60.0;
  int frames = 0;
  // A negative `frames` option means no limit, so this stays false for the whole run.
  auto limitReached = [&] { return options.frames >= 0 && frames >= options.frames; };
  // Content the game cannot run (a level missing a required part) ends the run at once.
  bool quit = false;
  // Returns whether the content is still playable, not whether to go on: a quit is reported apart
  // through `quit`, so callers must test both.
  auto runFrame = [&](double delta) {
    quit = !session.Tick(delta);
    ++frames;
    return runtime.FirstContentError().empty();
  };
  int status = 0;
  bool contentOk = true;
  if (!options.script.empty()) {
    ScriptPlayer player(script, runtime, prefs, options.scriptExtensions);
    for (;;) {
      ScriptPlayer::Step step = player.Next();
      if (step.kind == ScriptPlayer::Step::Kind::Failed) {
        status = Fail(player.Error());
        break;
      }
      if (step.kind == ScriptPlayer::Step::Kind::Finished) {
        // The script's last step takes effect in one more frame.
        if (!limitReached() && !quit) contentOk = runFrame(defaultDelta);
        // Pads the run up to an explicit frame count: a script that finishes at frame 10 with a
        // limit of 12 gets frame 11 above and frame 12 here. With -1 the single frame above is the
        // last.
        while (contentOk && !quit && !limitReached() && options.frames >= 0) {
          contentOk = runFrame(defaultDelta);
        }
        break;
      }
      // Tested after Finished, so a script that needs exactly the allowed number of frames still
      // passes.
      if (limitReached()) {
        status = Fail(fmt::format("{}: the script was not finished after {} frames", options.script,
                                  options.frames));
        break;
      }
      if (!(contentOk = runFrame(step.delta))) break;
      if (quit) break;
    }
  } else {
    // An explicit 0 runs no frame at all, and the screenshot below is still attempted.
    int total = options.frames >= 0 ? options.frames : 1;
    while (contentOk && frames < total && !quit) {
      contentOk = runFrame(defaultDelta);
    }
  }
  if (!contentOk) status = Fail(runtime.FirstContentError());
  if (!options.screenshot.empty()) {
    // The world as the last frame left it, drawn once: cheaper than drawing every frame.
    if (!session.CaptureNow(options.screenshot, error) && status == 0) status = Fail(error);
  }
  session.Stop();  // saves once the destroy hooks have written what they write
  return status;
}

}  // namespace

int RunHeadless(const HeadlessOptions& options, const Registry& registry) {
  if (options.contentRoot.empty()) {
    return Fail("no content folder found (set TOVEL_CONTENT_DIR)");
  }
  // Declared here so that the folder outlives the session inside Run, which saves when it stops.
  RunDataFolder data;
  std::string error;
  if (!data.Open(options.dataDir, "tovel-run-", error)) return Fail(error);
  return Run(options, registry, data.Path());
}

}  // namespace tovel
