// The tovel program: the window program, the headless runner and the tools (random-input,
// levels).

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/GameTypes.h"
#include "app/LevelsCommand.h"
#include "app/RandomInputRun.h"
#include "levels/Solver.h"
#include "platform/app/HeadlessRunner.h"
#include "platform/app/Paths.h"
#include "platform/app/RandomInput.h"
#include "platform/app/ScriptExtensions.h"
#include "platform/app/WindowRunner.h"
#include "platform/core/Registry.h"

namespace {

// The largest side a screen may have: past any real display, far from overflowing anything.
constexpr int kMaxScreenSide = 16384;

// A whole number from 1 to kMaxScreenSide that is all of `text`.
bool ParseSide(std::string_view text, int& out) {
  int value = 0;
  // from_chars skips no spaces and needs no terminator, so it can read a piece of a longer string.
  // Empty text and numbers too big for an int come back as a fault; a tail as in "1080px" leaves
  // `end` short of the text's end. `out` is written only on success.
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (fault != std::errc() || end != text.data() + text.size()) return false;
  if (value < 1 || value > kMaxScreenSide) return false;
  out = value;
  return true;
}

// "WxH" in pixels; false with a message on standard error.
bool ParseSize(const std::string& text, int& width, int& height) {
  const std::size_t x = text.find('x');
  int w = 0, h = 0;
  // The npos test has to come first: without an 'x', x + 1 wraps to 0 and both pieces would be the
  // whole text, so "1080" would pass as 1080x1080. For "1080x1920" x is 4 and the pieces are
  // "1080" and "1920"; "1080x" leaves an empty second piece, which ParseSide refuses.
  if (x == std::string::npos || !ParseSide(std::string_view(text).substr(0, x), w) ||
      !ParseSide(std::string_view(text).substr(x + 1), h)) {
    std::fprintf(stderr, "tovel: --size expects WxH in pixels, each 1 to %d, got \"%.60s\"\n",
                 kMaxScreenSide, text.c_str());
    return false;
  }
  // Assigned after both sides have passed, so a refused size leaves the caller's defaults whole.
  width = w;
  height = h;
  return true;
}

// `--headless` given to the window program: the way to play without a window is a subcommand.
bool AsksForHeadlessWithoutRun(int argc, char** argv) {
  bool headless = false;
  for (int i = 1; i < argc; ++i) {
    // Either subcommand name anywhere on the line settles it, whatever the order, so `tovel
    // --headless run` goes on to the parser instead of getting the hint.
    if (std::strcmp(argv[i], "run") == 0 || std::strcmp(argv[i], "random-input") == 0) {
      return false;
    }
    headless = headless || std::strcmp(argv[i], "--headless") == 0;
  }
  return headless;
}

// The content folder: --content-dir when given, else TOVEL_CONTENT_DIR or the one found beside
// the program.
std::string ContentRoot(const std::string& given, const char* program) {
  return given.empty() ? tovel::FindContentRoot(program) : given;
}

}  // namespace

// Binds options to the structs of the three modes and the levels tools, parses once, then hands
// over to one of them, whose return value becomes the exit status. Mistakes in the arguments give
// a line on standard error and status 1. The option targets are locals declared before app.parse,
// because CLI11 writes into them by reference while parsing; an option that is not given leaves
// its target's default in place.
int main(int argc, char** argv) {
  CLI::App app{"Tovel: a puzzle of dioramas. Without a subcommand it opens the game's window."};
  // Zero subcommands is valid and means the window: that case falls through the branches below to
  // RunWindow.
  app.require_subcommand(0, 1);
  tovel::WindowOptions window;
  std::string windowContent;
  app.add_option("--scene", window.scene, "Start at this scene of the build list");
  app.add_option("--record", window.record,
                 "Write the session's input into this input script (docs/input-script.md)");
  app.add_option("--data-dir", window.dataDir,
                 "Data folder: saves, settings, the log (default: $TOVEL_DATA_DIR, else "
                 "$XDG_DATA_HOME/tovel, else ~/.local/share/tovel)");
  app.add_option("--content-dir", windowContent,
                 "Content folder (default: $TOVEL_CONTENT_DIR, else the content/ found beside "
                 "the program)");

  tovel::HeadlessOptions headless;
  CLI::App* run = app.add_subcommand("run", "Run the game without a window");
  bool headlessFlag = false;
  run->add_flag("--headless", headlessFlag, "Accepted for older scripts: `run` is always headless");
  std::string runContent;
  run->add_option("--content-dir", runContent,
                  "Content folder (default: $TOVEL_CONTENT_DIR, else the content/ found beside "
                  "the program)");
  run->add_option("--scene", headless.scene, "Start at this scene of the build list");
  run->add_option("--script", headless.script, "Play this input script (docs/input-script.md)");
  run->add_option("--frames", headless.frames,
                  "Run this many frames; a script not finished by then is an error")
      ->check(CLI::Range(0, INT_MAX));
  // Kept as text during parsing and turned into numbers by ParseSize afterwards. Empty means the
  // option was not given, and the width and height already in the options stay.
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
      ->check(CLI::Range(0, INT_MAX));
  std::string randomContent;
  randomInput->add_option("--content-dir", randomContent,
                          "Content folder (default: $TOVEL_CONTENT_DIR, else the content/ found "
                          "beside the program)");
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
  // The delimiter lets one argument carry several names: "drags,taps" arrives here as two entries.
  // The parser accepts any word; names are checked in the random-input branch below.
  std::vector<std::string> without;
  randomInput
      ->add_option("--without", without,
                   "Leave out kinds of input, to narrow a fault down: drags, taps, camera, "
                   "fingers, mouse, keys, focus, screen, tiny-deltas, long-deltas")
      ->delimiter(',');
  randomInput->add_flag("--log", random.log, "Print the engine log as well");

  CLI::App* levels = app.add_subcommand(
      "levels", "Solve and check level files (docs/level-format.md, \"Checking and solving\")");
  // Exactly one of solve, check and build must follow, which is why the dispatch below can take
  // "neither build nor solve" to mean check.
  levels->require_subcommand(1);
  tovel::LevelsOptions levelsOptions;
  std::string levelsContent;
  CLI::App* solve = levels->add_subcommand(
      "solve", "Solve levels: optimal moves, states explored, dead-end share, time");
  CLI::App* check = levels->add_subcommand(
      "check", "Fail when a level cannot be read, has no solution or its solution is not optimal");
  CLI::App* build = levels->add_subcommand(
      "build", "Build each level's scene and tutorial into the content folder");
  // One command is chosen per run, so the three can share levelsOptions and levelsContent as
  // targets.
  for (CLI::App* command : {solve, check, build}) {
    command->add_option("FILE", levelsOptions.files,
                        "Level files, in the content folder or on disk (default: every "
                        "content/levels/*.level)");
    command->add_option("--content-dir", levelsContent,
                        "Content folder (default: $TOVEL_CONTENT_DIR, else the content/ found "
                        "beside the program)");
    // build does no capped search from here, so it gets no --cap and the later options are skipped
    // for it.
    if (command == build) continue;
    // The upper bound of 4,000,000,000 stays below 4,294,967,296, the count of values a 32-bit
    // index has; the lower bound keeps a cap of 0 out.
    command
        ->add_option("--cap", levelsOptions.stateCap,
                     "Stop a level's search at this many states (default " +
                         std::to_string(tovel::levels::SolveOptions{}.stateCap) + ")")
        ->check(
            CLI::Range(std::size_t{1}, std::size_t{4'000'000'000}));  // state indices are 32 bits
  }
  solve->add_flag("--write", levelsOptions.write,
                  "Write each optimal solution into its file as 3 to 5 stages");

  // Has to run before app.parse, which would stop at the unknown option with its own error and
  // never point to `tovel run`.
  if (AsksForHeadlessWithoutRun(argc, argv)) {
    std::fprintf(stderr,
                 "tovel: --headless is not an option of the window program; `tovel run` plays "
                 "without a window (tovel run --help)\n");
    return 1;
  }
  // CLI11 throws for --help as well as for mistakes, so the exit code inside the exception tells
  // the two apart.
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help answers as CLI11 has it; a mistake is one line of ours and exit status 1.
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
    std::fprintf(stderr, "tovel: %s (tovel --help, tovel run --help)\n", e.what());
    return 1;
  }

  // Handled before the registry is filled, since the levels commands take no game types.
  if (*levels) {
    levelsOptions.contentRoot = ContentRoot(levelsContent, argv[0]);
    if (*build) return tovel::RunLevelsBuild(levelsOptions);
    return *solve ? tovel::RunLevelsSolve(levelsOptions) : tovel::RunLevelsCheck(levelsOptions);
  }
  // Shared by the three modes below, which get it by reference; it lives in main and so outlasts
  // whichever of them runs.
  tovel::Registry registry;
  tovel::RegisterAllTypes(registry);
  if (*run) {
    if (!size.empty() && !ParseSize(size, headless.width, headless.height)) return 1;
    headless.contentRoot = ContentRoot(runContent, argv[0]);
    headless.startGame = tovel::StartGame;
    // The options hold just a pointer to this local, so it must stay in scope until RunHeadless
    // returns.
    tovel::ScriptExtensions scriptExtensions;
    tovel::RegisterGameScriptCommands(scriptExtensions);
    headless.scriptExtensions = &scriptExtensions;
    return tovel::RunHeadless(headless, registry);
  }
  if (*randomInput) {
    if (!randomSize.empty() && !ParseSize(randomSize, random.width, random.height)) return 1;
    for (const std::string& name : without) {
      const std::uint32_t kind = tovel::RandomInputKindNamed(name);
      // Zero stands for an unknown name. It has to stop the run here, since clearing no bits would
      // silently leave that input in.
      if (!kind) {
        std::fprintf(stderr, "tovel: --without: no kind of input is called \"%s\"\n", name.c_str());
        return 1;
      }
      // The mask starts with all bits set and each name clears its own: a kind with bit 4 turns
      // 0xFFFFFFFF into 0xFFFFFFFB. Naming a kind twice changes nothing more.
      random.kinds &= ~kind;
    }
    random.contentRoot = ContentRoot(randomContent, argv[0]);
    return tovel::RunRandomInput(random, registry);
  }
  window.contentRoot = ContentRoot(windowContent, argv[0]);
  window.startGame = tovel::StartGame;
  window.debugBoxClasses = tovel::GameDebugBoxClasses();
  return tovel::RunWindow(window, registry);
}
