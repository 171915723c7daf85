// The UI's atlases as the build made them (tools/CMakeLists.txt), loaded through Assets from the
// game's content folder the way the game loads them: the built content folder is found without
// being named.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/assets/Assets.h"
#include "platform/assets/JsonFile.h"
#include "platform/ui/FontAtlas.h"
#include "platform/ui/SpriteAtlas.h"
#include "platform/ui/UiTypes.h"

namespace tovel {
namespace {

// Checks the built sprite and font atlases against what the game looks up in them. The fixture
// points Assets at the source tree's content folder and registers the UI asset kinds, which must
// come before a test's first Load. One test holds the sprite atlas against the JSON list in that
// folder and then inspects the page's pixels; the other runs the same metric and glyph checks over
// two fonts. GoogleTest builds a new fixture for each test, so neither sees assets the other
// loaded.
class BuiltContentTest : public ::testing::Test {
 protected:
  BuiltContentTest() : assets(std::string(TOVEL_SOURCE_DIR) + "/content") {
    RegisterUiAssetKinds(assets);
  }
  Assets assets;
};

TEST_F(BuiltContentTest, TheSpriteAtlasHasEverySpriteOfTheListAtItsSizeAndBorder) {
  std::string error;
  auto atlas = assets.Load<SpriteAtlas>(SpriteAtlas::kDefaultPath, error);
  ASSERT_NE(atlas, nullptr) << error;
  nlohmann::json list;
  ASSERT_TRUE(
      ReadJsonFile(std::string(TOVEL_SOURCE_DIR) + "/content/ui/sprites.list.json", list, error))
      << error;
  ASSERT_TRUE(list["sprites"].is_array());
  // With the lookups below, equal counts also rule out extra sprites in the atlas, provided the
  // list repeats no name.
  EXPECT_EQ(atlas->Sprites().size(), list["sprites"].size());
  for (const nlohmann::json& entry : list["sprites"]) {
    const std::string name = entry["name"].get<std::string>();
    SCOPED_TRACE(name);
    const Sprite* sprite = atlas->Find(name);
    ASSERT_NE(sprite, nullptr);
    // The rectangle is x, y, width, height, so z and w are what the listed size is compared with.
    EXPECT_EQ(sprite->rect.z, entry["size"][0].get<int>());
    EXPECT_EQ(sprite->rect.w, entry["size"][1].get<int>());
    // An entry without a border must have four zeros in the atlas.
    const std::vector<int> border = entry.value("border", std::vector<int>{0, 0, 0, 0});
    EXPECT_EQ(sprite->border, glm::vec4(border[0], border[1], border[2], border[3]));
  }
  // Sprites the widgets name.
  for (const char* name : {"panel", "button", "white", "circle", "crystal", "star"})
    EXPECT_NE(atlas->Find(name), nullptr) << name;
  EXPECT_TRUE(atlas->Find("panel")->Sliced());

  // Opaque where the plain white square is, and premultiplied: no texel brighter than its alpha.
  const UiTexture& page = atlas->Page();
  const Sprite* white = atlas->Find("white");
  const std::vector<std::uint8_t>& pixels = *page.pixels;
  // Byte offset of the square's middle texel, at four bytes a texel. A 4 x 4 square at (10, 20) on
  // a page 64 wide would give (22 * 64 + 12) * 4 = 5680.
  const std::size_t centre = (std::size_t(white->rect.y + white->rect.w / 2) * page.size.x +
                              white->rect.x + white->rect.z / 2) *
                             4;
  EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin() + centre, pixels.begin() + centre + 4),
            (std::vector<std::uint8_t>{255, 255, 255, 255}));
  std::size_t brighter = 0;
  // Each colour channel above its texel's alpha adds one, so a bad page gives one failure with a
  // total.
  for (std::size_t i = 0; i < pixels.size(); i += 4)
    for (std::size_t c = 0; c < 3; ++c) brighter += pixels[i + c] > pixels[i + 3];
  EXPECT_EQ(brighter, 0u);
}

TEST_F(BuiltContentTest, BothFontsHaveEveryCharacterTheGameWrites) {
  std::vector<char32_t> codes;
  for (char32_t c = 0x20; c <= 0x7e; ++c) codes.push_back(c);
  // The gap from 0x7f to 0x9f is control characters.
  for (char32_t c = 0xa0; c <= 0xff; ++c) codes.push_back(c);
  for (char32_t c : {U'\u2019', U'\u2018', U'\u201c', U'\u201d', U'\u2013', U'\u2014', U'\u2026',
                     U'\u20ac', U'\u00d7'})
    codes.push_back(c);
  for (const char* path : {FontAtlas::kDefaultPath, "ui/fonts/DejaVuSans-Bold.json"}) {
    SCOPED_TRACE(path);
    std::string error;
    auto font = assets.Load<FontAtlas>(path, error);
    ASSERT_NE(font, nullptr) << error;
    EXPECT_EQ(font->EmSize(), 144.0f);
    EXPECT_EQ(font->Page().distanceRange, 8.0f);
    EXPECT_GT(font->Ascender(), 0.0f);
    EXPECT_LT(font->Descender(), 0.0f);
    // The descender is negative, so subtracting it adds its depth; the line height may fall short
    // of the sum by less than one unit.
    EXPECT_GT(font->LineHeight(), font->Ascender() - font->Descender() - 1.0f);
    for (char32_t code : codes) {
      const Glyph* glyph = font->Find(code);
      ASSERT_NE(glyph, nullptr);
      // Catches a lookup that answers with another character's glyph, which the null check would
      // let through.
      EXPECT_EQ(glyph->code, code) << std::uint32_t(code);
      EXPECT_GT(glyph->advance, 0.0f) << std::uint32_t(code);
    }
    // DejaVu's kerning table reaches FreeType: "AV" closes up.
    EXPECT_LT(font->Kerning(U'A', U'V'), 0.0f);
  }
}

}  // namespace
}  // namespace tovel
