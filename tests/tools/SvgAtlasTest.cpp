// tovel-svgatlas run on small lists of SVGs made here: the packed page and its JSON, and the
// one-line message for each kind of bad list.

#include <stb/stb_image.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/assets/Assets.h"
#include "platform/ui/SpriteAtlas.h"
#include "platform/ui/UiTypes.h"
#include "support/Program.h"
#include "support/TempFolder.h"

namespace tovel {
namespace {

using testing::ProgramResult;
using testing::RunShell;
using testing::TempFolder;

// A rectangle filling its whole picture in one colour; with a white top row so an edge differs.
std::string Box(int width, int height, const char* colour) {
  // The white strip is drawn after the fill and so covers it, giving a top row one pixel high.
  // Width and height also set the picture's natural size, which a sprite gets when its list entry
  // has neither a size nor a scale.
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
         "\" height=\"" + std::to_string(height) + "\"><rect width=\"" + std::to_string(width) +
         "\" height=\"" + std::to_string(height) + "\" fill=\"" + colour + "\"/><rect width=\"" +
         std::to_string(width) + "\" height=\"1\" fill=\"#ffffff\"/></svg>";
}

// GoogleTest builds a fresh fixture for each test, so each starts with its own folder holding the
// three SVGs and no output. A test passes list text to Run, then looks at the exit status, the
// printed text or the files under out/.
class SvgAtlasTest : public ::testing::Test {
 protected:
  SvgAtlasTest() {
    folder.Write("art/red.svg", Box(10, 6, "#ff0000"));
    folder.Write("art/blue.svg", Box(4, 4, "#0000ff"));
    folder.Write("art/green.svg", Box(7, 9, "#00ff00"));
  }
  // The leak check would report what GLib keeps until exit.
  ProgramResult Run(const std::string& list) {
    // The list sits beside the art folder, so its "art/..." paths are relative to the list itself.
    // Each call overwrites the previous list, which lets one test run many.
    folder.Write("list.json", list);
    return RunShell("ASAN_OPTIONS=detect_leaks=0 " + std::string(TOVEL_SVGATLAS) + " " +
                    folder.Path("list.json") + " " + folder.Path("out/ui/sprites.json"));
  }
  // As a member it is built before the constructor body writes into it, and it is removed with the
  // fixture when the test ends.
  TempFolder folder;
};

// The bad-list test makes its cases by replacing exact pieces of this text, so a change in spacing
// or values here must be matched there.
const char* kList = R"({
  "pageSize": [32, 32], "padding": 2,
  "sprites": [
    { "name": "red", "svg": "art/red.svg", "size": [10, 6], "border": [3, 1, 2, 2] },
    { "name": "blue", "svg": "art/blue.svg", "scale": 2 },
    { "name": "green", "svg": "art/green.svg" },
    { "name": "wide", "svg": "art/red.svg", "size": [20, 3] }
  ]
})";

TEST_F(SvgAtlasTest, PacksEverySpriteApartWithItsBorderAndEdgesExtruded) {
  const ProgramResult run = Run(kList);
  ASSERT_EQ(run.status, 0) << run.out;

  // The root is out/, so the asset name "ui/sprites.json" reaches the file that Run asked for.
  Assets assets(folder.Path("out"), "");
  RegisterUiAssetKinds(assets);
  std::string error;
  auto atlas = assets.Load<SpriteAtlas>("ui/sprites.json", error);
  ASSERT_NE(atlas, nullptr) << error;
  EXPECT_EQ(atlas->Page().size, glm::ivec2(32, 32));
  ASSERT_EQ(atlas->Sprites().size(), 4u);
  struct Expected {
    const char* name;
    glm::ivec2 size;
    glm::vec4 border;
  };
  // Red has its size given; blue is 4 x 4 at scale 2, so 8 x 8; green keeps its natural 7 x 9;
  // wide stretches red's 10 x 6 drawing to 20 x 3. A sprite without a border entry reads back as
  // zeros.
  const std::vector<Expected> expected = {{"red", {10, 6}, {3, 1, 2, 2}},
                                          {"blue", {8, 8}, {0, 0, 0, 0}},
                                          {"green", {7, 9}, {0, 0, 0, 0}},
                                          {"wide", {20, 3}, {0, 0, 0, 0}}};
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    const Sprite* sprite = atlas->Find(e.name);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(glm::ivec2(sprite->rect.z, sprite->rect.w), e.size);
    EXPECT_EQ(sprite->border, e.border);
    // The padding around the sprite is on the page too.
    EXPECT_GE(sprite->rect.x, 2);
    EXPECT_GE(sprite->rect.y, 2);
    // With 2 pixels of padding on a 32 pixel page, the 20 wide sprite may start at x = 10 at the
    // latest: 10 + 20 + 2 = 32.
    EXPECT_LE(sprite->rect.x + sprite->rect.z + 2, 32);
    EXPECT_LE(sprite->rect.y + sprite->rect.w + 2, 32);
  }
  // No two sprites' padded rectangles overlap.
  const std::vector<Sprite>& sprites = atlas->Sprites();
  for (std::size_t i = 0; i < sprites.size(); ++i) {
    for (std::size_t j = i + 1; j < sprites.size(); ++j) {
      const glm::ivec4 a = sprites[i].rect, b = sprites[j].rect;
      // The 4 is both sprites' padding, 2 + 2. A sprite at x = 2 and 10 wide needs its right-hand
      // neighbour at x = 16 or beyond, unless the two are apart vertically.
      const bool apart = a.x + a.z + 4 <= b.x || b.x + b.z + 4 <= a.x || a.y + a.w + 4 <= b.y ||
                         b.y + b.w + 4 <= a.y;
      EXPECT_TRUE(apart) << sprites[i].name << " and " << sprites[j].name;
    }
  }

  // Straight alpha on disk; each sprite's padding repeats its edge: white above, the fill below
  // and beside.
  int w = 0, h = 0, n = 0;
  // The final 4 asks for RGBA whatever the file stores, which the four-byte step in the lambda
  // below relies on.
  stbi_uc* png = stbi_load(folder.Path("out/ui/sprites.png").c_str(), &w, &h, &n, 4);
  ASSERT_NE(png, nullptr);
  auto pixel = [&](int x, int y) {
    const stbi_uc* p = png + (std::size_t(y) * w + x) * 4;
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  const glm::ivec4 red = atlas->Find("red")->rect;
  const std::vector<int> white = {255, 255, 255, 255}, fill = {255, 0, 0, 255};
  // Red is drawn at its natural size, so its white strip is exactly one pixel row and row 3 is
  // plain fill.
  EXPECT_EQ(pixel(red.x + 4, red.y + 3), fill);
  EXPECT_EQ(pixel(red.x + 4, red.y), white);
  EXPECT_EQ(pixel(red.x + 4, red.y - 1), white);
  EXPECT_EQ(pixel(red.x + 4, red.y - 2), white);
  EXPECT_EQ(pixel(red.x - 2, red.y + 3), fill);
  // The rectangle's last column is x + z - 1, so x + z + 1 is the outer of the two padding
  // columns; the same holds for the rows.
  EXPECT_EQ(pixel(red.x + red.z + 1, red.y + red.w + 1), fill);
  EXPECT_EQ(pixel(red.x - 2, red.y - 2), white);  // the corner takes the corner pixel
  stbi_image_free(png);
}

TEST_F(SvgAtlasTest, ABadListIsOneLineNamingTheListAndTheSprite) {
  const std::string list = folder.Path("list.json");
  // Takes its text by value, so kList stays intact, and changes the first match only. The piece
  // must be present: otherwise find gives npos and replace throws.
  auto edit = [](std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    const char* what;
    std::string list;
    std::string message;
  };
  // Each case breaks one thing in a list that otherwise packs. The borders fail by sums: 6 + 5 =
  // 11 exceeds the width of 10, and 4 + 3 = 7 the height of 6. On the 24 x 16 page the padded
  // sprites need 595 pixels of 384; the 40 wide sprite needs 44 of 32 columns.
  const std::vector<Case> cases = {
      {"missing SVG", edit(kList, "art/blue.svg", "art/gone.svg"),
       list + ": sprite \"blue\": missing SVG art/gone.svg"},
      {"bad size", edit(kList, "[10, 6]", "[10, 0]"),
       list + ": sprite \"red\": bad size [10,0]: expects [width, height] in pixels, 1 to 4096"},
      {"size past any page", edit(kList, "[10, 6]", "[10, 100000]"),
       list + ": sprite \"red\": bad size [10,100000]: expects [width, height] in pixels, 1 to "
              "4096"},
      {"bad scale", edit(kList, "\"scale\": 2", "\"scale\": -1"),
       list + ": sprite \"blue\": bad scale -1: expects a number above 0"},
      {"border wider than the sprite", edit(kList, "[3, 1, 2, 2]", "[6, 1, 5, 2]"),
       list + ": sprite \"red\": border [6,1,5,2] is larger than the 10 x 6 sprite"},
      {"border taller than the sprite", edit(kList, "[3, 1, 2, 2]", "[0, 4, 0, 3]"),
       list + ": sprite \"red\": border [0,4,0,3] is larger than the 10 x 6 sprite"},
      {"page too small", edit(kList, "[32, 32]", "[24, 16]"),
       list + ": sprite \"red\": the 24 x 16 page is too small for the sprites"},
      {"a sprite too wide for the page", edit(kList, "[20, 3]", "[40, 3]"),
       list + ": sprite \"wide\": the 32 x 32 page is too small for the sprites"},
      {"a name twice", edit(kList, "\"name\": \"blue\"", "\"name\": \"red\""),
       list + ": sprite \"red\": a second sprite of this name"},
      {"not JSON", "{\"pageSize\": ", list + ": not a JSON object"},
      {"no page size", edit(kList, "\"pageSize\": [32, 32], ", ""),
       list + ": pageSize: expects [width, height] of 1 to 4096 pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramResult run = Run(c.list);
    EXPECT_EQ(run.status, 1);
    // Comparing the whole output, both streams joined, also fails on extra lines before or after
    // the message.
    EXPECT_EQ(run.out, c.message + "\n");
  }
}

}  // namespace
}  // namespace tovel
