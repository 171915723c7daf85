// The GL renderer's frame time offscreen (EGL on Mesa's surfaceless platform): the sample level
// as the game runs it, beside a bare scene of as many lit, shadow-casting cubes with one
// outlined, both at 720 x 1280. Run them in one process (ratios only mean something within
// one run) with the render threads fixed: LP_NUM_THREADS=2.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "app/GameTypes.h"
#include "platform/assets/Assets.h"
#include "platform/audio/Audio.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/physics/LayerTable.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/EglContext.h"
#include "platform/render/GlRenderer.h"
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

// The renderers the sample level draws, counted by the level case for the bare case.
int g_levelRenderers = 0;

struct Offscreen {
  EglContext context;
  std::unique_ptr<GlRenderer> renderer;
  bool Start(benchmark::State& state) {
    std::string error;
    if (!context.Create(kSize, error)) {
      state.SkipWithError(error.c_str());
      return false;
    }
    renderer = std::make_unique<GlRenderer>();
    if (!renderer->Init(error)) {
      state.SkipWithError(error.c_str());
      return false;
    }
    return true;
  }
  // One frame, finished: Mesa renders lazily, so the time counts only once it is done.
  void Frame() {
    renderer->Render(kSize);
    glFinish();
  }
  ~Offscreen() { renderer.reset(); }
};

int CountRenderers(World& world) {
  int n = 0;
  for (const Object* object : world.HierarchyOrder()) {
    if (!object->ActiveInHierarchy()) continue;
    for (MeshRenderer* r : object->GetComponents<MeshRenderer>()) n += r->IsActiveAndEnabled();
  }
  return n;
}

void BM_RenderSampleLevel(benchmark::State& state) {
  Offscreen offscreen;
  if (!offscreen.Start(state)) return;
  const std::string content = std::string(TOVEL_SOURCE_DIR) + "/content";
  Registry registry;
  RegisterAllTypes(registry);
  Runtime runtime(&registry);
  MemoryPreferenceStore prefs;
  Assets assets(content);
  RegisterRenderAndAudioAssetKinds(assets);
  Physics physics(runtime);
  LayerTable layers;
  std::string error;
  if (LayerTable::Read(content + "/physics.json", layers, error)) physics.SetLayerTable(layers);
  Audio audio(runtime);
  BuildList list;
  if (!BuildList::Read(content, list, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  SceneManager scenes(runtime, registry, &assets, content, list);
  runtime.Services().scenes = &scenes;
  runtime.Services().preferences = &prefs;
  runtime.Services().assets = &assets;
  runtime.Stages().sceneActivation = [&scenes] { scenes.ActivatePending(); };
  runtime.GetInput().Push(InputEvent::ScreenSize(kSize.x, kSize.y));
  if (!StartGame(runtime, error) || !scenes.LoadNow("Level0101")) {
    state.SkipWithError(error.empty() ? "cannot load Level0101" : error.c_str());
    return;
  }
  for (int i = 0; i < 10; ++i) runtime.RunFrame(1.0 / 60);
  // One block outlined, as while a player holds it.
  if (Object* crate = runtime.GetWorld().Find("Crate")) {
    if (Block* block = crate->GetComponent<Block>()) block->SetSelected(true, false);
  }
  g_levelRenderers = CountRenderers(runtime.GetWorld());
  if (std::getenv("TOVEL_BENCH_NO_SHADOWS")) {
    if (Light* light = Light::First()) light->_shadows = false;
  }
  for (auto _ : state) offscreen.Frame();
  state.counters["renderers"] = g_levelRenderers;
  runtime.GetWorld().DestroyAll();
}
BENCHMARK(BM_RenderSampleLevel)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_RenderBareCubes(benchmark::State& state) {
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
  const int count = g_levelRenderers > 0 ? g_levelRenderers : 40;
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
BENCHMARK(BM_RenderBareCubes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace tovel
