// The solver's speed in states per second, over the whole reachable space of boards of a few
// sizes: free blocks, one pushable crate and a linked pair, with a goal no move reaches, so that
// every run explores everything and the dead-end share is computed as well. And the time to
// solve every level of content/ optimally, read through the real reader and mapping, as
// `tovel levels check` does, and the sample level's whole space, as `tovel levels solve` does.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "levels/LevelFile.h"
#include "levels/LevelPuzzle.h"
#include "levels/Solver.h"
#include "platform/assets/Assets.h"

namespace tovel::levels {
namespace {

Puzzle Board(int size, int blocks) {
  Puzzle p;
  for (int x = 0; x < size; ++x)
    for (int z = 0; z < size; ++z) p.floors.push_back({x, z, x == size - 1 ? 1 : 0});
  for (int z = 0; z < size; ++z) p.obstacles.push_back({size - 1, 0, z});  // a terrace
  for (int i = 0; i < blocks; ++i) {
    PuzzleBlock b;
    b.name = "B" + std::to_string(i);
    b.start = {i % (size - 1), 0, i / (size - 1)};
    if (i == 0) b.cubes = {{0, 0, 0}, {0, 0, 1}};
    if (i == 1) {
      b.canMove = false;
      b.pushable = true;
    }
    CentreMarker(b);
    p.blocks.push_back(b);
  }
  if (blocks >= 4) p.links.push_back({2, 3, LinkKind::Pair});
  p.goals.push_back({"Nowhere", 0, {-10, 0, -10}, kAnyTurn});
  return p;
}

void BM_SolveWholeSpace(benchmark::State& state) {
  const Puzzle p = Board(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  SolveOptions options;
  options.stateCap = 100'000'000;
  std::size_t states = 0;
  for (auto _ : state) {
    const SolveResult r = Solve(p, options);
    benchmark::DoNotOptimize(r.deadEndShare);
    states += r.statesExplored;
  }
  state.counters["states"] = static_cast<double>(states) / static_cast<double>(state.iterations());
  state.counters["states_per_s"] =
      benchmark::Counter(static_cast<double>(states), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SolveWholeSpace)
    ->Args({4, 2})
    ->Args({4, 3})
    ->Args({5, 3})
    ->Unit(benchmark::kMillisecond);

std::vector<Puzzle> ContentLevels() {
  const std::string content = std::string(TOVEL_SOURCE_DIR) + "/content";
  Assets assets(content, "");
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(content + "/levels"))
    if (entry.path().extension() == ".level")
      paths.push_back("levels/" + entry.path().filename().string());
  std::sort(paths.begin(), paths.end());
  std::vector<Puzzle> puzzles;
  for (const std::string& path : paths) {
    LevelFile level;
    Puzzle p;
    std::string error;
    if (LoadLevelFile(assets, path, level, error) && MakePuzzle(level, p, error))
      puzzles.push_back(std::move(p));
  }
  return puzzles;
}

// Every level of content/ to its optimum, reading included: the figure for the goal of all
// levels solved within 30 s.
void BM_SolveContentLevels(benchmark::State& state) {
  std::size_t states = 0;
  std::size_t levels = 0;
  for (auto _ : state) {
    const std::vector<Puzzle> puzzles = ContentLevels();
    SolveOptions options;
    options.exploreAll = false;
    for (const Puzzle& p : puzzles) {
      const SolveResult r = Solve(p, options);
      benchmark::DoNotOptimize(r.moves);
      states += r.statesExplored;
    }
    levels = puzzles.size();
  }
  state.counters["levels"] = static_cast<double>(levels);
  state.counters["states_per_s"] =
      benchmark::Counter(static_cast<double>(states), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SolveContentLevels)->Unit(benchmark::kMillisecond);

// The sample level's whole reachable space with its dead-end share, within the default cap.
void BM_SolveSampleWholeSpace(benchmark::State& state) {
  const std::vector<Puzzle> puzzles = ContentLevels();
  if (puzzles.empty()) {
    state.SkipWithError("no level in content/levels");
    return;
  }
  std::size_t states = 0;
  for (auto _ : state) {
    const SolveResult r = Solve(puzzles.front());
    if (r.deadEndShare < 0) state.SkipWithError("stopped at the state cap");
    states += r.statesExplored;
  }
  state.counters["states"] = static_cast<double>(states) / static_cast<double>(state.iterations());
  state.counters["states_per_s"] =
      benchmark::Counter(static_cast<double>(states), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SolveSampleWholeSpace)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tovel::levels
