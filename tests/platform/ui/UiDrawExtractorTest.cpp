// The UI's part of the draw list: which quads are drawn and in what order, their corners, uvs,
// colours and slots, nine-slicing, texts through the layout cache, and batching by texture.

#include "platform/ui/UiDrawExtractor.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/math/Math.h"
#include "platform/ui/ScrollStrip.h"
#include "platform/ui/UiDrawFixture.h"
#include "platform/ui/UiFixture.h"

namespace tovel::testing {
namespace {

// A quad of the list: its corners (bottom-left, bottom-right, top-right, top-left) and the
// first corner's other values.
struct DrawnQuad {
  Vec2 corners[4];
  glm::vec2 uvBottomLeft, uvTopRight;
  glm::vec4 colour;
  float slot = 0;
  float sharpness = 0;
  Vec2 Min() const { return corners[0]; }
  Vec2 Max() const { return corners[2]; }
};

void ExpectNear(Vec2 actual, Vec2 expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

class UiDrawTest : public UiTest {
 protected:
  UiDrawTest() { SetScreen(400, 300); }

  std::vector<DrawnQuad> Extract() {
    ui->LayOut();
    list.screenSize = {400, 300};
    extractor.Extract(list);
    std::vector<DrawnQuad> quads;
    EXPECT_EQ(list.uiIndices.size(), list.uiVertices.size() / 4 * 6);
    for (std::size_t q = 0; q * 4 < list.uiVertices.size(); ++q) {
      const UiVertex* v = &list.uiVertices[q * 4];
      DrawnQuad quad;
      for (int i = 0; i < 4; ++i) quad.corners[i] = v[i].position;
      quad.uvBottomLeft = v[0].uv;
      quad.uvTopRight = v[2].uv;
      quad.colour = v[0].colour;
      quad.slot = v[0].slot;
      quad.sharpness = v[0].sharpness;
      // Two triangles over the quad's own corners.
      const auto base = static_cast<std::uint32_t>(q * 4);
      const std::vector<std::uint32_t> indices(
          list.uiIndices.begin() + static_cast<long>(q * 6),
          list.uiIndices.begin() + static_cast<long>(q * 6 + 6));
      EXPECT_EQ(indices,
                (std::vector<std::uint32_t>{base, base + 1, base + 2, base, base + 2, base + 3}));
      quads.push_back(quad);
    }
    return quads;
  }

  Image& AddImage(UiRect& rect, Color colour = {1, 1, 1, 1}) {
    Image& image = rect.GetObject().AddComponent<Image>();
    image.SetColor(colour);
    return image;
  }
  Text& AddText(UiRect& rect, std::string string, float size = 20.0f) {
    Text& text = rect.GetObject().AddComponent<Text>();
    UiTestAccess::SetFont(text, font);
    text.SetText(std::move(string));
    text.SetFontSize(size);
    return text;
  }

  std::shared_ptr<FontAtlas> font = MakeTestFont();
  std::shared_ptr<SpriteAtlas> atlas = MakeTestAtlas();
  UiDrawExtractor extractor;
  DrawList list;
};

TEST_F(UiDrawTest, CanvasesInSortOrderObjectsInHierarchyOrderHiddenOnesSkipped) {
  // Each image's red channel names it (tenths); the expected order below.
  auto mark = [](int n) { return Color{n / 10.0f, 0, 0, 1}; };
  Canvas& top = MakeCanvas("Top", 1);
  Canvas& first = MakeCanvas("First", 0);
  Canvas& hidden = MakeCanvas("Hidden", -1);
  Canvas& second = MakeCanvas("Second", 0);
  UiRect& parent = MakeBox("Parent", first, {0, 0}, {50, 50});
  AddImage(parent, mark(1));
  UiRect& child = MakeBox("Child", parent, {0, 0}, {10, 10});
  AddImage(child, mark(2));
  UiRect& sibling = MakeBox("Sibling", first, {0, 0}, {10, 10});
  AddImage(sibling, mark(3));
  AddImage(MakeBox("InSecond", second, {0, 0}, {10, 10}), mark(4));
  AddImage(MakeBox("OnTop", top, {0, 0}, {10, 10}), mark(5));
  // Not drawn: a disabled canvas, an inactive object and what is below it, a disabled image, a
  // transparent one.
  hidden.SetEnabled(false);
  AddImage(MakeBox("InHidden", hidden, {0, 0}, {10, 10}), mark(9));
  UiRect& inactive = MakeBox("Inactive", first, {0, 0}, {10, 10});
  AddImage(inactive, mark(9));
  AddImage(MakeBox("BelowInactive", inactive, {0, 0}, {10, 10}), mark(9));
  inactive.GetObject().SetActive(false);
  AddImage(MakeBox("Disabled", first, {0, 0}, {10, 10}), mark(9)).SetEnabled(false);
  AddImage(MakeBox("Transparent", first, {0, 0}, {10, 10}), Color{0.9f, 0, 0, 0});
  Image& tinted = AddImage(MakeBox("TintedAway", first, {0, 0}, {10, 10}), mark(9));
  tinted.SetTint({1, 1, 1, 0});

  std::vector<int> order;
  for (const DrawnQuad& q : Extract()) order.push_back(static_cast<int>(q.colour.r * 10 + 0.5f));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
}

// A scroll strip's content is clipped to its viewport (whole pixels, rounded outwards, inside
// an outer strip's), while the strip's own picture and what follows it are not clipped.
TEST_F(UiDrawTest, AStripsContentIsClippedToItsViewport) {
  Canvas& canvas = MakeCanvas("Canvas");
  canvas.GetObject().AddComponent<CanvasScaler>().SetReferenceResolution({800, 600});
  UiRect& strip = MakeBox("Strip", canvas, {20, 40}, {301, 100});
  AddImage(strip, {0.1f, 0, 0, 1});
  ScrollStrip& scroll = strip.GetObject().AddComponent<ScrollStrip>();
  UiRect& content = MakeBox("Content", strip, {-100, 0}, {1000, 100});
  scroll.SetContent(&content);
  AddImage(MakeBox("Page", content, {0, 0}, {900, 100}), {0.2f, 0, 0, 1});
  UiRect& inner = MakeBox("Inner", content, {200, 10}, {400, 50});
  inner.GetObject().AddComponent<ScrollStrip>();  // its own rectangle is its viewport
  AddImage(MakeBox("Deep", inner, {0, 0}, {800, 20}), {0.3f, 0, 0, 1});
  AddImage(MakeBox("After", canvas, {0, 0}, {10, 10}), {0.4f, 0, 0, 1});

  const std::vector<DrawnQuad> quads = Extract();
  ASSERT_EQ(quads.size(), 4u);
  // The strip sits at (10, 20) pixels and is 150.5 x 50: rounded out to 151 x 50.
  const glm::ivec4 viewport{10, 20, 151, 50};
  // The inner strip starts at 10 + (-100 + 200) / 2 = 60 and would reach 260: cut at 161.
  const glm::ivec4 innerView{60, 25, 101, 25};
  std::vector<std::optional<glm::ivec4>> clips;
  for (const UiBatch& batch : list.uiBatches) {
    for (std::uint32_t i = 0; i < batch.indexCount / 6; ++i) clips.push_back(batch.clip);
  }
  ASSERT_EQ(clips.size(), 4u);
  EXPECT_EQ(clips[0], std::nullopt) << "the strip's own picture";
  EXPECT_EQ(clips[1], viewport) << "its content";
  EXPECT_EQ(clips[2], innerView) << "a strip inside it";
  EXPECT_EQ(clips[3], std::nullopt) << "what comes after the strip";
  EXPECT_EQ(list.uiBatches.size(), 4u);
}

TEST_F(UiDrawTest, AFlatImageCoversItsRectangleInPixelsPremultiplied) {
  Canvas& canvas = MakeCanvas("Canvas");
  // 400 x 300 pixels against a reference of 800 x 600: half a pixel to a canvas unit.
  canvas.GetObject().AddComponent<CanvasScaler>().SetReferenceResolution({800, 600});
  Image& image = AddImage(MakeBox("Box", canvas, {10, 20}, {30, 40}), {1, 0.5f, 0, 0.5f});
  image.SetTint({1, 1, 1, 0.5f});
  const std::vector<DrawnQuad> quads = Extract();
  ASSERT_EQ(quads.size(), 1u);
  ExpectNear(quads[0].corners[0], {5, 10}, "bottom-left");
  ExpectNear(quads[0].corners[1], {20, 10}, "bottom-right");
  ExpectNear(quads[0].corners[2], {20, 30}, "top-right");
  ExpectNear(quads[0].corners[3], {5, 30}, "top-left");
  EXPECT_EQ(quads[0].colour, glm::vec4(0.25f, 0.125f, 0, 0.25f));
  EXPECT_EQ(quads[0].slot, -1.0f);
  EXPECT_TRUE(list.uiTextures.empty());
}

TEST_F(UiDrawTest, SimpleSpritesStretchOrFitCentredAndUnknownOnesAreFlat) {
  // "icon" is 16 x 8 in the top-left corner of the 64 x 64 page.
  struct Case {
    const char* name;
    const char* sprite;
    bool preserveAspect;
    Vec2 size;
    Vec2 min, max;
    bool textured;
  };
  const Case cases[] = {
      {"stretched", "icon", false, {100, 100}, {0, 0}, {100, 100}, true},
      {"fitted in a square: full width", "icon", true, {100, 100}, {0, 25}, {100, 75}, true},
      {"fitted in a wide box: full height", "icon", true, {100, 20}, {30, 0}, {70, 20}, true},
      {"a sprite the atlas lacks", "nothing", false, {100, 100}, {0, 0}, {100, 100}, false},
      {"no sprite", "", true, {100, 100}, {0, 0}, {100, 100}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas& canvas = MakeCanvas("Canvas");
    Image& image = AddImage(MakeBox("Box", canvas, {50, 50}, c.size));
    UiTestAccess::SetSprite(image, atlas, c.sprite, ImageType::Simple, c.preserveAspect);
    const std::vector<DrawnQuad> quads = Extract();
    ASSERT_EQ(quads.size(), 1u);
    ExpectNear(quads[0].Min(), Vec2(50, 50) + c.min, "min");
    ExpectNear(quads[0].Max(), Vec2(50, 50) + c.max, "max");
    if (c.textured) {
      EXPECT_EQ(quads[0].slot, 0.0f);
      // The page's v runs down from its top row: the quad's bottom is the sprite's last row.
      EXPECT_EQ(quads[0].uvBottomLeft, glm::vec2(0, 8 / 64.0f));
      EXPECT_EQ(quads[0].uvTopRight, glm::vec2(16 / 64.0f, 0));
      ASSERT_EQ(list.uiTextures.size(), 1u);
      EXPECT_EQ(list.uiTextures[0].key, atlas->Page().key);
    } else {
      EXPECT_EQ(quads[0].slot, -1.0f);
    }
    world().Destroy(canvas.GetObject());
    Step();
  }
}

TEST_F(UiDrawTest, SlicedPanelsKeepTheirBordersAndShrinkThemTogether) {
  // "panel": 32 x 32 at (16, 0) of the 64 x 64 page, borders left 2, bottom 4, right 6, top 8.
  struct Case {
    const char* name;
    Vec2 size;
    std::vector<float> xs, ys;  // the cells' edges; cells of no width or height are not drawn
  };
  const Case cases[] = {
      {"larger than the borders", {100, 60}, {0, 2, 94, 100}, {0, 4, 52, 60}},
      // 8 across is twice the 4 wide box and 12 up twice the 6: all borders at half size.
      {"smaller: half size, corners only", {4, 6}, {0, 1, 1, 4}, {0, 2, 2, 6}},
      // Too narrow only: the one factor (1/2) shrinks the heights too, keeping corners' shapes.
      {"narrower only: one factor for both", {4, 60}, {0, 1, 1, 4}, {0, 2, 56, 60}},
  };
  const float us[4] = {16 / 64.0f, 18 / 64.0f, 42 / 64.0f, 48 / 64.0f};
  const float vs[4] = {32 / 64.0f, 28 / 64.0f, 8 / 64.0f, 0};  // bottom to top
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas& canvas = MakeCanvas("Canvas");
    Image& image = AddImage(MakeBox("Panel", canvas, {0, 0}, c.size));
    UiTestAccess::SetSprite(image, atlas, "panel", ImageType::Sliced);
    const std::vector<DrawnQuad> quads = Extract();
    std::size_t q = 0;
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) {
        if (c.xs[col + 1] <= c.xs[col] || c.ys[row + 1] <= c.ys[row]) continue;
        SCOPED_TRACE(::testing::Message() << "cell " << row << ", " << col);
        ASSERT_LT(q, quads.size());
        ExpectNear(quads[q].Min(), {c.xs[col], c.ys[row]}, "min");
        ExpectNear(quads[q].Max(), {c.xs[col + 1], c.ys[row + 1]}, "max");
        EXPECT_NEAR(quads[q].uvBottomLeft.x, us[col], 1e-6f);
        EXPECT_NEAR(quads[q].uvBottomLeft.y, vs[row], 1e-6f);
        EXPECT_NEAR(quads[q].uvTopRight.x, us[col + 1], 1e-6f);
        EXPECT_NEAR(quads[q].uvTopRight.y, vs[row + 1], 1e-6f);
        ++q;
      }
    }
    EXPECT_EQ(q, quads.size());
    world().Destroy(canvas.GetObject());
    Step();
  }
}

TEST_F(UiDrawTest, ASlicedImageOfAnUnslicedSpriteStretchesIt) {
  Canvas& canvas = MakeCanvas("Canvas");
  Image& image = AddImage(MakeBox("Box", canvas, {0, 0}, {100, 100}));
  UiTestAccess::SetSprite(image, atlas, "icon", ImageType::Sliced);
  const std::vector<DrawnQuad> quads = Extract();
  ASSERT_EQ(quads.size(), 1u);
  ExpectNear(quads[0].Max(), {100, 100}, "max");
}

TEST_F(UiDrawTest, ScaledAndTurnedObjectsDrawAsTheirTransformsSay) {
  Canvas& canvas = MakeCanvas("Canvas");
  // Pivots at the centres: (60, 60) for the parent, the child 20 to its right.
  UiRect& parent = MakeRect("Parent", canvas, {0, 0}, {0, 0}, {.5f, .5f}, {60, 60}, {40, 20});
  AddImage(parent);
  UiRect& child = MakeRect("Child", parent, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {20, 0}, {10, 10});
  AddImage(child);
  ui->LayOut();
  parent.GetTransform().SetLocalScale({2, 1, 1});
  child.GetTransform().SetLocalEulerAngles({0, 0, 90});
  const std::vector<DrawnQuad> quads = Extract();
  ASSERT_EQ(quads.size(), 2u);
  // Twice as wide about its pivot.
  ExpectNear(quads[0].Min(), {20, 50}, "parent min");
  ExpectNear(quads[0].Max(), {100, 70}, "parent max");
  // The child's pivot moved with the parent's scale to (100, 60); turned a quarter turn
  // anticlockwise, its bottom-left corner is now at its bottom-right, and the parent's scale
  // stretches it along x.
  ExpectNear(quads[1].corners[0], {110, 55}, "child's first corner");
  ExpectNear(quads[1].corners[2], {90, 65}, "child's third corner");
}

TEST_F(UiDrawTest, TextsAreTheirLayoutsGlyphsInPixelsWithTheirSharpness) {
  Canvas& canvas = MakeCanvas("Canvas");
  canvas.GetObject().AddComponent<CanvasScaler>().SetReferenceResolution({800, 600});
  UiRect& rect = MakeBox("Label", canvas, {100, 100}, {100, 100});
  Text& text = AddText(rect, "AB");
  text.SetColor({0, 1, 0, 0.5f});
  const std::vector<DrawnQuad> quads = Extract();
  ASSERT_EQ(quads.size(), 2u);
  // The layout puts 'A' at (2, 80) to (18, 100) of the rectangle; canvas units are half pixels.
  ExpectNear(quads[0].Min(), Vec2(102, 180) * 0.5f, "A min");
  ExpectNear(quads[0].Max(), Vec2(118, 200) * 0.5f, "A max");
  ExpectNear(quads[1].Min(), Vec2(122, 180) * 0.5f, "B min");
  EXPECT_EQ(quads[0].colour, glm::vec4(0, 0.5f, 0, 0.5f));
  EXPECT_EQ(quads[0].slot, 0.0f);
  // A page texel of a font baked at 10 to the em, drawn at 20 canvas units, is 2 canvas units,
  // 1 pixel.
  EXPECT_FLOAT_EQ(quads[0].sharpness, 1.0f);
  ASSERT_EQ(list.uiTextures.size(), 1u);
  EXPECT_EQ(list.uiTextures[0].format, UiTexture::Format::DistanceField);

  rect.GetTransform().SetLocalScale({3, 3, 1});
  EXPECT_FLOAT_EQ(Extract()[0].sharpness, 3.0f);
}

TEST_F(UiDrawTest, TextLayoutsAreMadeAgainOnlyWhenSomethingChanged) {
  Canvas& canvas = MakeCanvas("Canvas");
  UiRect& rect = MakeBox("Label", canvas, {0, 0}, {100, 100});
  Text& text = AddText(rect, "AB");
  AddText(MakeBox("Other", canvas, {0, 0}, {100, 100}), "CD");
  struct Change {
    const char* name;
    void (*change)(Text&, UiRect&);
    int laidOut;
    std::size_t quads;
  };
  const Change steps[] = {
      {"first frame: both", [](Text&, UiRect&) {}, 2, 4},
      {"nothing changed", [](Text&, UiRect&) {}, 0, 4},
      {"the same string again", [](Text& t, UiRect&) { t.SetText("AB"); }, 0, 4},
      {"a new string", [](Text& t, UiRect&) { t.SetText("ABC"); }, 1, 5},
      {"a new size", [](Text& t, UiRect&) { t.SetFontSize(10); }, 1, 5},
      {"a narrower rectangle",
       [](Text& t, UiRect& r) {
         t.SetText("AB CD");
         r.SetSizeDelta({10, 100});
       },
       1, 6},
      {"a moved rectangle of the same size",
       [](Text&, UiRect& r) {
         r.SetAnchoredPosition({50, 0});
       },
       0, 6},
      {"another alignment",
       [](Text& t, UiRect&) { UiTestAccess::SetStyle(t, TextAlignment::LowerRight, true, 1); }, 1,
       6},
      {"hidden", [](Text& t, UiRect&) { t.SetEnabled(false); }, 0, 2},
      {"shown again: laid out anew", [](Text& t, UiRect&) { t.SetEnabled(true); }, 1, 6},
  };
  for (const Change& s : steps) {
    SCOPED_TRACE(s.name);
    s.change(text, rect);
    EXPECT_EQ(Extract().size(), s.quads);
    EXPECT_EQ(extractor.LastLaidOut(), s.laidOut);
  }
}

TEST_F(UiDrawTest, QuadsShareABatchWhileTheirTexturesFitItsSlots) {
  std::vector<std::shared_ptr<SpriteAtlas>> atlases;
  for (std::uint64_t key = 1; key <= 5; ++key) {
    atlases.push_back(MakeTestAtlas(MakePage(key, UiTexture::Format::Rgba8, {64, 64})));
  }
  struct Case {
    const char* name;
    std::vector<int> pages;                 // per image, the atlas's index, -1 for a flat colour
    std::vector<std::vector<int>> batches;  // each batch's textures, as page keys (0: free)
    std::vector<float> slots;               // per quad
  };
  const Case cases[] = {
      {"one page, flat quads between", {0, -1, 0}, {{1, 0, 0, 0}}, {0, -1, 0}},
      {"four pages fill one batch", {0, 1, 2, 3, 1}, {{1, 2, 3, 4}}, {0, 1, 2, 3, 1}},
      {"a fifth page opens the next",
       {0, 1, 2, 3, 4, 0},
       {{1, 2, 3, 4}, {5, 1, 0, 0}},
       {0, 1, 2, 3, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas& canvas = MakeCanvas("Canvas");
    for (int page : c.pages) {
      Image& image = AddImage(MakeBox("Image", canvas, {0, 0}, {10, 10}));
      if (page >= 0)
        UiTestAccess::SetSprite(image, atlases[static_cast<std::size_t>(page)], "icon");
    }
    const std::vector<DrawnQuad> quads = Extract();
    ASSERT_EQ(list.uiBatches.size(), c.batches.size());
    std::uint32_t next = 0;
    for (std::size_t b = 0; b < c.batches.size(); ++b) {
      const UiBatch& batch = list.uiBatches[b];
      std::vector<int> keys;
      for (std::int32_t t : batch.textures) {
        keys.push_back(t < 0 ? 0
                             : static_cast<int>(list.uiTextures[static_cast<std::size_t>(t)].key));
      }
      EXPECT_EQ(keys, c.batches[b]) << "batch " << b;
      EXPECT_EQ(batch.firstIndex, next);
      EXPECT_FALSE(batch.clip.has_value());
      next += batch.indexCount;
    }
    EXPECT_EQ(next, list.uiIndices.size());
    ASSERT_EQ(quads.size(), c.slots.size());
    for (std::size_t q = 0; q < quads.size(); ++q) EXPECT_EQ(quads[q].slot, c.slots[q]) << q;
    world().Destroy(canvas.GetObject());
    Step();
  }
}

TEST_F(UiDrawTest, AScreenOfPanelsIconsAndTextsIsOneBatch) {
  Canvas& canvas = MakeCanvas("Canvas");
  for (int i = 0; i < 150; ++i) {
    Image& image =
        AddImage(MakeBox("Image", canvas, {float(i % 10) * 40, float(i / 10) * 20}, {40, 20}));
    UiTestAccess::SetSprite(image, atlas, i % 3 == 0 ? "panel" : "icon",
                            i % 3 == 0 ? ImageType::Sliced : ImageType::Simple);
    if (i % 5 == 0) AddText(MakeBox("Text", image, {0, 0}, {40, 20}), "AB", 10);
  }
  Extract();
  EXPECT_EQ(list.uiBatches.size(), 1u);
  EXPECT_EQ(list.uiTextures.size(), 2u);
}

}  // namespace
}  // namespace tovel::testing
