// The UI's cost at 720 x 1280 offscreen (EGL on Mesa's surfaceless platform): a menu-like screen
// of 150 images (30 sliced panels, 120 icons) and 60 texts in one canvas, built from the real
// components, against the same quads drawn by a minimal direct path (one static vertex buffer,
// one draw call, the same program and pages, no extraction). Each iteration draws one frame of
// each, so the machine's load falls on both alike; the counters are medians over the run:
//   LP_NUM_THREADS=2 tovel_bench --benchmark_filter=BM_Ui
// ui_ms: the UI extraction (UiDrawExtractor) and the backend's frame (a clear, then GlUiPass),
// finished; direct_ms: the clear and the one draw call, finished; ratio: ui_ms / direct_ms;
// draw_calls: the UI pass's batches. The pages are the game's own: the sprite atlas and the
// DejaVu Sans distance field the build makes.
// BM_UiExtract is the extraction alone, without GL.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/assets/Assets.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/render/EglContext.h"
#include "platform/render/Gl.h"
#include "platform/render/GlRenderBackend.h"
#include "platform/render/GlShaders.h"
#include "platform/render/GlUiPass.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDrawExtractor.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiTypes.h"

namespace tovel {

// The scene values of images and texts, which only the registry sets otherwise.
struct UiTestAccess {
  static void SetSprite(Image& image, std::shared_ptr<const SpriteAtlas> atlas, std::string name,
                        ImageType type) {
    image.SetAtlas(std::move(atlas));
    image.SetSprite(name);  // looked up once, as Start does
    image._type = type;
  }
  static void SetFont(Text& text, std::shared_ptr<const FontAtlas> font, TextAlignment alignment) {
    text._font.asset = std::move(font);
    text._alignment = alignment;
  }
};

namespace {

constexpr glm::ivec2 kSize{720, 1280};

// The game's own atlases, as the build made them.
struct RealAtlases {
  Assets assets{std::string(TOVEL_SOURCE_DIR) + "/content"};
  std::shared_ptr<const SpriteAtlas> sprites;
  std::shared_ptr<const FontAtlas> font;
  std::string error;
  RealAtlases() {
    RegisterUiAssetKinds(assets);
    sprites = assets.Load<SpriteAtlas>(SpriteAtlas::kDefaultPath, error);
    if (sprites) font = assets.Load<FontAtlas>(FontAtlas::kDefaultPath, error);
  }
};

// The screen at the reference resolution (1080 x 1920 canvas units): 30 panels in a 5 x 6 grid,
// four icons and two texts on each.
struct UiScreen {
  Registry registry;
  std::unique_ptr<Runtime> runtime;
  std::unique_ptr<UiLayout> layout;
  RealAtlases atlases;
  std::shared_ptr<const SpriteAtlas> sprites = atlases.sprites;
  std::shared_ptr<const FontAtlas> font = atlases.font;
  int images = 0, texts = 0;

  UiRect& Box(Object& parent, Vec2 corner, Vec2 size) {
    UiRect& rect = runtime->GetWorld().CreateObject("Box", &parent).AddComponent<UiRect>();
    rect.SetAnchors({0, 0}, {0, 0});
    rect.SetPivot({0, 0});
    rect.SetAnchoredPosition(corner);
    rect.SetSizeDelta(size);
    return rect;
  }
  // False, with the benchmark skipped, when the built atlases are missing.
  bool Build(benchmark::State& state) {
    if (!sprites || !font) {
      state.SkipWithError(atlases.error.c_str());
      return false;
    }
    RegisterUiTypes(registry);
    runtime = std::make_unique<Runtime>(&registry);
    layout = std::make_unique<UiLayout>(*runtime);
    runtime->GetInput().Push(InputEvent::ScreenSize(kSize.x, kSize.y));
    Object& root = runtime->GetWorld().CreateObject("Canvas");
    root.AddComponent<Canvas>();
    root.AddComponent<CanvasScaler>();
    for (int i = 0; i < 30; ++i) {
      UiRect& panel = Box(
          root, {20.0f + static_cast<float>(i % 5) * 212, 20.0f + static_cast<float>(i / 5) * 316},
          {200, 300});
      Image& back = panel.GetObject().AddComponent<Image>();
      UiTestAccess::SetSprite(back, sprites, "panel", ImageType::Sliced);
      ++images;
      for (int k = 0; k < 4; ++k) {
        Image& icon =
            Box(panel.GetObject(),
                {12.0f + static_cast<float>(k % 2) * 92, 20.0f + static_cast<float>(k / 2) * 92},
                {84, 84})
                .GetObject()
                .AddComponent<Image>();
        const char* icons[] = {"star", "crystal", "lock", "tick", "hint", "home", "next"};
        UiTestAccess::SetSprite(icon, sprites, icons[(i * 4 + k) % 7], ImageType::Simple);
        ++images;
      }
      const char* strings[] = {"Chapter 12", "Level 3 of 9"};
      for (int k = 0; k < 2; ++k) {
        Text& text = Box(panel.GetObject(), {10, 210.0f + static_cast<float>(k) * 44}, {180, 44})
                         .GetObject()
                         .AddComponent<Text>();
        UiTestAccess::SetFont(text, font, TextAlignment::MiddleCenter);
        text.SetFontSize(30);
        text.SetText(strings[k]);
        ++texts;
      }
    }
    runtime->RunFrame(1.0 / 60);
    layout->LayOut();
    return true;
  }
  ~UiScreen() {
    layout.reset();
    if (runtime) runtime->GetWorld().DestroyAll();
  }
};

double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) * 0.5;
}

void BM_UiScreen(benchmark::State& state) {
  EglContext context;
  std::string error;
  if (!context.Create(kSize, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto backend = std::make_unique<GlRenderBackend>();
  GlShaders shaders;
  if (!backend->Init(error) || !shaders.Init(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  UiScreen screen;
  if (!screen.Build(state)) return;
  UiDrawExtractor extractor;
  DrawList list;
  list.screenSize = kSize;
  extractor.Extract(list);

  // The direct path: the same vertices and pages, uploaded once, drawn in one call.
  GlUiPass pages;
  GLuint textures[kUiTextureSlots] = {};
  float range[kUiTextureSlots] = {};
  for (std::size_t i = 0; i < list.uiTextures.size() && i < kUiTextureSlots; ++i) {
    textures[i] = pages.Texture(list.uiTextures[i]);
    range[i] = list.uiTextures[i].distanceRange;
  }
  // The extraction numbers slots per batch; one batch here, so they are the texture indices.
  std::vector<UiVertex> vertices = list.uiVertices;
  if (list.uiBatches.size() != 1) {
    state.SkipWithError("the screen is not one batch; the direct path cannot draw it in one call");
    return;
  }
  GLuint vao = 0, vbo = 0, ibo = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(UiVertex)),
               vertices.data(), GL_STATIC_DRAW);
  GlUiPass::SetVertexLayout();
  glGenBuffers(1, &ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(list.uiIndices.size() * sizeof(std::uint32_t)),
               list.uiIndices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  const auto indexCount = static_cast<GLsizei>(list.uiIndices.size());
  auto direct = [&] {
    glViewport(0, 0, kSize.x, kSize.y);
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(shaders.ui.id);
    glUniform2f(shaders.ui.screen, static_cast<float>(kSize.x), static_cast<float>(kSize.y));
    glUniform4f(shaders.ui.range, range[0], range[1], range[2], range[3]);
    for (int slot = 0; slot < kUiTextureSlots; ++slot) {
      glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + slot));
      glBindTexture(GL_TEXTURE_2D, textures[slot]);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao);
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glFinish();
  };
  auto ui = [&] {
    extractor.Extract(list);
    backend->Draw(list);
    glFinish();
  };
  ui();  // the pages' first upload is not a frame's cost
  direct();

  using Clock = std::chrono::steady_clock;
  std::vector<double> uiMs, directMs;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ui();
    const auto t1 = Clock::now();
    direct();
    const auto t2 = Clock::now();
    uiMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    directMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
  }
  state.counters["ui_ms"] = Median(uiMs);
  state.counters["direct_ms"] = Median(directMs);
  state.counters["ratio"] = Median(uiMs) / std::max(Median(directMs), 1e-9);
  state.counters["draw_calls"] = static_cast<double>(list.uiBatches.size());
  state.counters["quads"] = static_cast<double>(list.uiVertices.size() / 4);
  state.counters["images"] = screen.images;
  state.counters["texts"] = screen.texts;
  glDeleteBuffers(1, &vbo);
  glDeleteBuffers(1, &ibo);
  glDeleteVertexArrays(1, &vao);
  backend.reset();
}
BENCHMARK(BM_UiScreen)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

// The extraction alone, no GL: the screen's quads, the texts' layouts from the cache.
void BM_UiExtract(benchmark::State& state) {
  UiScreen screen;
  if (!screen.Build(state)) return;
  UiDrawExtractor extractor;
  DrawList list;
  list.screenSize = kSize;
  for (auto _ : state) {
    extractor.Extract(list);
    benchmark::DoNotOptimize(list.uiVertices.data());
  }
  state.counters["quads"] = static_cast<double>(list.uiVertices.size() / 4);
}
BENCHMARK(BM_UiExtract)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tovel
