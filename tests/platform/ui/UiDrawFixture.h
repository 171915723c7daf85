#pragma once
// Small fonts, sprite atlases and setters for building images and texts in code, for the UI
// drawing tests.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/FontAtlas.h"
#include "platform/ui/Image.h"
#include "platform/ui/SpriteAtlas.h"
#include "platform/ui/Text.h"

namespace tovel {

// The scene values of images and texts, which only the registry sets otherwise.
struct UiTestAccess {
  static void SetSprite(Image& image, std::shared_ptr<const SpriteAtlas> atlas, std::string name,
                        ImageType type = ImageType::Simple, bool preserveAspect = false) {
    image.SetAtlas(std::move(atlas));
    image.SetSprite(name);  // looked up once, as Start does
    image._type = type;
    image._preserveAspect = preserveAspect;
  }
  static void SetFont(Text& text, std::shared_ptr<const FontAtlas> font) {
    text._font.asset = std::move(font);
  }
  static void SetStyle(Text& text, TextAlignment alignment, bool wrap, float lineSpacing) {
    text._alignment = alignment;
    text._wrap = wrap;
    text._lineSpacing = lineSpacing;
  }
};

namespace testing {

inline UiTexture MakePage(std::uint64_t key, UiTexture::Format format, glm::ivec2 size,
                          std::vector<std::uint8_t> pixels = {}, float distanceRange = 0.0f) {
  const std::size_t bytes = static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) *
                            (format == UiTexture::Format::Rgba8 ? 4u : 1u);
  if (pixels.empty()) pixels.assign(bytes, 0);
  UiTexture page;
  page.key = key;
  page.format = format;
  page.size = size;
  page.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels));
  page.distanceRange = distanceRange;
  return page;
}

// A monospace-like font baked at 10 pixels to the em: every glyph (space, 'A' to 'Z', '?')
// advances 10 and has an 8 x 10 rectangle 1 right of the pen and 2 below the baseline (the space
// has none); ascender 8, descender -2, line height 12; 'A' then 'V' kerns by -2. Glyph k of that
// list sits at (10 (k % 12), 12 (k / 12)) on a 128 x 128 page.
inline std::shared_ptr<FontAtlas> MakeTestFont(UiTexture page = {}) {
  if (!page.pixels) page = MakePage(1001, UiTexture::Format::DistanceField, {128, 128}, {}, 4.0f);
  std::vector<Glyph> glyphs;
  std::u32string codes = U" ?";
  for (char32_t c = U'A'; c <= U'Z'; ++c) codes += c;
  for (std::size_t k = 0; k < codes.size(); ++k) {
    Glyph g;
    g.code = codes[k];
    g.advance = 10.0f;
    if (g.code != U' ') {
      g.rect = {static_cast<int>(k % 12) * 10, static_cast<int>(k / 12) * 12, 8, 10};
      g.offset = {1.0f, -2.0f};
    }
    glyphs.push_back(g);
  }
  return FontAtlas::Make({.emSize = 10, .ascender = 8, .descender = -2, .lineHeight = 12},
                         std::move(glyphs), {{U'A', U'V', -2.0f}}, std::move(page));
}

// A 64 x 64 sprite page: "icon" 16 x 8 at the top-left corner, not sliced; "panel" 32 x 32 at
// (16, 0) with borders left 2, bottom 4, right 6, top 8.
inline std::shared_ptr<SpriteAtlas> MakeTestAtlas(UiTexture page = {}) {
  if (!page.pixels) page = MakePage(2001, UiTexture::Format::Rgba8, {64, 64});
  std::vector<Sprite> sprites(2);
  sprites[0].name = "icon";
  sprites[0].rect = {0, 0, 16, 8};
  sprites[1].name = "panel";
  sprites[1].rect = {16, 0, 32, 32};
  sprites[1].border = {2, 4, 6, 8};
  return SpriteAtlas::Make(std::move(sprites), std::move(page));
}

}  // namespace testing
}  // namespace tovel
