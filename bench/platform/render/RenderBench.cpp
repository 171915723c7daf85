// The frame time of the draw list's extraction and the GL backend offscreen (EGL on Mesa's
// surfaceless platform) at 720 x 1280, on the sample level and on levels of 30 and 100 blocks
// made from the real prefabs (bench/platform/scene/LevelScene.h), one block held (outlined) as
// while a player drags it. Each level has two companions:
//  - Direct: the same draw list, extracted once, drawn through a minimal direct path (the
//    backend's shadow, lit and outline passes called in a row on the same programs and
//    meshes, no extraction, no frame bookkeeping), so level / direct is the renderer's
//    overhead;
//  - Cubes: the same level with every rounded block drawn as a plain cube, so level / cubes
//    is what the rounded blocks cost.
// Run them in one process (ratios only mean something within one run) with the render threads
// fixed, many repetitions interleaved so that the machine's load falls on all alike, and
// compare the medians:
//   LP_NUM_THREADS=2 tovel_bench --benchmark_filter=BM_Render
//     --benchmark_repetitions=30 --benchmark_enable_random_interleaving=true
//     --benchmark_report_aggregates_only=true
// (one command line; docs/performance.md has it as run).
// BM_RenderOutlinePass{Grown,Shifted} time the outline pass alone, as it is and as it was.
// BM_ExtractSampleLevel is the level's extraction alone, without GL. With TOVEL_BENCH_SHOT_DIR
// set, each level and cubes case writes its last frame there as a PNG.
// BM_SampleLevelFrame1080 is the level's whole frame at 1080 x 1920, split into simulation
// (Runtime::RunFrame, which has no render stage here) and rendering, medians over its frames.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "../scene/LevelScene.h"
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
#include "platform/render/GlLitPass.h"
#include "platform/render/GlMeshes.h"
#include "platform/render/GlOutlinePass.h"
#include "platform/render/GlRenderBackend.h"
#include "platform/render/GlShaders.h"
#include "platform/render/GlShadowPass.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/OutlineEffect.h"
#include "platform/render/OutlineMarker.h"
#include "platform/render/RenderTypes.h"
#include "platform/scene/BuildList.h"
#include "platform/scene/SceneBuilder.h"
#include "platform/scene/SceneFile.h"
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
  int blocks = 0;  // 0: the sample level itself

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
    std::string held = "Crate";
    if (blocks > 0 && !ReplaceWithBlocks(blocks, error)) return false;
    if (blocks > 0) held = "B" + std::to_string(blocks / 2);
    for (int i = 0; i < 10; ++i) runtime->RunFrame(1.0 / 60);
    if (Object* object = runtime->GetWorld().Find(held)) {
      if (Block* block = object->GetComponent<Block>()) block->SetSelected(true, false);
    }
    return true;
  }

  // The sample level's objects replaced by a generated level's, as a scene load does.
  bool ReplaceWithBlocks(int count, std::string& error) {
    LevelScene scene;
    SceneSpec spec;
    std::vector<Object*> roots;
    if (!MakeLevelScene(count, scene, error) ||
        !SceneFile::ReadSceneText(content, scene.text, "generated level", registry, spec, error)) {
      return false;
    }
    World& world = runtime->GetWorld();
    std::vector<Object*> old;
    for (Object* root : world.Roots()) {
      if (!root->IsPersistent()) old.push_back(root);
    }
    if (!SceneBuilder::Build(spec, world, registry, assets.get(), roots, error)) return false;
    for (Object* o : old) world.Destroy(*o);
    return true;
  }

  // Every rounded block drawn as a plain cube instead.
  void BlocksAsCubes() {
    for (const Object* object : runtime->GetWorld().HierarchyOrder()) {
      for (MeshRenderer* r : object->GetComponents<MeshRenderer>()) {
        if (r->_mesh == "rounded-block") r->_mesh = "cube";
      }
    }
  }
  ~SampleLevel() {
    if (runtime) runtime->GetWorld().DestroyAll();
  }
};

// The draw list's passes called in a row on one list extracted before the loop: what a frame
// of it costs with nothing of the renderer's own around the drawing.
struct DirectPath {
  GlShaders shaders;
  GlMeshes meshes;
  GlShadowPass shadow;
  bool Init(std::string& error) {
    if (!shaders.Init(error) || !shadow.Init(error)) return false;
    meshes.Upload();
    return true;
  }
  void Frame(const DrawList& list, GLuint target) {
    glViewport(0, 0, list.screenSize.x, list.screenSize.y);
    const ShadowLookup lookup = shadow.Draw(list, shaders, meshes, target);
    const glm::mat4 viewProjection = list.camera->projection * list.camera->view;
    DrawLitPass(list, viewProjection, lookup, shadow.Map(), shaders, meshes);
    DrawOutlinePass(list, viewProjection, shaders, meshes);
    glFinish();
  }
};

enum class Way { Level, Direct, Cubes };

// `blocks` 0 is the sample level.
void RenderLevel(benchmark::State& state, int blocks, Way way) {
  Offscreen offscreen;
  if (!offscreen.Start(state)) return;
  SampleLevel level;
  level.blocks = blocks;
  std::string error;
  if (!level.Load(kSize, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  if (std::getenv("TOVEL_BENCH_NO_SHADOWS")) {
    if (Light* light = Light::First()) light->_shadows = false;
  }
  if (way == Way::Cubes) level.BlocksAsCubes();
  if (way == Way::Direct) {
    DirectPath direct;
    if (!direct.Init(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    offscreen.extractor.Extract({.screenSize = kSize}, offscreen.list);
    GLint target = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    for (auto _ : state) direct.Frame(offscreen.list, static_cast<GLuint>(target));
  } else {
    for (auto _ : state) offscreen.Frame();
    // The last frame, to look at: TOVEL_BENCH_SHOT_DIR/<level>-<way>.png.
    if (const char* folder = std::getenv("TOVEL_BENCH_SHOT_DIR")) {
      const std::string file =
          fmt::format("{}/{}-{}.png", folder,
                      blocks == 0 ? std::string("sample") : std::to_string(blocks) + "-blocks",
                      way == Way::Cubes ? "cubes" : "level");
      if (!offscreen.backend->Capture(file, error)) std::fprintf(stderr, "%s\n", error.c_str());
    }
  }
  state.counters["renderers"] = CountRenderers(level.runtime->GetWorld());
}

void BM_RenderSampleLevel(benchmark::State& state) { RenderLevel(state, 0, Way::Level); }
void BM_RenderSampleLevelDirect(benchmark::State& state) { RenderLevel(state, 0, Way::Direct); }
void BM_RenderSampleLevelCubes(benchmark::State& state) { RenderLevel(state, 0, Way::Cubes); }
void BM_RenderLevel(benchmark::State& state) {
  RenderLevel(state, static_cast<int>(state.range(0)), Way::Level);
}
void BM_RenderLevelDirect(benchmark::State& state) {
  RenderLevel(state, static_cast<int>(state.range(0)), Way::Direct);
}
void BM_RenderLevelCubes(benchmark::State& state) {
  RenderLevel(state, static_cast<int>(state.range(0)), Way::Cubes);
}
BENCHMARK(BM_RenderSampleLevel)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.25);
BENCHMARK(BM_RenderSampleLevelDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.25);
BENCHMARK(BM_RenderSampleLevelCubes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.25);
BENCHMARK(BM_RenderLevel)
    ->Arg(30)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.25);
BENCHMARK(BM_RenderLevelDirect)
    ->Arg(30)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.25);
BENCHMARK(BM_RenderLevelCubes)
    ->Arg(30)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.25);

// The outline pass alone, on the held block of the 30-block level's list (extracted once), two
// ways: the pass as it is (the silhouette marked, then drawn once grown along the smooth
// normals) and the way it was before (marked, then drawn shifted in eight directions), here
// with a program of the benchmark's own. Each frame clears the stencil and waits for the end.
constexpr const char* kShiftedVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform vec2 uOffset;
void main() {
  vec4 clip = uViewProjection * uModel * vec4(aPosition, 1.0);
  clip.xy += uOffset * clip.w;
  gl_Position = clip;
}
)";
constexpr const char* kShiftedFragment = R"(#version 330 core
uniform vec4 uColor;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = uColor; }
)";

GLuint ShiftedProgram() {
  auto compile = [](GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
  };
  GLuint program = glCreateProgram();
  GLuint vs = compile(GL_VERTEX_SHADER, kShiftedVertex);
  GLuint fs = compile(GL_FRAGMENT_SHADER, kShiftedFragment);
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  return ok ? program : 0;
}

void DrawShiftedOutline(const DrawList& list, const glm::mat4& viewProjection, GLuint program,
                        const GlMeshes& meshes) {
  const GLint model = glGetUniformLocation(program, "uModel");
  const GLint offset = glGetUniformLocation(program, "uOffset");
  glUseProgram(program);
  glUniformMatrix4fv(glGetUniformLocation(program, "uViewProjection"), 1, GL_FALSE,
                     &viewProjection[0][0]);
  glUniform2f(offset, 0.0f, 0.0f);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_STENCIL_TEST);
  glStencilMask(0xFF);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glStencilFunc(GL_ALWAYS, 1, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  for (const DrawItem& item : list.items) {
    if (!item.marker) continue;
    glUniformMatrix4fv(model, 1, GL_FALSE, &item.model[0][0]);
    meshes[item.mesh].Draw();
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilFunc(GL_EQUAL, 0, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
  const float thickness = std::max(1.0f, list.outline.thickness * kSize.y / 1080.0f);
  glUniform4f(glGetUniformLocation(program, "uColor"), 0.2f, 0.2f, 0.3f, 1.0f);
  for (const DrawItem& item : list.items) {
    if (!item.marker || item.marker->erase) continue;
    glUniformMatrix4fv(model, 1, GL_FALSE, &item.model[0][0]);
    for (int k = 0; k < 8; ++k) {
      const float angle = static_cast<float>(k) * 3.14159265f / 4.0f;
      glUniform2f(offset, std::cos(angle) * thickness * 2.0f / kSize.x,
                  std::sin(angle) * thickness * 2.0f / kSize.y);
      meshes[item.mesh].Draw();
    }
  }
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_DEPTH_TEST);
}

void OutlinePass(benchmark::State& state, bool shifted) {
  Offscreen offscreen;
  if (!offscreen.Start(state)) return;
  SampleLevel level;
  level.blocks = 30;
  std::string error;
  DirectPath direct;
  if (!level.Load(kSize, error) || !direct.Init(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const GLuint program = shifted ? ShiftedProgram() : 0;
  if (shifted && program == 0) {
    state.SkipWithError("the shifted outline's program does not link");
    return;
  }
  DrawList& list = offscreen.list;
  offscreen.extractor.Extract({.screenSize = kSize}, list);
  int outlined = 0;
  for (const DrawItem& item : list.items) outlined += item.marker.has_value();
  const glm::mat4 viewProjection = list.camera->projection * list.camera->view;
  glViewport(0, 0, kSize.x, kSize.y);
  for (auto _ : state) {
    glStencilMask(0xFF);
    glClear(GL_STENCIL_BUFFER_BIT);
    if (shifted) {
      DrawShiftedOutline(list, viewProjection, program, direct.meshes);
    } else {
      DrawOutlinePass(list, viewProjection, direct.shaders, direct.meshes);
    }
    glFinish();
  }
  if (program != 0) glDeleteProgram(program);
  state.counters["outlined"] = outlined;
}

void BM_RenderOutlinePassGrown(benchmark::State& state) { OutlinePass(state, false); }
void BM_RenderOutlinePassShifted(benchmark::State& state) { OutlinePass(state, true); }
BENCHMARK(BM_RenderOutlinePassGrown)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.25);
BENCHMARK(BM_RenderOutlinePassShifted)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.25);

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
