#pragma once
// Lays a text out in a baked font (FontAtlas.h): the glyph quads of a string inside a rectangle,
// in canvas units from the rectangle's bottom-left corner, y up. Portable, no GL.
//
// - "\n" breaks a line. With wrapping on, a line breaks at the last space before the word that
//   would overflow the rectangle's width; a word wider than a whole line breaks where it
//   overflows. The space a line breaks at is dropped.
// - A line's width is its pen advance (advances and kerning), so alignment centres what the
//   font spaces, not the ink.
// - Lines are `lineSpacing` x the font's line height apart. The block of lines runs from the
//   ascender of the first line to the descender of the last: upper alignments put its top on
//   the rectangle's top (the first baseline one ascender below it), middle ones centre it, lower
//   ones put its bottom on the rectangle's bottom.
// - A code point the font lacks draws as its replacement glyph ('?'), or not at all when the font
//   has none; bytes that are not UTF-8 count as such code points.

#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/math/Math.h"
#include "platform/ui/FontAtlas.h"
#include "platform/ui/Text.h"

namespace tovel {

struct TextStyle {
  float fontSize = 48.0f;  // canvas units to the em
  TextAlignment alignment = TextAlignment::UpperLeft;
  bool wrap = true;
  float lineSpacing = 1.0f;
  bool operator==(const TextStyle&) const = default;
};

// One glyph's quad: its rectangle in canvas units from the text rectangle's bottom-left corner,
// and the glyph's rectangle in the page (0..1, v down from the top row, as Glyph's).
struct GlyphQuad {
  Vec2 min{0, 0};
  Vec2 max{0, 0};
  glm::vec2 uvMin{0.0f};
  glm::vec2 uvMax{0.0f};
};

struct TextLayout {
  std::vector<GlyphQuad> quads;
  Vec2 size{0, 0};  // the widest line's width and the block of lines' height, canvas units
  int lines = 0;
};

// `rectSize`: the text rectangle's size in canvas units (its width is where lines wrap).
TextLayout LayOutText(std::string_view text, const FontAtlas& font, const TextStyle& style,
                      Vec2 rectSize);

// The code points of a UTF-8 string; a byte that starts no valid sequence is one U+FFFD.
std::vector<char32_t> DecodeUtf8(std::string_view text);

}  // namespace tovel
