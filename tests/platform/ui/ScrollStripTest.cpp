// The scroll strip: its content follows the finger sideways in canvas units while a press on it
// drags, stops at the release, and the drag's begin and end fire once each.

#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/ui/UiFixture.h"

namespace tovel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class ScrollStripTest : public UiTest {
 protected:
  // A 2160 x 3840 screen over the 1080 x 1920 reference: two pixels a canvas unit. The strip
  // spans the canvas's width from y 500 to 900; its content is 3000 units wide, with a card.
  void Build() {
    Canvas& canvas = MakeCanvas("Menu");
    canvas.GetObject().AddComponent<CanvasScaler>();
    viewport = &MakeTarget("Strip", canvas, {0, 500}, {1080, 400});
    strip = &viewport->GetObject().AddComponent<ScrollStrip>();
    drag = &viewport->GetObject().AddComponent<DragEvents>();
    probe = &viewport->GetObject().AddComponent<UiProbe>();
    drag->AddOnBeginDrag(CallOn(nullptr, "Begin"));
    drag->AddOnEndDrag(CallOn(nullptr, "End"));
    content = &MakeBox("Content", *viewport, {0, 0}, {3000, 400});
    strip->SetContent(content);
    card = &MakeButton("Card", *content, {100, 50}, {300, 300});
    SetScreen(2160, 3840);
  }
  float ContentX() const { return content->AnchoredPosition().x; }

  UiRect* viewport = nullptr;
  UiRect* content = nullptr;
  ScrollStrip* strip = nullptr;
  DragEvents* drag = nullptr;
  UiProbe* probe = nullptr;
  Button* card = nullptr;
};

TEST_F(ScrollStripTest, TheContentFollowsTheFingerUntilTheRelease) {
  Build();
  const float startWorldX = WorldXY(*content).x;
  TouchDown(1, {400, 1200});  // on the card, in pixels
  EXPECT_FALSE(strip->Dragging());
  TouchMove(1, {410, 1200});  // 5 units: still a press
  EXPECT_FLOAT_EQ(ContentX(), 0);
  EXPECT_TRUE(card->Pressed());

  TouchMove(1, {440, 1260});  // 20 units right, 30 up
  EXPECT_TRUE(strip->Dragging());
  EXPECT_TRUE(drag->Dragging());
  EXPECT_FLOAT_EQ(ContentX(), 20);
  EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 0) << "only sideways";
  EXPECT_FLOAT_EQ(WorldXY(*content).x, startWorldX + 20) << "laid out before Update reads it";
  EXPECT_FALSE(card->Pressed());

  TouchMove(1, {200, 1100});
  EXPECT_FLOAT_EQ(ContentX(), -100);
  TouchMove(1, {200, 1100});  // stationary
  EXPECT_FLOAT_EQ(ContentX(), -100);
  // Off the strip altogether: the finger still drags it.
  TouchMove(1, {-600, 3000});
  EXPECT_FLOAT_EQ(ContentX(), -500);
  TouchUp(1, {-500, 3000});
  EXPECT_FLOAT_EQ(ContentX(), -450) << "the release's own position counts";
  EXPECT_FALSE(strip->Dragging());
  EXPECT_FALSE(drag->Dragging());

  MouseMove({1000, 1200});
  input().Push(InputEvent::TouchMove(1, {1500, 1200}));
  Step();
  EXPECT_FLOAT_EQ(ContentX(), -450) << "released: nothing moves it";
  EXPECT_THAT(probe->calls, ElementsAre("Begin", "End"));
  EXPECT_THAT(ProbeOf(*card).calls, IsEmpty()) << "the drag did not click the card";
}

TEST_F(ScrollStripTest, EachDragBeginsAndEndsOnceFromWhereTheContentWas) {
  Build();
  struct Drag {
    Vec2 from, to;  // pixels
    float contentX;
  };
  const Drag drags[] = {
      {{1800, 1200}, {1700, 1200}, -50},  // beside the card: the strip itself
      {{400, 1200}, {300, 1100}, -100},
      {{300, 1200}, {500, 1700}, 0},
  };
  int n = 0;
  for (const Drag& d : drags) {
    MouseDown(d.from);
    for (int i = 1; i <= 4; ++i) MouseMove(d.from + (d.to - d.from) * (float(i) / 4));
    MouseUp(d.to);
    ++n;
    EXPECT_FLOAT_EQ(ContentX(), d.contentX) << "drag " << n;
    EXPECT_EQ(probe->calls.size(), 2u * n) << "drag " << n;
  }
  EXPECT_THAT(probe->calls, ElementsAre("Begin", "End", "Begin", "End", "Begin", "End"));
  // A tap on the card is still a click.
  Tap({400, 1200});
  EXPECT_THAT(ProbeOf(*card).calls, ElementsAre("Hit"));
  EXPECT_EQ(probe->calls.size(), 6u);
}

TEST_F(ScrollStripTest, ACancelledTouchEndsTheDragWhereItWas) {
  Build();
  TouchDown(1, {400, 1200});
  TouchMove(1, {500, 1200});
  input().Push(InputEvent::TouchCancel(1, {900, 1200}));
  Step();
  EXPECT_FLOAT_EQ(ContentX(), 50);
  EXPECT_THAT(probe->calls, ElementsAre("Begin", "End"));
}

TEST_F(ScrollStripTest, AStripWithoutContentIsOneContentErrorAndStillFiresItsEvents) {
  Build();
  strip->SetContent(nullptr);
  for (int i = 0; i < 2; ++i) {
    MouseDown({1800, 1200});
    MouseMove({1700, 1200});
    MouseUp({1700, 1200});
  }
  EXPECT_EQ(ContentErrorLines(), 1);
  EXPECT_TRUE(LogContains("Menu/Strip: ScrollStrip._content: the strip has no content"));
  EXPECT_FLOAT_EQ(ContentX(), 0);
  EXPECT_THAT(probe->calls, ElementsAre("Begin", "End", "Begin", "End"));
}

TEST_F(ScrollStripTest, ADisabledStripTakesNoDrag) {
  Build();
  strip->SetEnabled(false);
  drag->SetEnabled(false);
  MouseDown({1800, 1200});
  MouseMove({1700, 1200});
  MouseUp({1700, 1200});
  EXPECT_FLOAT_EQ(ContentX(), 0);
  EXPECT_THAT(probe->calls, IsEmpty());
}

}  // namespace
}  // namespace tovel::testing
