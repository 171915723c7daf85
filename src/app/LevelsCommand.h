#pragma once
// `tovel levels solve`, `tovel levels check` and `tovel levels build` (docs/level-format.md,
// "Checking and solving"): the solver run over level files, for the designer and for CI.
//
// Decisions:
// - A FILE is first looked for under the content folder (`levels/Level0101.level`), then on disk
//   as given; messages name a content file "content/levels/...", as the game's reader does.
// - `solve` explores each level's whole reachable space for its dead-end share; past the cap it
//   still reports a proven optimum. It fails (exit 1) only when it cannot answer: a file that
//   cannot be read, mapped or written, or the cap reached before any solution. An unsolvable
//   level is an answer, reported as such.
// - `solve --write` cuts the optimum into stages of nearly equal length, as many as half the
//   moves rounded up, kept within 3 to 5 (fewer only when there are fewer moves), and replaces
//   the file's `stage` lines with them where the first one stood (at the end when there were
//   none); every other byte of the file stays as it was.
// - `check` searches only as far as the optimum, which is all it needs, and goes on through every
//   file so one run lists every fault. For a level of the content folder it also fails while the
//   committed scene or tutorial differs from what the file builds.

#include <cstddef>
#include <string>
#include <vector>

namespace tovel {

struct LevelsOptions {
  std::string contentRoot;
  std::vector<std::string> files;  // empty: every content/levels/*.level
  std::size_t stateCap = 0;        // 0: the solver's default
  bool write = false;              // solve: write the optimum back as the file's stages
};

// Both print their reports on standard output, progress and faults on standard error, and
// return the program's exit status.
int RunLevelsSolve(const LevelsOptions& options);
int RunLevelsCheck(const LevelsOptions& options);
// Builds each level's scene and tutorial into the content folder (src/levels/LevelBuilder.h).
int RunLevelsBuild(const LevelsOptions& options);

}  // namespace tovel
