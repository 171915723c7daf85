#pragma once
// `tovel random-input`: the game headless, driven by random input (RandomInput) for a number of
// frames, with the blocks' invariants (BlockInvariants) checked after every frame. It prints a
// progress line now and then and a summary; the exit status is 0 when every check held and 1,
// with one line naming the seed, the frame and the fault, when one did not (or the content could
// not run). With a recording, the run's input is written as an input script that
// `tovel run --headless --script` replays to the same frame and the same fault
// (docs/random-input.md).

#include <cstdint>
#include <string>
#include <vector>

namespace tovel {

class Registry;

struct RandomRunOptions {
  std::string contentRoot;
  std::string scene;  // empty: the first scene of the build list
  std::uint64_t frames = 20000;
  std::uint64_t seed = 1;
  std::uint32_t kinds = ~std::uint32_t{0};  // what the input plays (RandomInputKind bits)
  int width = 1080;
  int height = 1920;
  std::string record;                   // non-empty: the run's input as an input script
  std::string dataDir;                  // empty: a fresh temporary folder, removed afterwards
  std::vector<std::string> settings;    // "key=value" overrides of the settings file
  std::uint64_t progressEvery = 10000;  // frames between progress lines; 0: none
  bool log = false;                     // the engine log on standard output as well
};

// Runs to the end or the first fault; returns the process exit status.
int RunRandomInput(const RandomRunOptions& options, const Registry& registry);

}  // namespace tovel
