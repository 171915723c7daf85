// Text layout on the test font at 20 canvas units to the em (twice its baked size): every glyph
// advances 20, its quad is 16 x 20 starting 2 right of the pen and 4 below the baseline; the
// ascender is 16, the descender 4, the line height 24.

#include "platform/ui/TextLayout.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/UiDrawFixture.h"

namespace tovel::testing {
namespace {

using A = TextAlignment;

struct LayoutCase {
  const char* name;
  std::string text;
  TextAlignment alignment = A::UpperLeft;
  bool wrap = true;
  float lineSpacing = 1.0f;
  int lines = 0;
  Vec2 size;
  std::vector<Vec2> quadMins;  // every glyph quad's bottom-left corner, in order
};

TEST(TextLayoutTest, GlyphsLandWhereAlignmentWrappingAndSpacingPutThem) {
  const auto font = MakeTestFont();
  const Vec2 rect{100, 100};
  const LayoutCase cases[] = {
      // One line: the first baseline one ascender (16) below the top, at y 84.
      {"upper left", "AB", A::UpperLeft, true, 1, 1, {40, 20}, {{2, 80}, {22, 80}}},
      {"upper centre", "AB", A::UpperCenter, true, 1, 1, {40, 20}, {{32, 80}, {52, 80}}},
      {"upper right", "AB", A::UpperRight, true, 1, 1, {40, 20}, {{62, 80}, {82, 80}}},
      // The block of one line (ascender 16 + descender 4) centred: baseline (100 + 20) / 2 - 16.
      {"middle left", "AB", A::MiddleLeft, true, 1, 1, {40, 20}, {{2, 40}, {22, 40}}},
      // The block's bottom on the rectangle's: the baseline one descender up.
      {"lower right", "AB", A::LowerRight, true, 1, 1, {40, 20}, {{62, 0}, {82, 0}}},
      {"kerning pulls V towards A", "AV", A::UpperLeft, true, 1, 1, {36, 20}, {{2, 80}, {18, 80}}},
      {"a break is one line height down",
       "A\nB",
       A::UpperLeft,
       true,
       1,
       2,
       {20, 44},
       {{2, 80}, {2, 56}}},
      {"line spacing scales the step",
       "A\nB",
       A::UpperLeft,
       true,
       1.5f,
       2,
       {20, 56},
       {{2, 80}, {2, 44}}},
      // Two lines: a block of 16 + 24 + 4 = 44, centred.
      {"middle centre, two lines",
       "A\nB",
       A::MiddleCenter,
       true,
       1,
       2,
       {20, 44},
       {{42, 52}, {42, 28}}},
      {"wraps at the space",
       "ABC DEF",
       A::UpperLeft,
       true,
       1,
       2,
       {60, 44},
       {{2, 80}, {22, 80}, {42, 80}, {2, 56}, {22, 56}, {42, 56}}},
      // The space the line broke at counts for no line's width.
      {"wrapped lines right-aligned without the space",
       "ABC DEF",
       A::UpperRight,
       true,
       1,
       2,
       {60, 44},
       {{42, 80}, {62, 80}, {82, 80}, {42, 56}, {62, 56}, {82, 56}}},
      {"no wrapping overflows",
       "ABC DEF",
       A::UpperLeft,
       false,
       1,
       1,
       {140, 20},
       {{2, 80}, {22, 80}, {42, 80}, {82, 80}, {102, 80}, {122, 80}}},
      {"a line that exactly fills stays one",
       "ABCDE",
       A::UpperLeft,
       true,
       1,
       1,
       {100, 20},
       {{2, 80}, {22, 80}, {42, 80}, {62, 80}, {82, 80}}},
      {"a word wider than a line breaks where it overflows",
       "ABCDEFGH",
       A::UpperLeft,
       true,
       1,
       2,
       {100, 44},
       {{2, 80}, {22, 80}, {42, 80}, {62, 80}, {82, 80}, {2, 56}, {22, 56}, {42, 56}}},
      {"a long word after a space: the space, then the overflow",
       "AB CDEFGHIJ",
       A::UpperLeft,
       true,
       1,
       3,
       {100, 68},
       {{2, 80},
        {22, 80},
        {2, 56},
        {22, 56},
        {42, 56},
        {62, 56},
        {82, 56},
        {2, 32},
        {22, 32},
        {42, 32}}},
      {"empty", "", A::UpperLeft, true, 1, 0, {0, 0}, {}},
      {"only a break: two empty lines", "\n", A::UpperLeft, true, 1, 2, {0, 44}, {}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TextLayout layout =
        LayOutText(c.text, *font, {20.0f, c.alignment, c.wrap, c.lineSpacing}, rect);
    EXPECT_EQ(layout.lines, c.lines);
    EXPECT_FLOAT_EQ(layout.size.x, c.size.x);
    EXPECT_FLOAT_EQ(layout.size.y, c.size.y);
    ASSERT_EQ(layout.quads.size(), c.quadMins.size());
    for (std::size_t i = 0; i < c.quadMins.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_FLOAT_EQ(layout.quads[i].min.x, c.quadMins[i].x);
      EXPECT_FLOAT_EQ(layout.quads[i].min.y, c.quadMins[i].y);
      EXPECT_FLOAT_EQ(layout.quads[i].max.x, c.quadMins[i].x + 16);
      EXPECT_FLOAT_EQ(layout.quads[i].max.y, c.quadMins[i].y + 20);
    }
  }
}

TEST(TextLayoutTest, GlyphsTakeTheirPageRectanglesAndMissingOnesTheReplacement) {
  const auto font = MakeTestFont();
  // 'B' is glyph 3 of the font's list, '?' glyph 1; 'b' and the euro sign are not in the font.
  const TextLayout layout = LayOutText("Bb\xE2\x82\xAC", *font, {10.0f}, {100, 100});
  ASSERT_EQ(layout.quads.size(), 3u);
  EXPECT_EQ(layout.quads[0].uvMin, glm::vec2(30, 0) / 128.0f);
  EXPECT_EQ(layout.quads[0].uvMax, glm::vec2(38, 10) / 128.0f);
  for (int i : {1, 2}) {
    EXPECT_EQ(layout.quads[i].uvMin, glm::vec2(10, 0) / 128.0f);
    EXPECT_EQ(layout.quads[i].uvMax, glm::vec2(18, 10) / 128.0f);
  }
  EXPECT_FLOAT_EQ(layout.size.x, 30.0f);  // the replacement advances like the glyph it stands for
}

TEST(TextLayoutTest, DecodesUtf8AndReplacesWhatIsNotUtf8) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u32string codes;
  };
  const Case cases[] = {
      {"ascii", "Az", U"Az"},
      {"two bytes", "\xC3\xA9", U"\u00E9"},
      {"three bytes", "\xE2\x82\xAC", U"\u20AC"},
      {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
      {"a stray continuation byte", "a\x80z", U"a\uFFFDz"},
      {"a cut sequence", "\xE2\x82", U"\uFFFD\uFFFD"},
      {"an overlong form", "\xC0\x80", U"\uFFFD\uFFFD"},
      {"an encoded surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<char32_t> decoded = DecodeUtf8(c.bytes);
    EXPECT_EQ(std::u32string(decoded.begin(), decoded.end()), c.codes);
  }
}

}  // namespace
}  // namespace tovel::testing
