#pragma once
// A font baked for the UI: one distance-field atlas page (a one-channel PNG) and the metrics of
// its glyphs, as the font host tool writes them (tools/fontbake): a JSON file
//
//   { "page": "DejaVuSans.png", "size": [1024, 1024], "emSize": 64, "distanceRange": 8,
//     "ascender": 59.4, "descender": -15.1, "lineHeight": 74.5,
//     "glyphs": { "65": { "advance": 43.8, "rect": [x, y, w, h], "offset": [left, bottom] }, ... },
//     "kerning": [[65, 86, -2.1], ...] }
//
// Metrics are pixels at `emSize`; a glyph's `offset` places its rectangle's bottom-left corner
// from the pen on the baseline (the rectangle includes the distance field's padding). Rectangles
// are page pixels from the top-left corner. The page's path is relative to the JSON file.
// Field bytes: 128 on the edge, above it inside. The game's fonts are baked at emSize 144, range
// 8 (tools/README.md says why); draw code scales by EmSize(), never by a number of its own.
// Asset kind "FontAtlas". Immutable once loaded.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/core/Asset.h"
#include "platform/render/DrawList.h"

namespace tovel {

struct FontMetrics {
  float emSize = 0.0f;  // the pixel size the glyphs were baked at
  float ascender = 0.0f;
  float descender = 0.0f;
  float lineHeight = 0.0f;
};

struct Glyph {
  char32_t code = 0;
  float advance = 0.0f;    // pixels at emSize
  glm::ivec4 rect{0};      // x, y, width, height in page pixels, from the top-left corner
  glm::vec2 offset{0.0f};  // the rectangle's bottom-left corner from the pen, pixels at emSize
  glm::vec2 uvMin{0.0f};   // the rectangle in 0..1 page coordinates, v down from the top row
  glm::vec2 uvMax{0.0f};
};

class FontAtlas : public Asset {
 public:
  static constexpr const char* kAssetType = "FontAtlas";
  static constexpr const char* kDefaultPath = "ui/fonts/DejaVuSans.json";

  float EmSize() const { return _metrics.emSize; }
  float Ascender() const { return _metrics.ascender; }    // above the baseline, pixels at emSize
  float Descender() const { return _metrics.descender; }  // below it, negative
  float LineHeight() const { return _metrics.lineHeight; }
  // The glyph of `code`, or the replacement glyph ('?') when the font has none; null only when
  // it has neither.
  const Glyph* Find(char32_t code) const;
  // The kerning between two glyphs, pixels at emSize (0 for most pairs).
  float Kerning(char32_t left, char32_t right) const;
  // The page, ready for the draw list (DistanceField).
  const UiTexture& Page() const { return _page; }

  // A font from data already in memory (the loader's last step; tests make small ones). Fills
  // each glyph's uv rectangle from its rect and the page's size.
  struct KerningPair {
    char32_t left = 0, right = 0;
    float amount = 0.0f;
  };
  static std::shared_ptr<FontAtlas> Make(FontMetrics metrics, std::vector<Glyph> glyphs,
                                         std::vector<KerningPair> kerning, UiTexture page);

  static std::shared_ptr<Asset> LoadFile(const std::string& fullPath, std::string& error);

 private:
  FontMetrics _metrics;
  std::unordered_map<char32_t, Glyph> _glyphs;
  std::unordered_map<std::uint64_t, float> _kerning;  // (left << 32) | right
  UiTexture _page;
};

}  // namespace tovel
