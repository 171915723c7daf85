// Which rectangles a screen point falls on, topmost first.

#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/ui/UiFixture.h"

namespace tovel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Checks the list UiLayout::HitTest gives for a screen point: its order within and across
// canvases, what is left out, and the change of units. The tests build boxes, run Step, and
// compare the names from NamesAt, topmost first. Some change the scene after the Step and ask
// again without another, so HitTest itself has to take up the change.
class UiHitTest : public UiTest {
 protected:
  UiRect& Target(std::string name, Component& parent, Vec2 corner, Vec2 size) {
    UiRect& rect = MakeBox(std::move(name), parent, corner, size);
    rect.SetRaycastTarget(true);
    return rect;
  }
  std::vector<std::string> NamesAt(Vec2 point) {
    std::vector<std::string> names;
    for (UiRect* rect : ui->HitTest(point)) names.push_back(rect->GetObject().GetName());
    return names;
  }
};

TEST_F(UiHitTest, WithinACanvasLaterInHierarchyOrderIsOnTop) {
  Canvas& canvas = MakeCanvas("Canvas");
  UiRect& panel = Target("Panel", canvas, {0, 0}, {500, 500});
  // Button spans 100 to 200 and Label 150 to 250 on both axes, so they share 150 to 200, where the
  // later sibling must win.
  Target("Button", panel, {100, 100}, {100, 100});
  Target("Label", panel, {150, 150}, {100, 100});
  MakeBox("Frame", canvas, {0, 0}, {1000, 1000});  // no raycast target: never hit
  Step();

  EXPECT_THAT(NamesAt({160, 160}), ElementsAre("Label", "Button", "Panel"));
  EXPECT_THAT(NamesAt({120, 120}), ElementsAre("Button", "Panel"));
  EXPECT_THAT(NamesAt({400, 400}), ElementsAre("Panel"));
  // Half-open: the right and top edges belong to the neighbour.
  EXPECT_THAT(NamesAt({200, 110}), ElementsAre("Panel"));
  // Inside Frame but beyond Panel, which ends at 500, so only the missing raycast flag keeps the
  // list empty.
  EXPECT_THAT(NamesAt({700, 700}), IsEmpty());
}

TEST_F(UiHitTest, HigherSortOrderIsOnTopThenLaterCanvases) {
  Canvas& top = MakeCanvas("Top", 5);
  Canvas& low = MakeCanvas("Low", 0);
  Canvas& lowLater = MakeCanvas("LowLater", 0);
  Target("OnTop", top, {0, 0}, {100, 100});
  Target("OnLow", low, {0, 0}, {100, 100});
  Target("OnLowLater", lowLater, {0, 0}, {100, 100});
  Step();
  // 5 beats 0; the two canvases tied at 0 fall back to creation order, the later one on top.
  EXPECT_THAT(NamesAt({50, 50}), ElementsAre("OnTop", "OnLowLater", "OnLow"));

  low.SetSortOrder(9);
  EXPECT_THAT(NamesAt({50, 50}), ElementsAre("OnLow", "OnTop", "OnLowLater"));
}

TEST_F(UiHitTest, DisabledCanvasesAndInactiveObjectsAreSkipped) {
  Canvas& hidden = MakeCanvas("Hidden", 3);
  Canvas& shown = MakeCanvas("Shown");
  Target("OnHidden", hidden, {0, 0}, {100, 100});
  UiRect& dialog = Target("Dialog", shown, {0, 0}, {100, 100});
  Target("InDialog", dialog, {0, 0}, {100, 100});
  UiRect& off = Target("Off", shown, {0, 0}, {100, 100});
  hidden.SetEnabled(false);
  // Only the rectangle component is disabled here; its object stays active.
  off.SetEnabled(false);
  Step();
  EXPECT_THAT(NamesAt({50, 50}), ElementsAre("InDialog", "Dialog"));

  dialog.GetObject().SetActive(false);
  EXPECT_THAT(NamesAt({50, 50}), IsEmpty()) << "an inactive parent hides its children too";

  hidden.SetEnabled(true);
  EXPECT_THAT(NamesAt({50, 50}), ElementsAre("OnHidden"));
  hidden.GetObject().SetActive(false);
  EXPECT_THAT(NamesAt({50, 50}), IsEmpty());
}

TEST_F(UiHitTest, ScreenPointsAreScaledIntoCanvasUnits) {
  Canvas& canvas = MakeCanvas("Canvas");
  canvas.GetObject().AddComponent<CanvasScaler>();
  Target("Corner", canvas, {980, 1820}, {100, 100});
  SetScreen(540, 960);  // half the reference resolution
  // The scale is one half, so this is (1070, 1910) in canvas units, inside Corner's 980 to 1080 by
  // 1820 to 1920.
  EXPECT_THAT(NamesAt({535, 955}), ElementsAre("Corner"));
  EXPECT_THAT(NamesAt({485, 905}), IsEmpty()) << "(970, 1810) in canvas units";
}

TEST_F(UiHitTest, AChangeIsLaidOutBeforeTheTest) {
  Canvas& canvas = MakeCanvas("Canvas");
  UiRect& button = Target("Button", canvas, {0, 0}, {100, 100});
  Step();
  button.SetAnchoredPosition({500, 500});
  // No Step since the move: the old place must already be empty.
  EXPECT_THAT(NamesAt({50, 50}), IsEmpty());
  EXPECT_THAT(NamesAt({550, 550}), ElementsAre("Button"));
}

}  // namespace
}  // namespace tovel::testing
