// The solver's speed in states per second, over the whole reachable space of boards of a few
// sizes: free blocks, one pushable crate and a linked pair, with a goal no move reaches, so that
// every run explores everything and the dead-end share is computed as well.

#include <benchmark/benchmark.h>

#include "levels/Solver.h"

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
  std::size_t states = 0;
  for (auto _ : state) {
    const SolveResult r = Solve(p);
    benchmark::DoNotOptimize(r.deadEndShare);
    states += r.statesExplored;
  }
  state.counters["states"] = static_cast<double>(states) / static_cast<double>(state.iterations());
  state.counters["states_per_s"] =
      benchmark::Counter(static_cast<double>(states), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SolveWholeSpace)->Args({4, 2})->Args({4, 3})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovel::levels
