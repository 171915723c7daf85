/*
 * Turns a UTF-8 string into positioned glyph quads. LayOutText decodes the text to code points,
 * splits them at newlines, and has Layouter break each paragraph into lines of index ranges with
 * their widths. Only then are the first baseline and each line's pen start known, as alignment
 * needs the line count and the widths. The last loop walks the pen with the same advances and
 * kerning that measured the lines; the two must stay in step or alignment drifts.
 */
#include "platform/ui/TextLayout.h"

#include <algorithm>
#include <cstddef>

namespace tovel {

namespace {

// Sums of float advances may land a hair over a width they exactly fill.
constexpr float kFitSlack = 1e-3f;

// A half-open range; an empty one is a blank line, which still takes up height.
struct Line {
  std::size_t begin = 0, end = 0;  // into the code points
  float width = 0.0f;
};

// Holds references to the codes and the font, so both must outlive it.
class Layouter {
 public:
  Layouter(const std::vector<char32_t>& codes, const FontAtlas& font, float scale)
      : _codes(codes), _font(font), _scale(scale) {}

  float Advance(char32_t code) const {
    const Glyph* glyph = _font.Find(code);
    return glyph != nullptr ? glyph->advance * _scale : 0.0f;
  }
  // Needs i of at least 1. Callers skip it for a line's first code, which has no left neighbour on
  // that line.
  float Kern(std::size_t i) const { return _font.Kerning(_codes[i - 1], _codes[i]) * _scale; }

  // The pen advance across [begin, end).
  float Width(std::size_t begin, std::size_t end) const {
    float width = 0.0f;
    for (std::size_t i = begin; i < end; ++i)
      width += Advance(_codes[i]) + (i > begin ? Kern(i) : 0);
    return width;
  }

  void Push(std::size_t begin, std::size_t end, std::vector<Line>& lines) const {
    lines.push_back({begin, end, Width(begin, end)});
  }

  // Breaks the paragraph [begin, end) into lines no wider than `maxWidth` (when wrapping).
  void BreakParagraph(std::size_t begin, std::size_t end, bool wrap, float maxWidth,
                      std::vector<Line>& lines) const {
    std::size_t start = begin;
    std::size_t lastSpace = end;  // none on this line yet
    float width = 0.0f;           // the pen advance across [start, i)
    for (std::size_t i = begin; i < end; ++i) {
      const char32_t code = _codes[i];
      float step = Advance(code) + (i > start ? Kern(i) : 0);
      // A space never starts a break, so spaces may hang past the width. `i > start` keeps at
      // least one code on each line, even when the width is 0.
      if (wrap && code != U' ' && i > start && width + step > maxWidth + kFitSlack) {
        if (lastSpace != end && lastSpace > start) {
          // Back to the last space: the words before it stay, the space goes.
          std::size_t lineEnd = lastSpace;
          while (lineEnd > start && _codes[lineEnd - 1] == U' ') --lineEnd;
          Push(start, lineEnd, lines);
          start = lastSpace + 1;
          lastSpace = end;
          width = Width(start, i);
          step = Advance(code) + (i > start ? Kern(i) : 0);
        }
        // Tested again because the carried word may still be too wide. With a width of 10, 'i' and
        // space 1 wide and 'w' 4, "i www" first breaks at the space, leaving "ww" at 8; the third
        // 'w' would make 12, so it starts another line.
        if (i > start && width + step > maxWidth + kFitSlack) {
          // One word wider than the line: it breaks where it overflows.
          Push(start, i, lines);
          start = i;
          width = 0.0f;
          step = Advance(code);
        }
      }
      if (code == U' ') lastSpace = i;
      width += step;
    }
    // Pushed even when empty, so each paragraph gives at least one line and `lines.size() - 1` in
    // LayOutText cannot wrap around.
    Push(start, end, lines);
  }

 private:
  const std::vector<char32_t>& _codes;
  const FontAtlas& _font;
  float _scale;
};

}  // namespace

std::vector<char32_t> DecodeUtf8(std::string_view text) {
  std::vector<char32_t> codes;
  codes.reserve(text.size());
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = byte(i);
    int length = 0;
    char32_t code = 0;
    // The smallest code this length may encode, which refuses overlong forms: E0 80 80 decodes to
    // 0, below 0x800.
    char32_t least = 0;
    if (lead < 0x80) {
      length = 1;
      code = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
      least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
      least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
      least = 0x10000;
    }
    bool ok = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
    for (int k = 1; ok && k < length; ++k) {
      const unsigned char next = byte(i + static_cast<std::size_t>(k));
      ok = (next & 0xC0) == 0x80;
      // Each following byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29, which is
      // 0xE9.
      code = (code << 6) | (next & 0x3F);
    }
    ok = ok && code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    if (ok) {
      codes.push_back(code);
      i += static_cast<std::size_t>(length);
    } else {
      codes.push_back(U'\uFFFD');
      // Skips one byte only, so a good character after a broken start survives: E2 41 gives
      // U+FFFD, then 'A'.
      ++i;
    }
  }
  return codes;
}

TextLayout LayOutText(std::string_view text, const FontAtlas& font, const TextStyle& style,
                      Vec2 rectSize) {
  TextLayout out;
  // Written as a negation so that a NaN font size is refused too.
  if (text.empty() || font.EmSize() <= 0.0f || !(style.fontSize > 0.0f)) return out;
  const float scale = style.fontSize / font.EmSize();
  const std::vector<char32_t> codes = DecodeUtf8(text);
  const Layouter layouter(codes, font, scale);

  std::vector<Line> lines;
  std::size_t paragraph = 0;
  // Runs one past the last code to close the final paragraph; a trailing newline therefore adds a
  // blank line.
  for (std::size_t i = 0; i <= codes.size(); ++i) {
    if (i == codes.size() || codes[i] == U'\n') {
      layouter.BreakParagraph(paragraph, i, style.wrap, rectSize.x, lines);
      paragraph = i + 1;
    }
  }

  // Relies on the order of TextAlignment, three to a row: MiddleRight is 5, giving column 2 and
  // row 1.
  const int index = static_cast<int>(style.alignment);
  const int column = index % 3;  // left, centre, right
  const int row = index / 3;     // upper, middle, lower
  const float ascender = font.Ascender() * scale;
  const float descender = -font.Descender() * scale;
  const float step = font.LineHeight() * scale * style.lineSpacing;
  const float block = ascender + step * static_cast<float>(lines.size() - 1) + descender;
  float baseline = rectSize.y - ascender;
  // The centred block's top is at half of rectangle plus block: for heights 100 and 60 that is 80,
  // and the baseline lies one ascender below.
  if (row == 1) baseline = (rectSize.y + block) * 0.5f - ascender;
  if (row == 2) baseline = block - ascender;

  out.lines = static_cast<int>(lines.size());
  out.size.y = block;
  for (const Line& line : lines) {
    out.size.x = std::max(out.size.x, line.width);
    float pen = 0.0f;
    // Goes negative for a line wider than the rectangle, which then overhangs both sides equally.
    if (column == 1) pen = (rectSize.x - line.width) * 0.5f;
    if (column == 2) pen = rectSize.x - line.width;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      if (i > line.begin) pen += layouter.Kern(i);
      const Glyph* glyph = font.Find(codes[i]);
      if (glyph == nullptr) continue;
      // A glyph with an empty rectangle, such as a space, gets no quad but still moves the pen.
      if (glyph->rect.z > 0 && glyph->rect.w > 0) {
        GlyphQuad& quad = out.quads.emplace_back();
        quad.min = Vec2(pen + glyph->offset.x * scale, baseline + glyph->offset.y * scale);
        quad.max = quad.min + Vec2(glyph->rect.z, glyph->rect.w) * scale;
        quad.uvMin = glyph->uvMin;
        quad.uvMax = glyph->uvMax;
      }
      pen += glyph->advance * scale;
    }
    baseline -= step;
  }
  return out;
}

}  // namespace tovel
