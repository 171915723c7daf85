// The tovel program: the window program, the headless runner and the tools (random-input).

#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/GameTypes.h"
#include "app/RandomInputRun.h"
#include "platform/app/HeadlessRunner.h"
#include "platform/app/Paths.h"
#include "platform/app/RandomInput.h"
#include "platform/app/ScriptExtensions.h"
#include "platform/app/WindowRunner.h"
#include "platform/core/Registry.h"

namespace {

// "WxH" in pixels; false with a message on standard error.
bool ParseSize(const std::string& text, int& width, int& height) {
  int w = 0, h = 0;
  char extra = 0;
  if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &extra) != 2 || w <= 0 || h <= 0) {
    std::fprintf(stderr, "tovel: --size expects WxH in pixels, got \"%s\"\n", text.c_str());
    return false;
  }
  width = w;
  height = h;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Tovel: a puzzle of dioramas. Without a subcommand it opens the game's window."};
  app.require_subcommand(0, 1);
  tovel::WindowOptions window;
  app.add_option("--scene", window.scene, "Start at this scene of the build list");
  app.add_option("--record", window.record,
                 "Write the session's input into this input script (docs/input-script.md)");

  tovel::HeadlessOptions headless;
  CLI::App* run = app.add_subcommand("run", "Run the game without a window");
  bool headlessFlag = false;
  run->add_flag("--headless", headlessFlag, "Run without a window")->required();
  run->add_option("--scene", headless.scene, "Start at this scene of the build list");
  run->add_option("--script", headless.script, "Play this input script (docs/input-script.md)");
  run->add_option("--frames", headless.frames,
                  "Run this many frames; a script not finished by then is an error")
      ->check(CLI::NonNegativeNumber);
  std::string size;
  run->add_option("--size", size, "Screen size in pixels, WxH (default 1080x1920)");
  run->add_option("--data-dir", headless.dataDir,
                  "Data folder (default: a fresh temporary folder, removed afterwards)");
  run->add_option("--set", headless.settings,
                  "Override a setting of the stand-in services, key=value (repeatable)");
  run->add_option("--screenshot", headless.screenshot,
                  "Render the run's last frame offscreen into this PNG file");

  tovel::RandomRunOptions random;
  CLI::App* randomInput = app.add_subcommand(
      "random-input",
      "Drive a scene headless with random input and check the blocks after every frame "
      "(docs/random-input.md)");
  randomInput->add_option("--scene", random.scene, "Start at this scene of the build list");
  randomInput->add_option("--frames", random.frames, "Run this many frames (default 20000)")
      ->check(CLI::NonNegativeNumber);
  randomInput->add_option("--seed", random.seed, "The seed: the same seed gives the same run");
  std::string randomSize;
  randomInput->add_option("--size", randomSize, "Screen size in pixels, WxH (default 1080x1920)");
  randomInput->add_option("--record", random.record,
                          "Write the run's input into this input script, to replay with "
                          "tovel run --headless --script");
  randomInput->add_option("--data-dir", random.dataDir,
                          "Data folder (default: a fresh temporary folder, removed afterwards)");
  randomInput->add_option("--set", random.settings,
                          "Override a setting of the stand-in services, key=value (repeatable)");
  randomInput->add_option("--progress", random.progressEvery,
                          "Frames between progress lines (default 10000; 0: none)");
  std::vector<std::string> without;
  randomInput
      ->add_option("--without", without,
                   "Leave out kinds of input, to narrow a fault down: drags, taps, camera, "
                   "fingers, mouse, keys, focus, screen, tiny-deltas, long-deltas")
      ->delimiter(',');
  randomInput->add_flag("--log", random.log, "Print the engine log as well");

  CLI11_PARSE(app, argc, argv);

  tovel::Registry registry;
  tovel::RegisterAllTypes(registry);
  if (*run) {
    if (!size.empty() && !ParseSize(size, headless.width, headless.height)) return 1;
    headless.contentRoot = tovel::FindContentRoot(argv[0]);
    headless.startGame = tovel::StartGame;
    tovel::ScriptExtensions scriptExtensions;
    tovel::RegisterGameScriptCommands(scriptExtensions);
    headless.scriptExtensions = &scriptExtensions;
    return tovel::RunHeadless(headless, registry);
  }
  if (*randomInput) {
    if (!randomSize.empty() && !ParseSize(randomSize, random.width, random.height)) return 1;
    for (const std::string& name : without) {
      const std::uint32_t kind = tovel::RandomInputKindNamed(name);
      if (!kind) {
        std::fprintf(stderr, "tovel: --without: no kind of input is called \"%s\"\n", name.c_str());
        return 1;
      }
      random.kinds &= ~kind;
    }
    random.contentRoot = tovel::FindContentRoot(argv[0]);
    return tovel::RunRandomInput(random, registry);
  }
  window.contentRoot = tovel::FindContentRoot(argv[0]);
  window.startGame = tovel::StartGame;
  window.debugBoxClasses = tovel::GameDebugBoxClasses();
  return tovel::RunWindow(window, registry);
}
