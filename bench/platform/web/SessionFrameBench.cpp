// The game's simulated frame in the sample level, headless, as the web build measures it in the
// browser (platform/web/FrameTiming.h): the two are compared in docs/performance.md.
//   tovel_bench --benchmark_filter=BM_SessionLevelFrame

#include <benchmark/benchmark.h>

#include <string>

#include "app/GameTypes.h"
#include "platform/core/Registry.h"
#include "platform/web/FrameTiming.h"

namespace tovel {
namespace {

void BM_SessionLevelFrame(benchmark::State& state) {
  Registry registry;
  RegisterAllTypes(registry);
  GameSessionOptions start;
  std::string error;
  if (!ChooseStartScene(std::string(TOVEL_SOURCE_DIR) + "/content", "Level0101", start, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  start.dataDir = "/tmp";
  start.startGame = StartGame;
  double micros = 0.0;
  for (auto _ : state) {
    micros = TimeHeadlessFrames(registry, start, 120, 600, error);
    if (micros < 0) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.SetIterationTime(micros * 600 / 1e6);
  }
  state.counters["us_per_frame"] = micros;
}
BENCHMARK(BM_SessionLevelFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tovel
