// The GL backend's UI pass offscreen (EGL on Mesa's surfaceless platform), checked on the pixels:
// premultiplied blending, slots choosing their pages, clips, canvas order, a sliced panel's
// corners and a distance field's edge. The frames have no camera, so the UI lies over the
// backend's grey (128).

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/render/EglContext.h"
#include "platform/render/Gl.h"
#include "platform/render/GlRenderBackend.h"
#include "platform/ui/UiDrawExtractor.h"
#include "platform/ui/UiDrawFixture.h"
#include "platform/ui/UiFixture.h"

namespace tovel::testing {
namespace {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

void ExpectRgb(Rgb actual, Rgb expected, const std::string& what, int slack = 2) {
  EXPECT_NEAR(actual.r, expected.r, slack) << what;
  EXPECT_NEAR(actual.g, expected.g, slack) << what;
  EXPECT_NEAR(actual.b, expected.b, slack) << what;
}

// A page of one colour per texel, rows top-down.
UiTexture SolidPage(std::uint64_t key, glm::ivec2 size, glm::u8vec4 colour) {
  std::vector<std::uint8_t> pixels;
  for (int i = 0; i < size.x * size.y; ++i)
    pixels.insert(pixels.end(), {colour.r, colour.g, colour.b, colour.a});
  return MakePage(key, UiTexture::Format::Rgba8, size, std::move(pixels));
}

void AddQuad(DrawList& list, Vec2 min, Vec2 max, glm::vec4 colour, float slot,
             float sharpness = 1.0f) {
  const auto base = static_cast<std::uint32_t>(list.uiVertices.size());
  list.uiVertices.push_back({min, {0, 1}, colour, slot, sharpness});
  list.uiVertices.push_back({{max.x, min.y}, {1, 1}, colour, slot, sharpness});
  list.uiVertices.push_back({max, {1, 0}, colour, slot, sharpness});
  list.uiVertices.push_back({{min.x, max.y}, {0, 0}, colour, slot, sharpness});
  for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) list.uiIndices.push_back(base + i);
  list.uiBatches.back().indexCount += 6;
}

class GlUiPassTest : public UiTest {
 protected:
  static constexpr int kSize = 64;

  void SetUp() override {
    std::string error;
    if (!context.Create({kSize, kSize}, error)) {
      if (context.NoDisplay()) GTEST_SKIP() << "no EGL display here: " << error;
      FAIL() << error;
    }
    backend = std::make_unique<GlRenderBackend>();
    ASSERT_TRUE(backend->Init(error)) << error;
    SetScreen(kSize, kSize);
    list.screenSize = {kSize, kSize};
  }
  void TearDown() override {
    backend.reset();  // while the context is still current
    UiTest::TearDown();
  }

  // Draws the list and reads the frame back, rows bottom-up like the list's pixels.
  void Draw() {
    backend->Draw(list);
    frame.assign(static_cast<std::size_t>(kSize) * kSize * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
  }
  void ExtractAndDraw() {
    ui->LayOut();
    extractor.Extract(list);
    Draw();
  }
  Rgb At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)) * 4;
    return {frame[i], frame[i + 1], frame[i + 2]};
  }

  EglContext context;
  std::unique_ptr<GlRenderBackend> backend;
  UiDrawExtractor extractor;
  DrawList list;
  std::vector<std::uint8_t> frame;
};

TEST_F(GlUiPassTest, HalfTransparentQuadsBlendPremultipliedOverWhatIsBelow) {
  list.uiBatches.emplace_back();
  AddQuad(list, {0, 0}, {32, 64}, {1, 0, 0, 1}, -1);         // opaque red, left half
  AddQuad(list, {16, 0}, {64, 64}, {0, 0, 0.5f, 0.5f}, -1);  // blue at half alpha, premultiplied
  Draw();
  ExpectRgb(At(8, 32), {255, 0, 0}, "red alone");
  ExpectRgb(At(24, 32), {128, 0, 128}, "blue over red");
  ExpectRgb(At(48, 32), {64, 64, 192}, "blue over the grey");
}

TEST_F(GlUiPassTest, SlotsPickTheirPagesInOneBatchAndClipsCutTheirBatch) {
  list.uiTextures = {SolidPage(1, {4, 4}, {255, 0, 0, 255}),
                     SolidPage(2, {4, 4}, {0, 255, 0, 255})};
  UiBatch& batch = list.uiBatches.emplace_back();
  batch.textures = {1, 0, -1, -1};  // slot 0 the green page, slot 1 the red one
  AddQuad(list, {0, 0}, {16, 32}, {1, 1, 1, 1}, 0);
  AddQuad(list, {16, 0}, {32, 32}, {1, 1, 1, 1}, 1);
  AddQuad(list, {32, 0}, {48, 32}, {0, 0, 1, 1}, -1);
  // The colour multiplies the page: half of the red page, premultiplied at half alpha.
  AddQuad(list, {48, 0}, {64, 32}, {0.5f, 0.5f, 0.5f, 0.5f}, 1);
  // A second batch over the top half, clipped to its left quarter.
  UiBatch& clipped = list.uiBatches.emplace_back();
  clipped.firstIndex = static_cast<std::uint32_t>(list.uiIndices.size());
  clipped.clip = glm::ivec4(0, 32, 16, 32);
  AddQuad(list, {0, 32}, {64, 64}, {1, 1, 0, 1}, -1);
  Draw();
  ExpectRgb(At(8, 16), {0, 255, 0}, "slot 0");
  ExpectRgb(At(24, 16), {255, 0, 0}, "slot 1");
  ExpectRgb(At(40, 16), {0, 0, 255}, "flat");
  ExpectRgb(At(56, 16), {191, 64, 64}, "tinted at half alpha");
  ExpectRgb(At(8, 48), {255, 255, 0}, "inside the clip");
  ExpectRgb(At(40, 48), {128, 128, 128}, "outside the clip");
}

TEST_F(GlUiPassTest, HigherCanvasesDrawOverLowerOnes) {
  // The higher canvas comes first in the hierarchy, so hierarchy order alone would get it wrong.
  Canvas& top = MakeCanvas("Top", 2);
  Canvas& bottom = MakeCanvas("Bottom", 1);
  MakeBox("Red", top, {0, 0}, {40, 40}).GetObject().AddComponent<Image>().SetColor({1, 0, 0, 1});
  MakeBox("Green", bottom, {20, 20}, {40, 40})
      .GetObject()
      .AddComponent<Image>()
      .SetColor({0, 1, 0, 1});
  ExtractAndDraw();
  ExpectRgb(At(30, 30), {255, 0, 0}, "where both lie");
  ExpectRgb(At(50, 50), {0, 255, 0}, "green alone");
}

TEST_F(GlUiPassTest, ASlicedPanelsCornersKeepTheirSize) {
  // A 16 x 16 panel with 4-texel borders: its bottom-left corner cell red, its top-right blue,
  // the rest white (page rows run top-down).
  std::vector<std::uint8_t> pixels;
  for (int row = 0; row < 16; ++row) {
    for (int col = 0; col < 16; ++col) {
      glm::u8vec4 c{255, 255, 255, 255};
      if (row >= 12 && col < 4) c = {255, 0, 0, 255};
      if (row < 4 && col >= 12) c = {0, 0, 255, 255};
      pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
    }
  }
  std::vector<Sprite> sprites(1);
  sprites[0].name = "panel";
  sprites[0].rect = {0, 0, 16, 16};
  sprites[0].border = {4, 4, 4, 4};
  const auto atlas = SpriteAtlas::Make(
      std::move(sprites), MakePage(7, UiTexture::Format::Rgba8, {16, 16}, std::move(pixels)));
  Canvas& canvas = MakeCanvas("Canvas");
  Image& image = MakeBox("Panel", canvas, {0, 0}, {48, 40}).GetObject().AddComponent<Image>();
  UiTestAccess::SetSprite(image, atlas, "panel", ImageType::Sliced);
  ExtractAndDraw();
  // Corners stay 4 x 4 pixels; stretched, the red corner would reach 12 across and 10 up.
  ExpectRgb(At(1, 1), {255, 0, 0}, "bottom-left corner");
  ExpectRgb(At(2, 2), {255, 0, 0}, "bottom-left corner");
  ExpectRgb(At(8, 1), {255, 255, 255}, "bottom edge beside the corner");
  ExpectRgb(At(1, 8), {255, 255, 255}, "left edge above the corner");
  ExpectRgb(At(45, 37), {0, 0, 255}, "top-right corner");
  ExpectRgb(At(40, 37), {255, 255, 255}, "top edge beside it");
  ExpectRgb(At(24, 20), {255, 255, 255}, "middle");
}

TEST_F(GlUiPassTest, ADistanceFieldIsCutAtItsEdgeWithARampAsWideAsTheSharpnessSays) {
  // 32 texels across, inside on the left of a vertical edge at texel 16, range 4 texels; drawn 64
  // pixels wide, so a texel spans 2 pixels and the edge falls at pixel 32.
  constexpr float kRange = 4.0f;
  std::vector<std::uint8_t> field;
  for (int row = 0; row < 32; ++row) {
    for (int col = 0; col < 32; ++col) {
      const float distance = 16.0f - (static_cast<float>(col) + 0.5f);
      const float byte = 128.0f + distance * 128.0f / kRange;
      field.push_back(static_cast<std::uint8_t>(byte < 0 ? 0 : byte > 255 ? 255 : byte + 0.5f));
    }
  }
  struct Case {
    const char* name;
    float sharpness;
    int minRamp, maxRamp;  // pixels neither white nor the grey
  };
  const Case cases[] = {
      {"the screen's own: about a pixel", 2.0f, 0, 2},
      {"a blurred edge: several pixels", 0.25f, 4, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list = {};
    list.screenSize = {kSize, kSize};
    list.uiTextures = {MakePage(9, UiTexture::Format::DistanceField, {32, 32}, field, kRange)};
    list.uiBatches.emplace_back().textures = {0, -1, -1, -1};
    AddQuad(list, {0, 0}, {64, 64}, {1, 1, 1, 1}, 0, c.sharpness);
    Draw();
    ExpectRgb(At(4, 32), {255, 255, 255}, "inside");
    ExpectRgb(At(60, 32), {128, 128, 128}, "outside");
    int ramp = 0;
    int previous = 256;
    for (int x = 0; x < kSize; ++x) {
      const int v = At(x, 32).r;
      EXPECT_LE(v, previous + 1) << "falls off towards the outside, at " << x;
      previous = v;
      if (v < 253 && v > 131) ++ramp;
      // The edge itself: half way between inside and outside at pixel 32's left side.
      if (x == 31) {
        EXPECT_GT(v, 180);
      }
      if (x == 32) {
        EXPECT_LT(v, 205);
      }
    }
    EXPECT_GE(ramp, c.minRamp);
    EXPECT_LE(ramp, c.maxRamp);
  }
}

TEST_F(GlUiPassTest, AListWithoutUiDrawsNoneAndAPageIsUploadedOnce) {
  Draw();
  ExpectRgb(At(32, 32), {128, 128, 128}, "grey");
  // Two frames naming the same page, the second with other pixels under the same key: the
  // texture made for the key the first time stays.
  for (glm::u8vec4 colour : {glm::u8vec4(255, 0, 0, 255), glm::u8vec4(0, 255, 0, 255)}) {
    list.uiTextures = {SolidPage(5, {2, 2}, colour)};
    list.uiBatches.assign(1, UiBatch{});
    list.uiBatches[0].textures = {0, -1, -1, -1};
    list.uiVertices.clear();
    list.uiIndices.clear();
    AddQuad(list, {0, 0}, {64, 64}, {1, 1, 1, 1}, 0);
    Draw();
    ExpectRgb(At(32, 32), {255, 0, 0}, "the first upload");
  }
}

}  // namespace
}  // namespace tovel::testing
