// Images and texts find their sprite and font: sprite swaps, the default atlas and font through
// the runtime's Assets, and one content error for each thing that is missing.

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/assets/Assets.h"
#include "platform/ui/UiFixture.h"
#include "support/TempFolder.h"

namespace tovel::testing {
namespace {

using ::testing::HasSubstr;

// Covers how an Image finds its sprite by name and how Image and Text fall back to the default
// atlas and font through the Assets in the runtime's services. SmallAtlas and SmallFont build the
// assets in code, to be set directly or returned by the loaders that UseContent registers.
// Failures are read from the log, where a missing thing must leave exactly one content error
// however many frames follow.
std::shared_ptr<SpriteAtlas> SmallAtlas() {
  UiTexture page;
  page.size = {64, 64};
  std::vector<Sprite> sprites(2);
  sprites[0].name = "lock";
  sprites[0].rect = {0, 0, 16, 16};
  sprites[1].name = "star";
  sprites[1].rect = {16, 0, 32, 16};
  return SpriteAtlas::Make(std::move(sprites), page);
}

// One glyph and an empty page are enough, since the tests check only whether a font arrives and
// under which path. The metrics are em size 64, ascender 50, descender -14 and line height 70.
std::shared_ptr<FontAtlas> SmallFont() {
  Glyph a;
  a.code = 'A';
  a.advance = 10;
  return FontAtlas::Make({64, 50, -14, 70}, {a}, {}, UiTexture{});
}

class UiImageTextTest : public UiTest {
 protected:
  // Each call makes another canvas named "Menu", so the object's path in an error reads "Menu/"
  // and the name.
  Image& MakeImage(const std::string& name) {
    return MakeBox(name, MakeCanvas("Menu"), {0, 0}, {50, 50}).GetObject().AddComponent<Image>();
  }
  // Content with the default atlas and font, made by loaders that count their loads. A default
  // path can be left without its file.
  void UseContent(bool withAtlas, bool withFont) {
    // The file only has to exist: the loaders below ignore their arguments and return assets built
    // in code.
    if (withAtlas) folder.Write(std::string("content/") + SpriteAtlas::kDefaultPath, "{}");
    if (withFont) folder.Write(std::string("content/") + FontAtlas::kDefaultPath, "{}");
    // No built-content folder: the defaults exist only where this test puts them.
    assets = std::make_unique<Assets>(folder.Path("content"), "");
    assets->RegisterKind(SpriteAtlas::kAssetType, [this](const std::string&, std::string&) {
      ++atlasLoads;
      return std::shared_ptr<Asset>(SmallAtlas());
    });
    assets->RegisterKind(FontAtlas::kAssetType, [](const std::string&, std::string&) {
      return std::shared_ptr<Asset>(SmallFont());
    });
    // The services get a plain pointer while the fixture keeps ownership, so it must be cleared
    // before `assets` goes away.
    runtime().Services().assets = assets.get();
  }
  void TearDown() override {
    // Cleared while the runtime is still there, before the base class takes it down.
    runtime().Services().assets = nullptr;
    UiTest::TearDown();
  }

  TempFolder folder;
  std::unique_ptr<Assets> assets;
  int atlasLoads = 0;
};

TEST_F(UiImageTextTest, SetSpriteSwapsTheSpriteAndAMissingOneDrawsFlat) {
  Image& image = MakeImage("Icon");
  image.SetAtlas(SmallAtlas());
  image.SetSprite("lock");
  ASSERT_NE(image.GetSprite(), nullptr);
  EXPECT_EQ(image.GetSprite()->name, "lock");
  Step();
  image.SetSprite("star");
  ASSERT_NE(image.GetSprite(), nullptr);
  EXPECT_EQ(image.GetSprite()->name, "star");
  EXPECT_EQ(image.SpriteName(), "star");
  image.SetSprite("");
  EXPECT_EQ(image.GetSprite(), nullptr) << "no sprite: a flat colour";
  EXPECT_EQ(ContentErrorLines(), 0);

  image.SetSprite("padlock");
  EXPECT_EQ(image.GetSprite(), nullptr);
  // The name that was asked for is kept even though no sprite was found, so a non-empty name does
  // not imply a sprite.
  EXPECT_EQ(image.SpriteName(), "padlock");
  EXPECT_EQ(ContentErrorLines(), 1);
  EXPECT_TRUE(LogContains(R"(Menu/Icon: Image._sprite: no sprite "padlock" in the atlas)"))
      << (LogLines().empty() ? "" : LogLines().back());
  Step(3);
  EXPECT_EQ(ContentErrorLines(), 1) << "reported when set, not every frame";
}

TEST_F(UiImageTextTest, TheDefaultAtlasAndFontComeThroughTheRuntimesAssets) {
  UseContent(true, true);
  Image& first = MakeImage("First");
  Image& second = MakeImage("Second");
  Image& flat = MakeImage("Flat");
  Text& text =
      MakeBox("Title", MakeCanvas("Top"), {0, 0}, {50, 50}).GetObject().AddComponent<Text>();
  first.SetSprite("star");
  Step();
  // Set after the Step, while First got its name before it, so both moments of lookup must end at
  // the same atlas with a single load.
  second.SetSprite("lock");
  ASSERT_NE(first.Atlas(), nullptr);
  EXPECT_EQ(first.Atlas()->GetPath(), SpriteAtlas::kDefaultPath);
  EXPECT_EQ(first.Atlas(), second.Atlas()) << "one shared atlas";
  EXPECT_EQ(atlasLoads, 1);
  ASSERT_NE(second.GetSprite(), nullptr);
  EXPECT_EQ(second.GetSprite()->name, "lock");
  // Flat was never given a sprite name, so it stays without a sprite even though a default atlas
  // can be loaded.
  EXPECT_EQ(flat.GetSprite(), nullptr);
  ASSERT_NE(text.Font(), nullptr);
  EXPECT_EQ(text.Font()->GetPath(), FontAtlas::kDefaultPath);
  EXPECT_EQ(ContentErrorLines(), 0) << (LogLines().empty() ? "" : LogLines().back());
}

TEST_F(UiImageTextTest, ADefaultThatDoesNotLoadIsOneContentErrorNamingTheField) {
  struct Case {
    const char* name;
    bool withContent;  // an Assets whose folder lacks the default files, or none at all
    bool text;
    const char* expected;
  };
  const Case cases[] = {
      {"atlas file missing", true, false,
       "Menu/Item: Image._atlas: ui/sprites.json: no such asset in"},
      {"font file missing", true, true,
       "Menu/Item: Text._font: ui/fonts/DejaVuSans.json: no such asset in"},
      {"no content in this run", false, false,
       "Menu/Item: Image._atlas: ui/sprites.json: this run loads no content"},
  };
  for (const Case& c : cases) {
    // Each case needs its own runtime and an empty log, because the error count and the text
    // search go through all logged lines.
    RestartUi();
    ClearLog();
    // Both flags are false, so an Assets exists but neither default file is written; the last case
    // skips this and runs with no Assets.
    if (c.withContent) UseContent(false, false);
    Object& item = MakeBox("Item", MakeCanvas("Menu"), {0, 0}, {50, 50}).GetObject();
    if (c.text) {
      item.AddComponent<Text>().SetText("Play");
    } else {
      item.AddComponent<Image>().SetSprite("star");
    }
    // Three frames, so an error repeated each frame would raise the count above 1.
    Step(3);
    EXPECT_EQ(ContentErrorLines(), 1) << c.name;
    EXPECT_TRUE(LogContains(c.expected)) << c.name << "\n"
                                         << (LogLines().empty() ? "" : LogLines().back());
    if (c.text) {
      EXPECT_EQ(item.GetComponent<Text>()->Font(), nullptr) << c.name;
    } else {
      EXPECT_EQ(item.GetComponent<Image>()->GetSprite(), nullptr) << c.name;
    }
    // The next turn's UseContent destroys this Assets, so the services must not keep pointing at
    // it.
    runtime().Services().assets = nullptr;
  }
}

// No Assets is set here, which costs an image with a sprite name a content error in the table
// above; zero errors show that an image without a name never asks for the default atlas.
TEST_F(UiImageTextTest, AFlatImageNeedsNoAtlas) {
  Image& image = MakeImage("Backdrop");
  image.SetColor({0, 0, 0, 0.5f});
  Step(2);
  EXPECT_EQ(image.GetSprite(), nullptr);
  EXPECT_EQ(image.Atlas(), nullptr);
  EXPECT_EQ(ContentErrorLines(), 0);
}

}  // namespace
}  // namespace tovel::testing
