// The tovel program: the window program, the headless runner and, later, the tools.

#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/GameTypes.h"
#include "platform/app/HeadlessRunner.h"
#include "platform/app/Paths.h"
#include "platform/app/ScriptExtensions.h"
#include "platform/app/WindowRunner.h"
#include "platform/core/Registry.h"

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

  CLI11_PARSE(app, argc, argv);

  tovel::Registry registry;
  tovel::RegisterAllTypes(registry);
  if (*run) {
    if (!size.empty()) {
      int w = 0, h = 0;
      char extra = 0;
      if (std::sscanf(size.c_str(), "%dx%d%c", &w, &h, &extra) != 2 || w <= 0 || h <= 0) {
        std::fprintf(stderr, "tovel: --size expects WxH in pixels, got \"%s\"\n", size.c_str());
        return 1;
      }
      headless.width = w;
      headless.height = h;
    }
    headless.contentRoot = tovel::FindContentRoot(argv[0]);
    headless.startGame = tovel::StartGame;
    tovel::ScriptExtensions scriptExtensions;
    tovel::RegisterGameScriptCommands(scriptExtensions);
    headless.scriptExtensions = &scriptExtensions;
    return tovel::RunHeadless(headless, registry);
  }
  window.contentRoot = tovel::FindContentRoot(argv[0]);
  window.startGame = tovel::StartGame;
  window.debugBoxClasses = tovel::GameDebugBoxClasses();
  return tovel::RunWindow(window, registry);
}
