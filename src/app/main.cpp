// The tovel program: the window program, the headless runner and, later, the tools.

#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "app/GameTypes.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"

namespace {

// Runs frames without a window at a fixed delta; the log goes to standard output.
int RunHeadless(int frames, double delta) {
  tovel::Registry registry;
  tovel::RegisterAllTypes(registry);
  tovel::Runtime runtime(&registry);
  runtime.GetLog().SetConsole(stdout);
  for (int i = 0; i < frames; ++i) runtime.RunFrame(delta);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Tovel: a puzzle of dioramas"};
  app.require_subcommand(0, 1);
  std::string scene;
  app.add_option("--scene", scene, "Start at this scene of the build list");

  CLI::App* run = app.add_subcommand("run", "Run the game without a window");
  bool headless = false;
  int frames = 1;
  run->add_flag("--headless", headless, "Run without a window (required for now)")->required();
  run->add_option("--frames", frames, "Number of frames to run")->check(CLI::NonNegativeNumber);

  CLI11_PARSE(app, argc, argv);

  if (*run) return RunHeadless(frames, 1.0 / 60.0);
  std::fprintf(stderr,
               "tovel: the window program is not built yet; use `tovel run --headless`\n");
  return 2;
}
