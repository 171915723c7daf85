#include "platform/ui/FontAtlas.h"

#include <algorithm>

namespace tovel {

namespace {
std::uint64_t PairKey(char32_t left, char32_t right) {
  return (std::uint64_t(left) << 32) | std::uint64_t(right);
}
}  // namespace

const Glyph* FontAtlas::Find(char32_t code) const {
  auto it = _glyphs.find(code);
  if (it == _glyphs.end()) it = _glyphs.find(U'?');
  return it == _glyphs.end() ? nullptr : &it->second;
}

float FontAtlas::Kerning(char32_t left, char32_t right) const {
  auto it = _kerning.find(PairKey(left, right));
  return it == _kerning.end() ? 0.0f : it->second;
}

std::shared_ptr<FontAtlas> FontAtlas::Make(FontMetrics metrics, std::vector<Glyph> glyphs,
                                           std::vector<KerningPair> kerning, UiTexture page) {
  auto font = std::make_shared<FontAtlas>();
  font->_metrics = metrics;
  const glm::vec2 pageSize(std::max(page.size.x, 1), std::max(page.size.y, 1));
  for (Glyph& glyph : glyphs) {
    glyph.uvMin = glm::vec2(glyph.rect.x, glyph.rect.y) / pageSize;
    glyph.uvMax = glm::vec2(glyph.rect.x + glyph.rect.z, glyph.rect.y + glyph.rect.w) / pageSize;
    font->_glyphs[glyph.code] = glyph;
  }
  for (const KerningPair& pair : kerning)
    font->_kerning[PairKey(pair.left, pair.right)] = pair.amount;
  font->_page = std::move(page);
  return font;
}

}  // namespace tovel
