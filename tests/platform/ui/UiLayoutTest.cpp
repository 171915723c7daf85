// The layout rule, the canvas scaler, the transforms that follow the rectangles, and a pass that
// recomputes only what changed.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/ui/UiFixture.h"

namespace tovel::testing {
namespace {

// Checks UI layout from the bare rule upwards. LayOutRect is tried alone on a table of values,
// then canvases take their scale from the screen and an optional scaler, and the laid rectangles
// are followed into world positions. The last tests count what each pass recomputed. SetScreen
// runs a pass itself, so results are read straight after it, while other changes need a Step
// first.
void ExpectNear(Vec2 actual, Vec2 expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

TEST(UiRectRule, AnchorsPivotsAndPositionsInsideAParent) {
  // A parent away from the origin, so a rule that forgets the parent's corner shows.
  const CanvasRect parent{{100, 50}, {400, 300}, {0, 0}};
  struct Case {
    const char* name;
    RectValues values;
    // The pivot expected here is a point in canvas space, not the 0..1 fraction held in the
    // values.
    Vec2 min, size, pivot;
  };
  // The last case by hand: the width is half of 400 plus 10, so 210. The pivot's x is 100 + 400 *
  // (.5 + .25 * .5) + 8 = 358, and the corner lies .25 * 210 to its left, at 305.5.
  const Case cases[] = {
      {"centred point",
       {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 40}},
       {250, 180},
       {100, 40},
       {300, 200}},
      {"bottom-left point, offset",
       {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {50, 60}},
       {110, 70},
       {50, 60},
       {110, 70}},
      {"top-right point, pivot at the corner",
       {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 50}},
       {440, 290},
       {50, 50},
       {490, 340}},
      {"full stretch with insets",
       {{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -40}},
       {110, 70},
       {380, 260},
       {300, 200}},
      {"horizontal stretch at mid height",
       {{0, .5f}, {1, .5f}, {.5f, 0}, {0, 5}, {0, 30}},
       {100, 205},
       {400, 30},
       {300, 205}},
      {"point anchor, top-left pivot",
       {{.5f, .5f}, {.5f, .5f}, {0, 1}, {5, -5}, {40, 20}},
       {305, 175},
       {40, 20},
       {305, 195}},
      {"stretch with an off-centre pivot",
       {{.5f, 0}, {1, 1}, {.25f, .75f}, {8, -4}, {10, 0}},
       {305.5f, 46},
       {210, 300},
       {358, 271}},
  };
  for (const Case& c : cases) {
    const CanvasRect rect = LayOutRect(c.values, parent);
    ExpectNear(rect.min, c.min, std::string(c.name) + ": corner");
    ExpectNear(rect.size, c.size, std::string(c.name) + ": size");
    ExpectNear(rect.pivot, c.pivot, std::string(c.name) + ": pivot");
  }
}

// The scale is widthRatio^(1 - match) * heightRatio^match, so 1080x2520 at 0.5 gives sqrt(1 *
// 1.3125) = 1.145644. At 540x960 both ratios are 0.5 and the match makes no difference.
TEST_F(UiTest, TheScalerBlendsWidthAndHeightInLogSpace) {
  struct Case {
    int width, height;
    float match;
    float scale;
  };
  // By hand: 9:16 at half the reference; 9:21 at the reference width (height ratio 1.3125);
  // 16:9 landscape (ratios 16/9 and 9/16, whose geometric mean is 1).
  const Case cases[] = {
      {540, 960, 0, 0.5f},        {540, 960, 0.5f, 0.5f},        {540, 960, 1, 0.5f},
      {1080, 2520, 0, 1},         {1080, 2520, 0.5f, 1.145644f}, {1080, 2520, 1, 1.3125f},
      {1920, 1080, 0, 1.777778f}, {1920, 1080, 0.5f, 1},         {1920, 1080, 1, 0.5625f},
  };
  Canvas& canvas = MakeCanvas("Canvas");
  // No reference resolution is set, so the table relies on the default of 1080 x 1920.
  CanvasScaler& scaler = canvas.GetObject().AddComponent<CanvasScaler>();
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " match " +
                             std::to_string(c.match);
    scaler.SetMatchWidthOrHeight(c.match);
    SetScreen(c.width, c.height);
    EXPECT_NEAR(canvas.ScaleFactor(), c.scale, 1e-4f) << what;
    // The table's scales need their six decimals here: an error of 1e-6 in 1.145644 would shift
    // 2520 / 1.145644 by about 0.002, more than ExpectNear's tolerance.
    ExpectNear(canvas.Rect().size, Vec2(c.width, c.height) / c.scale, what + ": canvas size");
  }
  EXPECT_TRUE(runtime().FirstContentError().empty()) << runtime().FirstContentError();
}

TEST_F(UiTest, WithoutAScalerCanvasUnitsArePixels) {
  Canvas& canvas = MakeCanvas("Canvas");
  SetScreen(800, 600);
  EXPECT_FLOAT_EQ(canvas.ScaleFactor(), 1);
  ExpectNear(canvas.Rect().size, {800, 600}, "canvas size");
}

TEST_F(UiTest, TransformsFollowThePivotsInCanvasSpace) {
  Canvas& canvas = MakeCanvas("Canvas");
  canvas.GetObject().AddComponent<CanvasScaler>();
  // A horizontal strip of three cells, as a carousel lays out its pages.
  UiRect& strip = MakeBox("Strip", canvas, {100, 500}, {900, 200});
  UiRect* cells[3];
  for (int i = 0; i < 3; ++i) {
    // Anchored at the strip's left edge and mid height, each cell has its pivot at y = 500 + 200 /
    // 2 = 600.
    cells[i] = &MakeRect("Cell" + std::to_string(i), strip, {0, .5f}, {0, .5f}, {0, .5f},
                         {300.0f * i, 0}, {250, 200});
  }
  // Set before the pass, so a layout that wrote a whole position instead of x and y would reset
  // the 5.
  cells[1]->GetTransform().SetLocalPosition({0, 0, 5});
  // A corner badge pinned to the top-right of the canvas, in canvas units whatever the pixels.
  UiRect& badge = MakeRect("Badge", canvas, {1, 1}, {1, 1}, {1, 1}, {0, 0}, {50, 50});
  SetScreen(540, 960);

  ExpectNear(WorldXY(strip), {100, 500}, "strip");
  for (int i = 0; i < 3; ++i) {
    ExpectNear(WorldXY(*cells[i]), {100 + 300.0f * i, 600}, "cell " + std::to_string(i));
  }
  EXPECT_LT(WorldXY(*cells[0]).x, WorldXY(*cells[1]).x);
  EXPECT_FLOAT_EQ(cells[1]->GetTransform().LocalPosition().z, 5) << "the layout leaves z alone";
  // 540 x 960 pixels at scale 0.5 make a canvas of 1080 x 1920, whose corner is where the badge's
  // pivot sits. In pixels it would be at (540, 960).
  ExpectNear(WorldXY(badge), {1080, 1920}, "badge");
  ExpectNear(cells[2]->Laid().min, {700, 500}, "the last cell's corner");
}

TEST_F(UiTest, NestedRectanglesStretchWithTheirParents) {
  Canvas& canvas = MakeCanvas("Canvas");
  // A top bar across the screen, a button inset in its right half.
  UiRect& bar = MakeRect("Bar", canvas, {0, 1}, {1, 1}, {.5f, 1}, {0, 0}, {0, 200});
  // On a 1080 wide bar the button is 540 - 20 = 520 wide and 200 - 20 = 180 high. Its pivot is at
  // three quarters of the width, 810, and its corner at 810 - 260 = 550.
  UiRect& button = MakeRect("Button", bar, {.5f, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -20});
  SetScreen(1080, 1920);
  ExpectNear(bar.Laid().min, {0, 1720}, "bar");
  ExpectNear(button.Laid().min, {550, 1730}, "button corner");
  ExpectNear(button.Laid().size, {520, 180}, "button size");
  ExpectNear(WorldXY(button), {810, 1820}, "button pivot");

  SetScreen(1440, 1920);
  ExpectNear(bar.Laid().size, {1440, 200}, "the bar after the screen widened");
  ExpectNear(button.Laid().size, {700, 180}, "the button after the screen widened");
  // Three quarters of 1440: the nested pivot moves although no value of the button changed.
  ExpectNear(WorldXY(button), {1080, 1820}, "button pivot after the screen widened");
}

// Reads its rectangle's world x in Start, as a carousel sorting its pages would.
class ReadsXInStart : public Component {
 public:
  bool layOutFirst = false;
  // Starts at -1 so that a Start that did not run cannot pass for a page read at 0.
  float x = -1;
  void Start() override {
    // Brings the transforms up to date within Start, ahead of the pass the frame would make later.
    if (layOutFirst) UiLayout::Current()->LayOut();
    x = GetTransform().Position().x;
  }
};

TEST_F(UiTest, AStartThatLaysOutFirstReadsCanvasPositions) {
  ReadsXInStart* readers[2];
  BuildScene([&] {
    Canvas& canvas = MakeCanvas("Canvas");
    for (int i = 0; i < 2; ++i) {
      UiRect& page = MakeBox("Page" + std::to_string(i), canvas, {400, 0}, {100, 100});
      readers[i] = &page.GetObject().AddComponent<ReadsXInStart>();
      // Set after AddComponent, which works because Start waits for the Step below.
      readers[i]->layOutFirst = i == 1;
    }
  });
  Step();
  // This also relies on the first page starting before the second, whose layout would otherwise
  // have placed both.
  EXPECT_FLOAT_EQ(readers[0]->x, 0) << "Start runs before the frame's pass";
  EXPECT_FLOAT_EQ(readers[1]->x, 400);
}

// One canvas with a chain of three nested boxes and a separate sibling, so the count of a pass
// tells which branch was recomputed.
class UiChangeTest : public UiTest {
 protected:
  UiChangeTest()
      : canvas(MakeCanvas("Canvas")),
        panel(MakeBox("Panel", canvas, {100, 100}, {400, 400})),
        inner(MakeBox("Inner", panel, {10, 10}, {50, 50})),
        deeper(MakeBox("Deeper", inner, {5, 5}, {10, 10})),
        other(MakeBox("Other", canvas, {600, 100}, {100, 100})) {
    // Makes the first pass, so each test starts from a settled layout and its next Step shows only
    // its own changes.
    Step();
  }
  Canvas& canvas;
  // Members are initialised in the order declared here, so a parent has to stand before the boxes
  // built inside it.
  UiRect &panel, &inner, &deeper, &other;
};

TEST_F(UiChangeTest, NothingChangedMeansNothingRecomputed) {
  EXPECT_EQ(ui->LastPassComputed(), 5) << "the first pass lays out the canvas and all four";
  Step();
  EXPECT_EQ(ui->LastPassComputed(), 0);
  // A transform moved by code is left where it was put while its rectangle stays as it is.
  other.GetTransform().SetLocalPosition({1, 2, 3});
  other.SetRaycastTarget(true);
  canvas.SetSortOrder(4);
  // Like the raycast flag and the sort order above, switching an object off is no layout input and
  // causes no recomputation.
  panel.GetObject().SetActive(false);
  Step();
  EXPECT_EQ(ui->LastPassComputed(), 0);
  EXPECT_EQ(other.GetTransform().LocalPosition(), Vec3(1, 2, 3));
}

TEST_F(UiChangeTest, AMovedParentRelaysItsSubtreeOnly) {
  panel.SetAnchoredPosition({150, 120});
  Step();
  EXPECT_EQ(ui->LastPassComputed(), 3) << "the panel and its two descendants";
  // The new corner (150, 120) plus inner's own offset (10, 10). Deeper adds another (5, 5).
  ExpectNear(WorldXY(inner), {160, 130}, "inner");
  ExpectNear(WorldXY(deeper), {165, 135}, "deeper");
  ExpectNear(WorldXY(other), {600, 100}, "the sibling stays");

  inner.SetSizeDelta({80, 80});
  Step();
  // Inner and deeper: a child is computed again when its parent's size changes, even if it ends up
  // in the same place.
  EXPECT_EQ(ui->LastPassComputed(), 2);
}

TEST_F(UiChangeTest, TheScreenTheScalerAndAReparentingEachRelay) {
  SetScreen(540, 960);
  EXPECT_EQ(ui->LastPassComputed(), 5) << "a new screen size";
  CanvasScaler& scaler = canvas.GetObject().AddComponent<CanvasScaler>();
  Step();
  EXPECT_EQ(ui->LastPassComputed(), 5) << "a scaler came";
  // At 540 x 960 the scale is 0.5 for any match, so the recomputation follows the changed value
  // and not a changed scale.
  scaler.SetMatchWidthOrHeight(1);
  Step();
  EXPECT_EQ(ui->LastPassComputed(), 5) << "a scaler's value changed";

  // The offset (5, 5) is kept and now counts from the new parent's corner, (600, 100).
  deeper.GetTransform().SetParent(&other.GetTransform(), false);
  Step();
  EXPECT_EQ(ui->LastPassComputed(), 1) << "the moved rectangle alone";
  ExpectNear(WorldXY(deeper), {605, 105}, "deeper under its new parent");
}

TEST_F(UiChangeTest, APlainObjectInBetweenCutsTheLayout) {
  Object& plain = Make("Plain", &canvas.GetObject());
  // A rectangle needs a laid-out parent to be measured against. The plain object offers none, and
  // the canvas above it is not looked up in its place.
  UiRect& orphan = Make("Orphan", &plain).AddComponent<UiRect>();
  Step();
  EXPECT_FALSE(orphan.IsLaidOut()) << "its parent has no rectangle and is no canvas";
  EXPECT_EQ(ui->LastPassComputed(), 0);
}

}  // namespace
}  // namespace tovel::testing
