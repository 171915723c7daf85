// The sprite and font atlas loaders on small files made here: what good files give, and one
// message naming the file and the element for each kind of bad content.

#include <stb/stb_image_write.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/assets/Assets.h"
#include "platform/ui/FontAtlas.h"
#include "platform/ui/SpriteAtlas.h"
#include "platform/ui/UiTypes.h"
#include "support/TempFolder.h"

namespace tovel {
namespace {

using testing::TempFolder;

// A 4 x 2 RGBA page: top row opaque red, half-transparent white, clear green, opaque blue;
// bottom row all opaque grey.
void WriteSpritePage(const std::string& path) {
  // Colours are stored straight, not multiplied by alpha: the second texel is full white at alpha
  // 128 and the third keeps green under alpha 0, so the loader has to change both.
  const std::vector<std::uint8_t> rgba = {255, 0,   0,  255, 255, 255, 255, 128, 0,   255, 0,
                                          0,   0,   0,  255, 255, 90,  90,  90,  255, 90,  90,
                                          90,  255, 90, 90,  90,  255, 90,  90,  90,  255};
  // The last argument is the row stride, 4 texels of 4 bytes. A failed ASSERT leaves just this
  // helper, not its caller.
  ASSERT_NE(stbi_write_png(path.c_str(), 4, 2, 4, rgba.data(), 16), 0);
}

// An 8 x 8 grey distance-field page.
void WriteFontPage(const std::string& path) {
  std::vector<std::uint8_t> grey(64);
  // Each texel gets its own value, and the last, 63 * 4 = 252, still fits a byte. Texel 9, the
  // second of the second row, holds 36, which the font test looks up.
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = std::uint8_t(i * 4);
  ASSERT_NE(stbi_write_png(path.c_str(), 8, 8, 1, grey.data(), 8), 0);
}

// Gives each test its own content folder with both pages already in it. The tests add the JSON
// that names a page, and must write it before they call Load.
class AtlasLoadTest : public ::testing::Test {
 protected:
  // Assets is built from a path inside the folder, so the folder has to exist first.
  AtlasLoadTest() : assets(folder.Path("content"), "") {
    RegisterUiAssetKinds(assets);
    // Write creates the file empty and returns its path, and the PNG writer then fills that same
    // file.
    WriteSpritePage(folder.Write("content/ui/page.png", ""));
    WriteFontPage(folder.Write("content/ui/glyphs.png", ""));
  }

  // Declared before assets on purpose: members are built in this order and destroyed in reverse,
  // so the folder is there for as long as assets is.
  TempFolder folder;
  Assets assets;
};

// One sprite has no border, one has borders on two sides and one on all four. The hyphen in the
// last name makes error messages quote it in brackets. The bad-content cases replace exact pieces
// of this text, so a change of spacing or numbers here must be carried over to them.
const char* kGoodSprites = R"({
  "page": "page.png", "size": [4, 2],
  "sprites": {
    "red": { "rect": [0, 0, 1, 1] },
    "row": { "rect": [0, 0, 4, 1], "border": [1, 0, 2, 0] },
    "button-outline": { "rect": [1, 0, 3, 2], "border": [1, 1, 1, 1] }
  }
})";

// Glyph keys are decimal character codes: 65 is A, 63 the question mark, 32 the space and 8364 the
// euro sign. The space shows that a glyph may have an empty rect, which a sprite may not. Code 86,
// V, has a kerning pair but no glyph. The bad-content cases edit this text too.
const char* kGoodFont = R"({
  "page": "glyphs.png", "size": [8, 8], "emSize": 64, "distanceRange": 8,
  "ascender": 59.4, "descender": -15.1, "lineHeight": 74.5,
  "glyphs": {
    "65": { "advance": 43.8, "rect": [0, 0, 4, 8], "offset": [-1, -2] },
    "63": { "advance": 30, "rect": [4, 0, 4, 4], "offset": [0, 0] },
    "32": { "advance": 20.3, "rect": [0, 0, 0, 0], "offset": [0, 0] },
    "8364": { "advance": 40, "rect": [4, 4, 4, 4], "offset": [0, 1.5] }
  },
  "kerning": [[65, 86, -2.1], [8364, 65, 0.5]]
})";

TEST_F(AtlasLoadTest, ASpriteAtlasLoadsPremultipliedWithItsRectsAndBorders) {
  folder.Write("content/ui/sprites.json", kGoodSprites);
  std::string error;
  auto atlas = assets.Load<SpriteAtlas>("ui/sprites.json", error);
  ASSERT_NE(atlas, nullptr) << error;

  const UiTexture& page = atlas->Page();
  EXPECT_EQ(page.format, UiTexture::Format::Rgba8);
  EXPECT_EQ(page.size, glm::ivec2(4, 2));
  // 4 x 2 texels of 4 bytes each.
  ASSERT_EQ(page.pixels->size(), 32u);
  const std::vector<std::uint8_t>& p = *page.pixels;
  // Opaque texels keep their colour; half-transparent white becomes half grey; clear is black.
  EXPECT_EQ(
      std::vector<std::uint8_t>(p.begin(), p.begin() + 16),
      (std::vector<std::uint8_t>{255, 0, 0, 255, 128, 128, 128, 128, 0, 0, 0, 0, 0, 0, 255, 255}));
  EXPECT_NE(page.key, 0u);

  const Sprite* row = atlas->Find("row");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->rect, glm::ivec4(0, 0, 4, 1));
  EXPECT_EQ(row->border, glm::vec4(1, 0, 2, 0));
  // The far edge of the rect divided by the page size: (0 + 4) / 4 across and (0 + 1) / 2 down, so
  // v grows downwards from the top row as the rect's y does.
  EXPECT_EQ(row->uvMax, glm::vec2(1.0f, 0.5f));
  const Sprite* outline = atlas->Find("button-outline");
  ASSERT_NE(outline, nullptr);
  // A sprite with borders counts as sliced, and one whose JSON gives no border does not.
  EXPECT_TRUE(outline->Sliced());
  EXPECT_FALSE(atlas->Find("red")->Sliced());
  EXPECT_EQ(atlas->Sprites().size(), 3u);
}

// Loads one page through two atlas files and a second page through a third, then compares the
// keys.
TEST_F(AtlasLoadTest, APageKeepsItsKeyAcrossLoadsAndAnotherPageHasAnother) {
  folder.Write("content/ui/sprites.json", kGoodSprites);
  folder.Write("content/ui/more.json", kGoodSprites);
  // This page has the same file name and the same pixels as the first, so the keys can differ only
  // if the page's location counts, not its content or bare name.
  WriteSpritePage(folder.Write("content/ui/other/page.png", ""));
  folder.Write("content/ui/other/sprites.json", kGoodSprites);
  std::string error;
  auto first = assets.Load<SpriteAtlas>("ui/sprites.json", error);
  // A second Assets shares no loaded objects with the first, so equal keys cannot come from
  // getting the same atlas back.
  Assets again(folder.Path("content"), "");
  RegisterUiAssetKinds(again);
  auto second = again.Load<SpriteAtlas>("ui/more.json", error);  // the same page
  auto other = assets.Load<SpriteAtlas>("ui/other/sprites.json", error);
  ASSERT_TRUE(first && second && other) << error;
  EXPECT_EQ(first->Page().key, second->Page().key);
  EXPECT_NE(first->Page().key, other->Page().key);
}

TEST_F(AtlasLoadTest, AFontAtlasLoadsItsMetricsGlyphsAndKerning) {
  folder.Write("content/ui/font.json", kGoodFont);
  std::string error;
  auto font = assets.Load<FontAtlas>("ui/font.json", error);
  ASSERT_NE(font, nullptr) << error;
  // Compared exactly, since a float holds 64 without rounding; values such as 59.4 are rounded, so
  // they are compared with a small tolerance.
  EXPECT_EQ(font->EmSize(), 64.0f);
  EXPECT_FLOAT_EQ(font->Ascender(), 59.4f);
  EXPECT_FLOAT_EQ(font->Descender(), -15.1f);
  EXPECT_FLOAT_EQ(font->LineHeight(), 74.5f);
  EXPECT_EQ(font->Page().format, UiTexture::Format::DistanceField);
  EXPECT_EQ(font->Page().distanceRange, 8.0f);
  EXPECT_EQ(font->Page().size, glm::ivec2(8, 8));
  EXPECT_EQ((*font->Page().pixels)[9], 36);  // grey as written, one byte a texel

  const Glyph* a = font->Find(U'A');
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(a->advance, 43.8f);
  EXPECT_EQ(a->rect, glm::ivec4(0, 0, 4, 8));
  EXPECT_EQ(a->offset, glm::vec2(-1, -2));
  // The glyph's far edge over the page size: (0 + 4) / 8 and (0 + 8) / 8.
  EXPECT_EQ(a->uvMax, glm::vec2(0.5f, 1.0f));
  const Glyph* euro = font->Find(U'\u20ac');
  ASSERT_NE(euro, nullptr);
  EXPECT_EQ(euro->code, U'\u20ac');
  EXPECT_EQ(euro->offset, glm::vec2(0, 1.5f));
  // The font has no Z, so Find answers with the glyph of code 63 instead of null.
  EXPECT_EQ(font->Find(U'Z')->code, U'?');  // the replacement glyph
  EXPECT_EQ(font->Find(U' ')->rect.z, 0);
  EXPECT_FLOAT_EQ(font->Kerning(U'A', U'V'), -2.1f);
  EXPECT_FLOAT_EQ(font->Kerning(U'\u20ac', U'A'), 0.5f);
  // Pairs are ordered: the file kerns A before V, and the reverse order gets no adjustment.
  EXPECT_EQ(font->Kerning(U'V', U'A'), 0.0f);
}

// One row of the bad-content table: the JSON to load and the message it must give.
struct BadContent {
  const char* what;
  // Held as a string so that sprite and font cases share one table and one loop, through the Load
  // that takes the kind at run time.
  const char* kind;  // SpriteAtlas or FontAtlas
  std::string json;
  std::string error;        // the message, after "ui/atlas.json: "
  bool startsOnly = false;  // a parse error's message goes on past what the case gives
};

// `good` with the text `from` replaced by `to` (which must be there).
std::string Edit(std::string good, const std::string& from, const std::string& to) {
  // Finds the first occurrence alone, so `from` has to be long enough to pick out the intended
  // place.
  const std::size_t at = good.find(from);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns one.
  EXPECT_NE(at, std::string::npos) << from;
  // Replacing at npos would throw and end the test before the remaining cases ran.
  if (at != std::string::npos) good.replace(at, from.size(), to);
  return good;
}

TEST_F(AtlasLoadTest, BadContentIsOneMessageNamingTheFileAndTheElement) {
  const std::string s = kGoodSprites, f = kGoodFont;
  const char* sprite = SpriteAtlas::kAssetType;
  const char* font = FontAtlas::kAssetType;
  // Each case breaks one thing in an otherwise good file, so the message can be compared whole.
  // The numbers sit just past a limit: a rect at x 3 of width 2 ends at 5 on a page 4 wide, and
  // borders of 2 and 3 exceed a width of 4. The "not a PNG" case names atlas.json, the very file
  // being loaded, which exists but holds JSON. Plain names are joined with dots, while names with
  // a hyphen and numeric keys are quoted in brackets.
  const std::vector<BadContent> cases = {
      {"not JSON", sprite, "{\"page\": ", "line 1, column 10: syntax error", true},
      {"not an object", font, "[1, 2]", "expects an object, got [1,2]"},
      {"no page", sprite, Edit(s, R"("page": "page.png",)", ""),
       "page: missing; expects the page's PNG file"},
      {"missing page file", sprite, Edit(s, "page.png", "gone.png"),
       "page: cannot read \"gone.png\": no such file or directory"},
      {"page outside the folder", font, Edit(f, "glyphs.png", "../glyphs.png"),
       "page: asset path \"../glyphs.png\" uses \"..\", which could leave the content folder"},
      {"page not a PNG", sprite, Edit(s, "page.png", "atlas.json"),
       "page: \"atlas.json\" is not a PNG image"},
      {"size not the page's", sprite, Edit(s, "[4, 2]", "[4, 4]"),
       "size: says 4 x 4, but \"page.png\" is 4 x 2"},
      {"no size", font, Edit(f, R"("size": [8, 8],)", ""),
       "size: missing; expects [width, height] of the page"},
      {"no sprites", sprite, R"({"page": "page.png", "size": [4, 2]})",
       "sprites: missing; expects an object of sprites by name"},
      {"rect outside the page", sprite, Edit(s, "[0, 0, 1, 1]", "[3, 1, 2, 1]"),
       "sprites.red.rect: expects [x, y, w, h] inside the 4 x 2 page, got [3,1,2,1]"},
      {"empty rect", sprite, Edit(s, "[0, 0, 1, 1]", "[0, 0, 0, 1]"),
       "sprites.red.rect: expects [x, y, w, h] inside the 4 x 2 page, got [0,0,0,1]"},
      {"rect of three", sprite, Edit(s, "[0, 0, 1, 1]", "[0, 0, 1]"),
       "sprites.red.rect: expects [x, y, w, h] (4 integers), got [0,0,1]"},
      {"rect not integers", sprite, Edit(s, "[0, 0, 1, 1]", "[0, 0.5, 1, 1]"),
       "sprites.red.rect: expects [x, y, w, h] (4 integers), got [0,0.5,1,1]"},
      {"no rect", sprite, Edit(s, R"({ "rect": [0, 0, 1, 1] })", "{}"),
       "sprites.red.rect: missing; expects [x, y, w, h] in page pixels"},
      {"border wider than the rect", sprite, Edit(s, "[1, 0, 2, 0]", "[2, 0, 3, 0]"),
       "sprites.row.border: expects borders of 0 or more that fit the 4 x 1 sprite (left + "
       "right, bottom + top), got [2,0,3,0]"},
      {"border taller than the rect", sprite, Edit(s, "[1, 1, 1, 1]", "[0, 2, 0, 1]"),
       "sprites[\"button-outline\"].border: expects borders of 0 or more that fit the 3 x 2 "
       "sprite (left + right, bottom + top), got [0,2,0,1]"},
      {"negative border", sprite, Edit(s, "[1, 0, 2, 0]", "[1, -1, 0, 0]"),
       "sprites.row.border: expects borders of 0 or more that fit the 4 x 1 sprite (left + "
       "right, bottom + top), got [1,-1,0,0]"},
      {"glyph without advance", font, Edit(f, R"("advance": 43.8, )", ""),
       "glyphs[\"65\"].advance: missing; expects a number"},
      {"glyph without rect", font, Edit(f, R"("rect": [0, 0, 4, 8], )", ""),
       "glyphs[\"65\"].rect: missing; expects [x, y, w, h] in page pixels"},
      {"glyph without offset", font, Edit(f, R"(, "offset": [-1, -2])", ""),
       "glyphs[\"65\"].offset: missing; expects [left, bottom] from the pen"},
      {"glyph advance not a number", font, Edit(f, "43.8", "\"wide\""),
       "glyphs[\"65\"].advance: expects a number, got \"wide\""},
      {"glyph rect outside the page", font, Edit(f, "[4, 4, 4, 4]", "[4, 5, 4, 4]"),
       "glyphs[\"8364\"].rect: expects [x, y, w, h] inside the 8 x 8 page, got [4,5,4,4]"},
      {"glyph key not a code", font, Edit(f, R"("63")", R"("?")"),
       "glyphs[\"?\"]: expects a character code (a decimal number up to 1114111) as the key"},
      {"glyph offset of one", font, Edit(f, "[-1, -2]", "[-1]"),
       "glyphs[\"65\"].offset: expects [left, bottom] (2 numbers), got [-1]"},
      {"no emSize", font, Edit(f, R"("emSize": 64, )", ""), "emSize: missing; expects a number"},
      {"zero emSize", font, Edit(f, R"("emSize": 64)", R"("emSize": 0)"),
       "emSize: expects a size above 0, got 0"},
      {"no distance range", font, Edit(f, R"("distanceRange": 8,)", ""),
       "distanceRange: missing; expects a number"},
      {"no glyphs", font, Edit(f, R"("glyphs": {)", R"("glyphz": {)"),
       "glyphs: missing; expects an object of glyphs by code"},
      {"kerning entry of two", font, Edit(f, "[65, 86, -2.1]", "[65, 86]"),
       "kerning[0]: expects [left code, right code, amount], got [65,86]"},
      {"kerning code negative", font, Edit(f, "[8364, 65, 0.5]", "[-3, 65, 0.5]"),
       "kerning[1]: expects [left code, right code, amount], got [-3,65,0.5]"},
  };
  for (const BadContent& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case overwrites the same file, so the expected messages can share one prefix.
    folder.Write("content/ui/atlas.json", c.json);
    // A new Assets for each case, so nothing kept from the previous one can answer for the
    // rewritten file.
    Assets fresh(folder.Path("content"), "");
    RegisterUiAssetKinds(fresh);
    // Starts empty each time, so a message left from the case before cannot satisfy this one.
    std::string error;
    EXPECT_EQ(fresh.Load("ui/atlas.json", c.kind, error), nullptr);
    const std::string expected = "ui/atlas.json: " + c.error;
    // Where only the start is known, the message is cut to the expected length first. A shorter
    // message stays as it is and fails the comparison.
    EXPECT_EQ(c.startsOnly ? error.substr(0, expected.size()) : error, expected);
  }
}

}  // namespace
}  // namespace tovel
