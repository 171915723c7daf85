// The baked fonts drawn as the UI's shader draws them (a bilinear sample of the distance field,
// smoothstep around 0.5) at small, middle and large sizes, against FreeType's own rendering of
// the same outlines at that size: the edges of the two coverages must lie close together. The
// figures it prints are in tools/README.md.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/assets/Assets.h"
#include "platform/ui/FontAtlas.h"
#include "platform/ui/UiTypes.h"

namespace tovel {
namespace {

// A coverage mask in pen space: pixel (x, y) covers [x, x + 1] x [y, y + 1], y up.
struct Mask {
  int x0 = 0, y0 = 0, width = 0, height = 0;
  std::vector<float> coverage;
  float At(int x, int y) const {
    if (x < x0 || y < y0 || x >= x0 + width || y >= y0 + height) return 0.0f;
    return coverage[std::size_t(y - y0) * width + (x - x0)];
  }
};

Mask FreeTypeMask(FT_Face face, char32_t code, int pixels) {
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels));
  EXPECT_EQ(FT_Load_Char(face, code, FT_LOAD_NO_HINTING), 0);
  EXPECT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  Mask mask;
  mask.x0 = face->glyph->bitmap_left;
  mask.y0 = face->glyph->bitmap_top - int(bitmap.rows);
  mask.width = int(bitmap.width);
  mask.height = int(bitmap.rows);
  mask.coverage.resize(std::size_t(mask.width) * mask.height);
  for (int row = 0; row < mask.height; ++row)  // bitmap rows run top down
    for (int x = 0; x < mask.width; ++x)
      mask.coverage[std::size_t(mask.height - 1 - row) * mask.width + x] =
          bitmap.buffer[row * bitmap.pitch + x] / 255.0f;
  return mask;
}

float Smoothstep(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// What the UI's shader computes for each pixel centre of the glyph drawn at `pixels` per em.
Mask FieldMask(const FontAtlas& font, char32_t code, int pixels) {
  const Glyph& glyph = *font.Find(code);
  const UiTexture& page = font.Page();
  const float scale = float(pixels) / font.EmSize();  // screen pixels a texel
  Mask mask;
  mask.x0 = int(std::floor(glyph.offset.x * scale));
  mask.y0 = int(std::floor(glyph.offset.y * scale));
  mask.width = int(std::ceil((glyph.offset.x + glyph.rect.z) * scale)) - mask.x0;
  mask.height = int(std::ceil((glyph.offset.y + glyph.rect.w) * scale)) - mask.y0;
  mask.coverage.resize(std::size_t(mask.width) * mask.height);
  auto texel = [&](int tx, int ty) {  // clamped to the glyph's rectangle, as its padding allows
    tx = std::clamp(tx, 0, glyph.rect.z - 1);
    ty = std::clamp(ty, 0, glyph.rect.w - 1);
    return (*page.pixels)[std::size_t(glyph.rect.y + ty) * page.size.x + glyph.rect.x + tx] /
           255.0f;
  };
  // Half a screen pixel of distance, in the field's 0..1 units.
  const float halfPixel = 0.5f / scale * (128.0f / page.distanceRange) / 255.0f;
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      const float u = ((mask.x0 + x + 0.5f) / scale - glyph.offset.x) - 0.5f;
      const float v = (glyph.rect.w - ((mask.y0 + y + 0.5f) / scale - glyph.offset.y)) - 0.5f;
      const int iu = int(std::floor(u)), iv = int(std::floor(v));
      const float fu = u - iu, fv = v - iv;
      const float d = (texel(iu, iv) * (1 - fu) + texel(iu + 1, iv) * fu) * (1 - fv) +
                      (texel(iu, iv + 1) * (1 - fu) + texel(iu + 1, iv + 1) * fu) * fv;
      mask.coverage[std::size_t(y) * mask.width + x] =
          Smoothstep(0.5f - halfPixel, 0.5f + halfPixel, d);
    }
  }
  return mask;
}

// Pixels at least half covered whose 4-neighbourhood holds one less than half covered.
std::vector<std::pair<int, int>> Edge(const Mask& mask) {
  std::vector<std::pair<int, int>> edge;
  for (int y = mask.y0 - 1; y <= mask.y0 + mask.height; ++y) {
    for (int x = mask.x0 - 1; x <= mask.x0 + mask.width; ++x) {
      if (mask.At(x, y) < 0.5f) continue;
      if (mask.At(x - 1, y) < 0.5f || mask.At(x + 1, y) < 0.5f || mask.At(x, y - 1) < 0.5f ||
          mask.At(x, y + 1) < 0.5f)
        edge.emplace_back(x, y);
    }
  }
  return edge;
}

// The farthest any edge pixel of one mask lies from the other's edge, in pixels.
float EdgeDistance(const Mask& a, const Mask& b) {
  const auto ea = Edge(a), eb = Edge(b);
  if (ea.empty() || eb.empty()) return ea.empty() && eb.empty() ? 0.0f : 1e9f;
  auto farthest = [](const auto& from, const auto& to) {
    float worst = 0.0f;
    for (auto [x, y] : from) {
      int best = 1 << 30;
      for (auto [u, v] : to) best = std::min(best, (x - u) * (x - u) + (y - v) * (y - v));
      worst = std::max(worst, std::sqrt(float(best)));
    }
    return worst;
  };
  return std::max(farthest(ea, eb), farthest(eb, ea));
}

// The mean difference of the two coverages over the pixels either one touches.
float MeanCoverageDifference(const Mask& a, const Mask& b) {
  const int x0 = std::min(a.x0, b.x0), y0 = std::min(a.y0, b.y0);
  const int x1 = std::max(a.x0 + a.width, b.x0 + b.width);
  const int y1 = std::max(a.y0 + a.height, b.y0 + b.height);
  double sum = 0.0;
  int touched = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const float ca = a.At(x, y), cb = b.At(x, y);
      if (ca <= 0.0f && cb <= 0.0f) continue;
      sum += std::fabs(ca - cb);
      ++touched;
    }
  }
  return touched == 0 ? 0.0f : float(sum / touched);
}

// Every character the fonts are baked with.
std::vector<char32_t> Characters() {
  std::vector<char32_t> codes;
  for (char32_t c = 0x21; c <= 0x7e; ++c) codes.push_back(c);
  for (char32_t c = 0xa1; c <= 0xff; ++c) codes.push_back(c);
  for (char32_t c :
       {U'\u2018', U'\u2019', U'\u201c', U'\u201d', U'\u2013', U'\u2014', U'\u2026', U'\u20ac'})
    codes.push_back(c);
  return codes;
}

struct SizeCase {
  int pixels;
  float edgeLimit;      // pixels; 1 is the least two pixel masks can differ by
  float coverageLimit;  // mean difference, 0..1
};

// Against FreeType's unhinted rendering: hinting moves stems onto the pixel grid, a shape the
// field is not meant to have.
TEST(FontCrispness, FieldEdgesLieCloseToFreeTypesOwnRendering) {
  // The acute corners (W, M, the notch of B) are where a single distance field is blunt.
  const std::vector<SizeCase> cases = {
      {24, 1.0f, 0.1f},
      {48, 1.5f, 0.06f},
      {160, 2.0f, 0.03f},
  };
  Assets assets(std::string(TOVEL_SOURCE_DIR) + "/content");
  RegisterUiAssetKinds(assets);
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  for (const char* name : {"DejaVuSans", "DejaVuSans-Bold"}) {
    std::string error;
    auto font = assets.Load<FontAtlas>(std::string("ui/fonts/") + name + ".json", error);
    ASSERT_NE(font, nullptr) << error;
    FT_Face face = nullptr;
    ASSERT_EQ(
        FT_New_Face(library, (std::string(TOVEL_FONT_DIR) + "/" + name + ".ttf").c_str(), 0, &face),
        0);
    for (const SizeCase& c : cases) {
      float worstEdge = 0.0f, worstCoverage = 0.0f;
      char32_t worstCode = 0;
      for (char32_t code : Characters()) {
        const Mask reference = FreeTypeMask(face, code, c.pixels);
        const Mask drawn = FieldMask(*font, code, c.pixels);
        const float edge = EdgeDistance(reference, drawn);
        if (edge > worstEdge) worstCode = code;
        worstEdge = std::max(worstEdge, edge);
        worstCoverage = std::max(worstCoverage, MeanCoverageDifference(reference, drawn));
      }
      std::printf(
          "%s %d px: edges within %.2f px (worst U+%04X), mean coverage difference at "
          "most %.3f\n",
          name, c.pixels, worstEdge, std::uint32_t(worstCode), worstCoverage);
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(c.pixels) + " px");
      EXPECT_LE(worstEdge, c.edgeLimit);
      EXPECT_LE(worstCoverage, c.coverageLimit);
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
}

}  // namespace
}  // namespace tovel
