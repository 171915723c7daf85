// A scene's first load as SceneManager does it: the file read and validated (SceneFile, then
// SceneBuilder::Validate on the parsed scene), then its objects built into the world. The
// sample level (blocks:0) and generated levels of 30 and 100 blocks from the real prefabs
// (LevelScene.h), written to a file first so that the read is timed as well. Tearing the built
// objects down is left out of the time.
//  - cold:0 is a level's first load in play: the asset cache is the program's, so what the
//    menus before it loaded (the UI's atlas pages, the fonts) is there already;
//  - cold:1 is the first load of the program's first scene: an asset cache of its own each time,
//    so every page and material is read and decoded as well.
// With TOVEL_BENCH_LEVEL_DIR set, the generated scenes are written there and kept (to look at
// them, or to run them in the program).
//   tovel_bench --benchmark_filter=BM_LoadScene --benchmark_repetitions=5
//     --benchmark_report_aggregates_only=true

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "LevelScene.h"
#include "app/GameTypes.h"
#include "platform/app/EngineTypes.h"
#include "platform/assets/Assets.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneBuilder.h"
#include "platform/scene/SceneFile.h"

namespace tovel {
namespace {

const std::string kContent = std::string(TOVEL_SOURCE_DIR) + "/content";

void BM_LoadScene(benchmark::State& state) {
  const int blocks = static_cast<int>(state.range(0));
  const bool cold = state.range(1) != 0;
  Registry registry;
  RegisterAllTypes(registry);
  Runtime runtime(&registry);
  std::string file = kContent + "/scenes/Level0101.json";
  if (blocks > 0) {
    LevelScene scene;
    std::string error;
    if (!MakeLevelScene(blocks, scene, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    const char* keep = std::getenv("TOVEL_BENCH_LEVEL_DIR");
    const std::filesystem::path folder =
        keep ? std::filesystem::path(keep) : std::filesystem::temp_directory_path();
    file = (folder / ("Level" + std::to_string(blocks) + "Blocks.json")).string();
    std::ofstream(file) << scene.text;
  }
  auto assets = std::make_unique<Assets>(kContent);
  RegisterEngineAssetKinds(*assets);
  auto load = [&](std::string& error) {
    SceneSpec spec;
    std::vector<Object*> roots;
    return SceneFile::ReadSceneAt(kContent, file, registry, spec, error) &&
           SceneBuilder::Validate(spec, registry, assets.get(), error) &&
           SceneBuilder::Build(spec, runtime.GetWorld(), registry, assets.get(), roots, error);
  };
  auto unload = [&] {
    runtime.GetWorld().DestroyAll();
    runtime.RunFrame(1.0 / 60);  // the destroyed objects go at the frame's end
  };
  std::string error;
  if (!cold) {
    // The program's cache, warmed by an earlier load.
    if (!load(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    unload();
  }
  std::size_t objects = 0;
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      assets = std::make_unique<Assets>(kContent);
      RegisterEngineAssetKinds(*assets);
      state.ResumeTiming();
    }
    if (!load(error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.PauseTiming();
    objects = runtime.GetWorld().HierarchyOrder().size();
    unload();
    state.ResumeTiming();
  }
  state.counters["objects"] = static_cast<double>(objects);
  if (blocks > 0 && !std::getenv("TOVEL_BENCH_LEVEL_DIR")) std::remove(file.c_str());
}
BENCHMARK(BM_LoadScene)
    ->ArgNames({"blocks", "cold"})
    ->Args({0, 0})
    ->Args({30, 0})
    ->Args({100, 0})
    ->Args({0, 1})
    ->Args({100, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovel
