// The UI gallery as the program shows it: driven by its script headless, and its screenshot
// checked against where the gallery's own layout and the fonts' metrics put things: glyph edges
// at three sizes, nine-slice corners that keep their size on buttons of different sizes, and a
// canvas of a higher sort order drawn over another.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/app/EngineTypes.h"
#include "platform/assets/Assets.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/scene/SceneBuilder.h"
#include "platform/scene/SceneFile.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiRect.h"
#include "support/Harness.h"
#include "support/Picture.h"
#include "support/Program.h"
#include "support/TempFolder.h"

namespace tovel::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;

TEST(UiGallery, ItsButtonsAndStripWorkThroughTheScript) {
  const ProgramResult r =
      RunTovel("run --scene UiGallery --script " + std::string(TOVEL_SOURCE_DIR) +
                   "/tests/app/scripts/ui-gallery.script",
               "content");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, Not(HasSubstr("content error")));
}

int Distance(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// A box in screen pixels, bottom-left origin, as the UI lays things out.
struct Box {
  float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
  void Add(float x, float y) {
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
  }
  bool Empty() const { return maxX < minX; }
};

// The gallery built in this process from the same files, to read where its layout puts things,
// and the program's screenshot of it.
class UiGalleryShot : public RuntimeTest {
 protected:
  void SetUp() override {
    RegisterEngineTypes(registry());
    RegisterEngineAssetKinds(assets);
    runtime().Services().assets = &assets;
    ui = std::make_unique<UiLayout>(runtime());
    input().Push(InputEvent::ScreenSize(kWidth, kHeight));
    SceneSpec spec;
    std::string error;
    std::vector<Object*> roots;
    ASSERT_TRUE(
        SceneFile::ReadScene(assets.Root(), "scenes/UiGallery.json", registry(), spec, error) &&
        SceneBuilder::Build(spec, world(), registry(), &assets, roots, error))
        << error;
    Step(2);  // Start loads the default fonts
    ui->LayOut();
    ASSERT_EQ(runtime().FirstContentError(), "");

    const std::string path = folder.Path("gallery.png");
    const ProgramResult r = RunTovel(
        "run --scene UiGallery --frames 3 --size 1080x1920 --screenshot " + path, "content");
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_TRUE(ReadPng(path, shot)) << path;
    ASSERT_EQ(shot.width, kWidth);
    ASSERT_EQ(shot.height, kHeight);
  }

  Object& At(const std::string& path) {
    Object* root = world().Find(path.substr(0, path.find('/')));
    Transform* t = root ? root->GetTransform().FindPath(path.substr(path.find('/') + 1)) : nullptr;
    EXPECT_NE(t, nullptr) << path;
    return t->GetObject();
  }
  // The laid rectangle of the object at `path` in pixels (the gallery's canvas is at scale 1 on
  // a 1080 x 1920 screen, so canvas units are pixels).
  Box RectOf(const std::string& path) {
    const CanvasRect& laid = At(path).GetComponent<UiRect>()->Laid();
    Box box;
    box.Add(laid.min.x, laid.min.y);
    box.Add(laid.Max().x, laid.Max().y);
    return box;
  }
  // The screenshot's pixel at x, y from the bottom-left.
  Rgb Pixel(int x, int y) const { return shot.At(x, kHeight - 1 - y); }

  // Where the fonts' metrics put a text's ink: each glyph's quad without the distance field's
  // padding, from the layout the drawing uses.
  Box InkByMetrics(const std::string& path) {
    Object& object = At(path);
    const Text& text = *object.GetComponent<Text>();
    const CanvasRect& rect = object.GetComponent<UiRect>()->Laid();
    const FontAtlas& font = *text.Font();
    const TextLayout layout =
        LayOutText(text.GetText(), font,
                   {text.FontSize(), text.Alignment(), text.Wrap(), text.LineSpacing()}, rect.size);
    const float pad = font.Page().distanceRange * text.FontSize() / font.EmSize();
    Box ink;
    for (const GlyphQuad& g : layout.quads) {
      ink.Add(rect.min.x + g.min.x + pad, rect.min.y + g.min.y + pad);
      ink.Add(rect.min.x + g.max.x - pad, rect.min.y + g.max.y - pad);
    }
    return ink;
  }
  // The pixels inside `area` at least half way from `background` to `ink`.
  Box InkInShot(const Box& area, Rgb background, Rgb ink) const {
    const int threshold = Distance(background, ink) / 2;
    Box found;
    for (int y = static_cast<int>(area.minY); y < static_cast<int>(area.maxY); ++y) {
      for (int x = static_cast<int>(area.minX); x < static_cast<int>(area.maxX); ++x) {
        if (Distance(Pixel(x, y), background) >= threshold) found.Add(x + 0.5f, y + 0.5f);
      }
    }
    return found;
  }

  // How far in from the left edge a button's rounded corner starts showing its colour, on a
  // row near its top: the corner's radius, which slicing keeps whatever the button's size.
  float CornerInset(const Box& rect, Rgb background) const {
    const int y = static_cast<int>(rect.maxY) - 3;
    for (int x = static_cast<int>(rect.minX); x < static_cast<int>(rect.maxX); ++x) {
      if (Distance(Pixel(x, y), background) > 60) return static_cast<float>(x) - rect.minX;
    }
    return -1.0f;
  }

  void TearDown() override {
    ui.reset();  // before the runtime it is plugged into
    RuntimeTest::TearDown();
  }

  Assets assets{std::string(TOVEL_SOURCE_DIR) + "/content"};
  std::unique_ptr<UiLayout> ui;
  TempFolder folder;
  Picture shot;
};

TEST_F(UiGalleryShot, TextsAreWhereTheirGlyphMetricsPutThemAtEverySize) {
  const Rgb ink{0x33, 0x41, 0x5c};
  for (const char* path :
       {"Gallery/Texts/Text24", "Gallery/Texts/Text48", "Gallery/Texts/Text96"}) {
    SCOPED_TRACE(path);
    const Box expected = InkByMetrics(path);
    ASSERT_FALSE(expected.Empty());
    // The text's panel: half-transparent white over the background, read off the shot's corner.
    const Box rect = RectOf(path);
    const Rgb panel = Pixel(static_cast<int>(rect.minX) + 2, static_cast<int>(rect.minY) + 2);
    const Box found = InkInShot(rect, panel, ink);
    ASSERT_FALSE(found.Empty());
    // Pixel centres against outline edges: half a pixel of the difference is the sampling.
    EXPECT_NEAR(found.minX, expected.minX, 2.5f);
    EXPECT_NEAR(found.maxX, expected.maxX, 2.5f);
    EXPECT_NEAR(found.minY, expected.minY, 2.5f);
    EXPECT_NEAR(found.maxY, expected.maxY, 2.5f);
  }
}

TEST_F(UiGalleryShot, SlicedCornersKeepTheirSizeAndAHigherCanvasIsOnTop) {
  const Rgb background{0xe8, 0xed, 0xf5};
  // Two buttons of the same sprite, 300 x 120 and 180 x 110: stretched corners would differ.
  const Box wide = RectOf("Gallery/Buttons/ShowPanel");
  const Box narrow = RectOf("Gallery/Buttons/FadeRow/Fade0");
  ASSERT_NEAR(wide.maxX - wide.minX, 300.0f, 0.01f);
  ASSERT_NEAR(narrow.maxX - narrow.minX, 180.0f, 0.01f);
  const float wideInset = CornerInset(wide, background);
  const float narrowInset = CornerInset(narrow, background);
  EXPECT_GT(wideInset, 2.0f) << "a rounded corner";
  EXPECT_NEAR(wideInset, narrowInset, 1.0f);

  // The badge of the canvas at sort order 10 lies over the home icon of the canvas at 0: where
  // they overlap no pixel has the icon's own colour, as it would if the icon were on top.
  const Box icon = RectOf("Gallery/Icons/home");
  const Box badge = RectOf("Overlay/Badge");
  // Only the badge's opaque part counts: inside its nine-slice borders, clear of the rounded
  // corners and the soft shadow round its edge.
  const glm::vec4 border = At("Overlay/Badge").GetComponent<Image>()->GetSprite()->border;
  Box overlap;
  overlap.Add(std::max(icon.minX, badge.minX + border.x),
              std::max(icon.minY, badge.minY + border.y));
  overlap.Add(std::min(icon.maxX, badge.maxX - border.z),
              std::min(icon.maxY, badge.maxY - border.w));
  ASSERT_GT(overlap.maxY - overlap.minY, 10.0f) << "the gallery's badge covers part of the icon";
  ASSERT_GT(overlap.maxX - overlap.minX, 10.0f) << "the gallery's badge covers part of the icon";
  const Rgb iconColour{0x33, 0x41, 0x5c};
  int iconPixels = 0;
  for (int y = static_cast<int>(overlap.minY); y < static_cast<int>(overlap.maxY); ++y) {
    for (int x = static_cast<int>(overlap.minX); x < static_cast<int>(overlap.maxX); ++x) {
      if (Distance(Pixel(x, y), iconColour) < 40) ++iconPixels;
    }
  }
  EXPECT_EQ(iconPixels, 0);
  // Below the badge the same icon does show its colour, so the count above could be nonzero.
  int shown = 0;
  for (int y = static_cast<int>(icon.minY); y < static_cast<int>(overlap.minY); ++y) {
    for (int x = static_cast<int>(icon.minX); x < static_cast<int>(icon.maxX); ++x) {
      if (Distance(Pixel(x, y), iconColour) < 40) ++shown;
    }
  }
  EXPECT_GT(shown, 20);
}

}  // namespace
}  // namespace tovel::testing
