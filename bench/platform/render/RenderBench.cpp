// The frame time of the draw list's extraction and the GL backend offscreen (EGL on Mesa's
// surfaceless platform): the sample level as the game runs it, beside a bare scene of as many
// lit, shadow-casting cubes with one outlined, both at 720 x 1280. Run them in one process
// (ratios only mean something within one run) with the render threads fixed, many repetitions
// interleaved so that the machine's load falls on both alike, and compare the medians:
//   LP_NUM_THREADS=2 tovel_bench --benchmark_filter=BM_Render
//     --benchmark_repetitions=60 --benchmark_enable_random_interleaving=true
//     --benchmark_report_aggregates_only=true
// (one command line; docs/performance.md has it as run).
// BM_ExtractSampleLevel is the level's extraction alone, without GL.
// BM_SampleLevelFrame1080 is the level's whole frame at 1080 x 1920, split into simulation
// (Runtime::RunFrame, which has no render stage here) and rendering, medians over its frames.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/GameTypes.h"
#include "platform/app/EngineTypes.h"
#include "platform/assets/Assets.h"
#include "platform/audio/Audio.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/physics/LayerTable.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawListExtractor.h"
#include "platform/render/EglContext.h"
#include "platform/render/Gl.h"
#include "platform/render/GlRenderBackend.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/OutlineEffect.h"
#include "platform/render/OutlineMarker.h"
#include "platform/render/RenderTypes.h"
#include "platform/scene/BuildList.h"
#include "platform/scene/SceneManager.h"
#include "platform/store/MemoryPreferenceStore.h"
#include "puzzle/Block.h"

namespace tovel {
namespace {

constexpr glm::ivec2 kSize{720, 1280};

struct Offscreen {
  glm::ivec2 size = kSize;
  EglContext context;
  DrawListExtractor extractor;
  DrawList list;
  std::unique_ptr<GlRenderBackend> backend;
  bool Start(benchmark::State& state, glm::ivec2 frameSize = kSize) {
    size = frameSize;
    std::string error;
    if (!context.Create(size, error)) {
      state.SkipWithError(error.c_str());
      return false;
    }
    backend = std::make_unique<GlRenderBackend>();
    if (!backend->Init(error)) {
      state.SkipWithError(error.c_str());
      return false;
    }
    return true;
  }
  // One frame, finished: Mesa renders lazily, so the time counts only once it is done.
  void Frame() {
    extractor.Extract({.screenSize = size}, list);
    backend->Draw(list);
    glFinish();
  }
  ~Offscreen() { backend.reset(); }
};

int CountRenderers(World& world) {
  int n = 0;
  for (const Object* object : world.HierarchyOrder()) {
    if (!object->ActiveInHierarchy()) continue;
    for (MeshRenderer* r : object->GetComponents<MeshRenderer>()) n += r->IsActiveAndEnabled();
  }
  return n;
}

// The sample level as the game runs it, with one block outlined as while a player holds it.
struct SampleLevel {
  std::string content = std::string(TOVEL_SOURCE_DIR) + "/content";
  Registry registry;
  std::unique_ptr<Runtime> runtime;
  MemoryPreferenceStore prefs;
  std::unique_ptr<Assets> assets;
  std::unique_ptr<Physics> physics;
  std::unique_ptr<Audio> audio;
  BuildList list;
  std::unique_ptr<SceneManager> scenes;

  bool Load(glm::ivec2 size, std::string& error) {
    RegisterAllTypes(registry);
    runtime = std::make_unique<Runtime>(&registry);
    assets = std::make_unique<Assets>(content);
    RegisterEngineAssetKinds(*assets);
    physics = std::make_unique<Physics>(*runtime);
    LayerTable layers;
    if (LayerTable::Read(content + "/physics.json", layers, error)) physics->SetLayerTable(layers);
    error.clear();
    audio = std::make_unique<Audio>(*runtime);
    if (!BuildList::Read(content, list, error)) return false;
    scenes = std::make_unique<SceneManager>(*runtime, registry, assets.get(), content, list);
    runtime->Services().scenes = scenes.get();
    runtime->Services().preferences = &prefs;
    runtime->Services().assets = assets.get();
    SceneManager* s = scenes.get();
    runtime->Stages().sceneActivation = [s] { s->ActivatePending(); };
    runtime->GetInput().Push(InputEvent::ScreenSize(size.x, size.y));
    if (!StartGame(*runtime, error) || !scenes->LoadNow("Level0101")) {
      if (error.empty()) error = "cannot load Level0101";
      return false;
    }
    for (int i = 0; i < 10; ++i) runtime->RunFrame(1.0 / 60);
    if (Object* crate = runtime->GetWorld().Find("Crate")) {
      if (Block* block = crate->GetComponent<Block>()) block->SetSelected(true, false);
    }
    return true;
  }
  ~SampleLevel() {
    if (runtime) runtime->GetWorld().DestroyAll();
  }
};

// The renderers the sample level draws, for the bare case: counted once, whichever case runs
// first.
int LevelRenderers(benchmark::State& state) {
  static int count = -1;
  if (count < 0) {
    SampleLevel level;
    std::string error;
    if (!level.Load(kSize, error)) {
      state.SkipWithError(error.c_str());
      return -1;
    }
    count = CountRenderers(level.runtime->GetWorld());
  }
  return count;
}

void BM_RenderSampleLevel(benchmark::State& state) {
  Offscreen offscreen;
  if (!offscreen.Start(state)) return;
  SampleLevel level;
  std::string error;
  if (!level.Load(kSize, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  if (std::getenv("TOVEL_BENCH_NO_SHADOWS")) {
    if (Light* light = Light::First()) light->_shadows = false;
  }
  for (auto _ : state) offscreen.Frame();
  state.counters["renderers"] = CountRenderers(level.runtime->GetWorld());
}
BENCHMARK(BM_RenderSampleLevel)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.25);

void BM_RenderBareCubes(benchmark::State& state) {
  const int count = LevelRenderers(state);
  if (count < 0) return;
  Offscreen offscreen;
  if (!offscreen.Start(state)) return;
  Registry registry;
  RegisterRenderTypes(registry);
  Runtime runtime(&registry);
  World& world = runtime.GetWorld();
  runtime.GetInput().Push(InputEvent::ScreenSize(kSize.x, kSize.y));
  // The level's view: orbiting a pivot at (2, 0, 1.5), pitched down 50 degrees, 11 away.
  Object& camera = world.CreateObject("Camera");
  camera.GetTransform().SetEulerAngles({50, 180, 0});
  camera.GetTransform().SetPosition(Vec3(2, 0, 1.5f) + camera.GetTransform().Forward() * -11.0f);
  Camera& c = camera.AddComponent<Camera>();
  c._isMain = true;
  c._fieldOfView = 50;
  camera.AddComponent<OutlineEffect>();
  Object& sun = world.CreateObject("Sun");
  sun.GetTransform().SetEulerAngles({50, 155, 0});
  sun.AddComponent<Light>();
  for (int i = 0; i < count; ++i) {
    Object& cube = world.CreateObject("Cube");
    // Six to a row, rows one cell apart, centred on the pivot: none hides another's faces.
    cube.GetTransform().SetPosition(
        {static_cast<float>(i % 6) - 0.5f, 0, static_cast<float>(i / 6) - 0.5f});
    cube.GetTransform().SetLocalScale(Vec3(0.9f));
    cube.AddComponent<MeshRenderer>();
    if (i == 6) cube.AddComponent<OutlineMarker>();
  }
  for (int i = 0; i < 3; ++i) runtime.RunFrame(1.0 / 60);
  for (auto _ : state) offscreen.Frame();
  state.counters["renderers"] = count;
  world.DestroyAll();
}
BENCHMARK(BM_RenderBareCubes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.25);

// The extraction alone, no GL: the sample level's draw list, refilled as every frame does.
void BM_ExtractSampleLevel(benchmark::State& state) {
  SampleLevel level;
  std::string error;
  if (!level.Load(kSize, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  DrawListExtractor extractor;
  DrawList list;
  for (auto _ : state) {
    extractor.Extract({.screenSize = kSize}, list);
    benchmark::DoNotOptimize(list.items.data());
  }
  state.counters["items"] = static_cast<double>(list.items.size());
}
BENCHMARK(BM_ExtractSampleLevel)->Unit(benchmark::kMicrosecond);

double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) * 0.5;
}

// The sample level's frame at 1080 x 1920: each iteration is one game frame, the simulation
// (RunFrame: input, scripts, physics, animation; no render stage is set here) then the
// rendering (extraction, Draw and glFinish). The time is the whole frame; the counters are the
// medians of the two parts over every frame of the run, in milliseconds.
void BM_SampleLevelFrame1080(benchmark::State& state) {
  constexpr glm::ivec2 kFullHd{1080, 1920};
  Offscreen offscreen;
  if (!offscreen.Start(state, kFullHd)) return;
  SampleLevel level;
  std::string error;
  if (!level.Load(kFullHd, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  using Clock = std::chrono::steady_clock;
  std::vector<double> simulation, rendering;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    level.runtime->RunFrame(1.0 / 60);
    const auto t1 = Clock::now();
    offscreen.Frame();
    const auto t2 = Clock::now();
    simulation.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    rendering.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
  }
  state.counters["simulation_ms"] = Median(simulation);
  state.counters["rendering_ms"] = Median(rendering);
  state.counters["frames"] = static_cast<double>(simulation.size());
}
BENCHMARK(BM_SampleLevelFrame1080)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

}  // namespace
}  // namespace tovel
