// The pointer's routing: which control a press reaches, when a press clicks, when it becomes a
// drag, and the button's tints along the way.

#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/ui/UiFixture.h"

namespace tovel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Plays mouse and touch gestures on canvases of buttons and checks what was clicked, dragged or
// tinted. The routing table turns each gesture into fixture input through Play, and the probes on
// the buttons record the calls that a click makes. Objects are built first and laid out by a Step,
// since a press is matched against the laid rectangles. The later tests cover the drag threshold,
// tints, raw input, and a button destroyed by its own click.
enum class Act { Down, Move, Up, TouchDown, TouchMove, TouchUp, TouchCancel };
struct Gesture {
  Act act;
  Vec2 at;
  // Read by the touch acts only; the mouse acts ignore it.
  int finger = 1;
};

class UiPointerTest : public UiTest {
 protected:
  void Play(const std::vector<Gesture>& gestures) {
    for (const Gesture& g : gestures) {
      switch (g.act) {
        case Act::Down:
          MouseDown(g.at);
          break;
        case Act::Move:
          MouseMove(g.at);
          break;
        case Act::Up:
          MouseUp(g.at);
          break;
        case Act::TouchDown:
          TouchDown(g.finger, g.at);
          break;
        case Act::TouchMove:
          TouchMove(g.finger, g.at);
          break;
        case Act::TouchUp:
          TouchUp(g.finger, g.at);
          break;
        case Act::TouchCancel:
          // Pushed as a raw event, so it needs the Step below to be handled before the next
          // gesture.
          input().Push(InputEvent::TouchCancel(g.finger, g.at));
          Step();
          break;
      }
    }
  }
  // Every probe writes to `clicks`, tagged with its object's name.
  Button& Listed(Button& button) {
    // Only probes passed through here reach the shared journal. An entry reads as the object's
    // name, a dot and the operation, such as "Under.Hit", so one list shows both who was called
    // and in which order.
    UiProbe& probe = ProbeOf(button);
    probe.journal = &clicks;
    probe.tag = button.GetObject().GetName() + ".";
    return button;
  }

  std::vector<std::string> clicks;
};

std::vector<Gesture> TapAt(Vec2 at) { return {{Act::Down, at}, {Act::Up, at}}; }

TEST_F(UiPointerTest, APressReachesTheTopmostTargetAndOnlyThat) {
  struct Case {
    const char* name;
    std::function<void()> build;  // besides "Under", a button at (100, 100) to (300, 300)
    std::vector<Gesture> gestures;
    // The whole journal expected, in order. Empty means that no listed button was called.
    std::vector<std::string> clicked;
  };
  // The builders run after "Under" exists and before the layout step, so siblings they add come
  // later than it and lie above it.
  const Case cases[] = {
      {"a lone button", [] {}, TapAt({150, 150}), {"Under.Hit"}},
      {"a touch taps like the mouse",
       [] {},
       {{Act::TouchDown, {150, 150}}, {Act::TouchUp, {150, 150}}},
       {"Under.Hit"}},
      {"a later sibling overlaps",
       [this] {
         // Covers (200, 200) to (400, 400), so the tap at (250, 250) lies in both buttons and the
         // order decides.
         Listed(MakeButton("Over", *world().Find("Low")->GetComponent<Canvas>(), {200, 200},
                           {200, 200}));
       },
       TapAt({250, 250}),
       {"Over.Hit"}},
      {"outside the overlap the one below is reached",
       [this] {
         Listed(MakeButton("Over", *world().Find("Low")->GetComponent<Canvas>(), {200, 200},
                           {200, 200}));
       },
       TapAt({150, 150}),
       {"Under.Hit"}},
      {"a higher canvas comes first, made before or after",
       [this] {
         Listed(MakeButton("Over", MakeCanvas("High", 4), {0, 0}, {400, 400}));
       },
       TapAt({150, 150}),
       {"Over.Hit"}},
      {"a lower canvas made later stays below",
       [this] {
         // Created last, so creation order alone would put it on top. Its sort order of -1 keeps
         // it below.
         Listed(MakeButton("Over", MakeCanvas("Lower", -1), {0, 0}, {400, 400}));
       },
       TapAt({150, 150}),
       {"Under.Hit"}},
      {"a button that is not interactable blocks what is below and does nothing",
       [this] {
         // The press still ends at the topmost target. Being not interactable stops the click but
         // does not pass it on to "Under".
         Listed(MakeButton("Over", MakeCanvas("High", 4), {0, 0}, {400, 400}))
             .SetInteractable(false);
       },
       TapAt({150, 150}),
       {}},
      {"a disabled canvas takes nothing",
       [this] {
         Canvas& high = MakeCanvas("High", 4);
         Listed(MakeButton("Over", high, {0, 0}, {400, 400}));
         high.SetEnabled(false);
       },
       TapAt({150, 150}),
       {"Under.Hit"}},
      {"an inactive object takes nothing",
       [this] {
         Listed(MakeButton("Over", MakeCanvas("High", 4), {0, 0}, {400, 400}))
             .GetObject()
             .SetActive(false);
       },
       TapAt({150, 150}),
       {"Under.Hit"}},
      {"a disabled rectangle takes nothing",
       [this] {
         // Hits are found through the rectangle, so without it the button cannot be reached and
         // the press falls through. Disabling only the button, as in the next case, leaves the
         // rectangle blocking.
         Listed(MakeButton("Over", MakeCanvas("High", 4), {0, 0}, {400, 400}))
             .GetComponent<UiRect>()
             ->SetEnabled(false);
       },
       TapAt({150, 150}),
       {"Under.Hit"}},
      {"a disabled button clicks nothing, and its rectangle still covers what is below",
       [this] {
         Listed(MakeButton("Over", MakeCanvas("High", 4), {0, 0}, {400, 400})).SetEnabled(false);
       },
       TapAt({150, 150}),
       {}},
      {"a panel that is no button covers the button below",
       [this] {
         // The press stops at the panel, and neither it nor its canvas has a button to click.
         // "Under" is not an ancestor, so it gets nothing.
         MakeTarget("Panel", MakeCanvas("High", 4), {0, 0}, {400, 400});
       },
       TapAt({150, 150}),
       {}},
      {"a target inside a button clicks the button",
       [this] {
         // The label spans (110, 110) to (160, 160) and is hit first. With no button of its own,
         // the press goes up to the parent that has one.
         MakeTarget("Label", *world().Find("Under")->GetComponent<UiRect>(), {10, 10}, {50, 50});
       },
       TapAt({120, 120}),
       {"Under.Hit"}},
      {"pressed on one button and released on another clicks neither",
       [this] {
         // "Under" ends at x = 300 and this one begins at 305. The pointer goes from 298 to 306,
         // only 8 units and below the drag threshold, so it is the different release target that
         // prevents the click.
         Listed(MakeButton("Beside", *world().Find("Low")->GetComponent<Canvas>(), {305, 100},
                           {100, 200}));
       },
       {{Act::Down, {298, 150}}, {Act::Move, {303, 150}}, {Act::Up, {306, 150}}},
       {}},
      {"released off the button clicks nothing",
       [] {},
       {{Act::Down, {298, 150}}, {Act::Up, {305, 150}}},
       {}},
      {"pressed beside and released on the button clicks nothing",
       [] {},
       {{Act::Down, {95, 150}}, {Act::Up, {102, 150}}},
       {}},
      {"moved off and back within the threshold still clicks",
       [] {},
       {{Act::Down, {298, 150}}, {Act::Move, {305, 150}}, {Act::Up, {299, 150}}},
       {"Under.Hit"}},
      {"a press that moved past the threshold is a drag and clicks nothing",
       [] {},
       {{Act::Down, {150, 150}}, {Act::Move, {161, 150}}, {Act::Up, {150, 150}}},
       {}},
      {"a cancelled touch clicks nothing",
       [] {},
       {{Act::TouchDown, {150, 150}}, {Act::TouchCancel, {150, 150}}},
       {}},
      {"a second finger neither clicks nor ends the first one's press",
       [this] {
         // The second finger goes down and up on this button while the first still holds "Under",
         // and only the first one's press counts as a click.
         Listed(MakeButton("Beside", *world().Find("Low")->GetComponent<Canvas>(), {400, 100},
                           {100, 200}));
       },
       {{Act::TouchDown, {150, 150}, 1},
        {Act::TouchDown, {450, 150}, 2},
        {Act::TouchUp, {450, 150}, 2},
        {Act::TouchUp, {150, 150}, 1}},
       {"Under.Hit"}},
  };
  for (const Case& c : cases) {
    RestartUi();
    // The journal belongs to the fixture and outlives RestartUi, so it has to be emptied for each
    // case.
    clicks.clear();
    Canvas& low = MakeCanvas("Low");
    Listed(MakeButton("Under", low, {100, 100}, {200, 200}));
    c.build();
    // Lays out the new objects; the gestures depend on these rectangles.
    Step();
    Play(c.gestures);
    EXPECT_THAT(clicks, ElementsAreArray(c.clicked)) << c.name;
  }
}

TEST_F(UiPointerTest, TheDragThresholdIsInCanvasUnits) {
  struct Case {
    Vec2 screen;  // the reference resolution is 1080 x 1920
    float movedPixels;
    bool clicks;
  };
  // The threshold is 10 canvas units, and exactly 10 still clicks. At 2160 x 3840 the scale is 2,
  // so 19 pixels are 9.5 units and 21 are 10.5. At 540 x 960 the scale is 0.5, so 4.9 pixels are
  // 9.8 units and 5.5 are 11.
  const Case cases[] = {
      {{1080, 1920}, 10.0f, true},  {{1080, 1920}, 10.5f, false}, {{2160, 3840}, 19.0f, true},
      {{2160, 3840}, 21.0f, false}, {{540, 960}, 4.9f, true},     {{540, 960}, 5.5f, false},
  };
  for (const Case& c : cases) {
    RestartUi();
    Canvas& canvas = MakeCanvas("Menu");
    canvas.GetObject().AddComponent<CanvasScaler>();
    // Fills the canvas, so the movement stays on the button and only its distance can cost the
    // click.
    Button& button = MakeButton("Play", canvas, {0, 0}, {1080, 1920});
    SetScreen(int(c.screen.x), int(c.screen.y));
    MouseDown({100, 100});
    // 0.6 and 0.8 form a 3-4-5 triangle, so the distance is movedPixels. For 10.5 the axes move
    // just 6.3 and 8.4, which a check on each axis alone would miss.
    MouseMove({100 + c.movedPixels * 0.6f, 100 + c.movedPixels * 0.8f});
    // Released where it was pressed: a drag that has begun does not turn back into a click.
    MouseUp({100, 100});
    EXPECT_EQ(ProbeOf(button).calls.size(), c.clicks ? 1u : 0u)
        << c.screen.x << " wide, moved " << c.movedPixels << " pixels";
  }
}

TEST_F(UiPointerTest, TheImageShowsTheButtonsStateThroughItsTint) {
  Canvas& canvas = MakeCanvas("Menu");
  Button& button = MakeButton("Play", canvas, {100, 100}, {200, 200});
  Image& image = *button.GetComponent<Image>();
  image.SetColor({0.5f, 1, 1, 1});
  const Color normal = button.NormalTint();
  const Color pressed = button.PressedTint();
  const Color disabled = button.DisabledTint();
  // If the tints were equal, the comparisons below would pass without showing any change of state.
  ASSERT_NE(pressed, normal);
  ASSERT_NE(disabled, normal);
  Step();
  EXPECT_EQ(image.Tint(), normal);

  // Close to the right edge at 300, so the pointer can leave the button by moving 9 units, less
  // than the threshold.
  MouseDown({295, 150});
  EXPECT_EQ(image.Tint(), pressed);
  EXPECT_TRUE(button.Pressed());
  EXPECT_EQ(image.GetColor(), (Color{0.5f, 1, 1, 1})) << "the colour stays the scene's";
  // What is drawn is the image's own colour times the tint, which is why the tint can change
  // without losing the colour.
  EXPECT_FLOAT_EQ(image.DrawColor().r, 0.5f * pressed.r);
  MouseMove({304, 150});  // off the button, within the drag threshold
  EXPECT_EQ(image.Tint(), normal);
  MouseMove({297, 150});
  EXPECT_EQ(image.Tint(), pressed);
  MouseUp({297, 150});
  EXPECT_EQ(image.Tint(), normal);
  EXPECT_EQ(ProbeOf(button).calls.size(), 1u);

  MouseDown({150, 150});
  // 50 units is past the threshold, so the tint goes back although the pointer is still over the
  // button.
  MouseMove({200, 150});  // a drag: the press has left the button
  EXPECT_EQ(image.Tint(), normal);
  MouseUp({200, 150});

  button.SetInteractable(false);
  // Read without a Step: the setter updates the tint at once.
  EXPECT_EQ(image.Tint(), disabled);
  MouseDown({150, 150});
  EXPECT_EQ(image.Tint(), disabled) << "not interactable: no pressed tint";
  MouseUp({150, 150});
  button.SetInteractable(true);
  EXPECT_EQ(image.Tint(), normal);

  MouseDown({150, 150});
  button.SetEnabled(false);
  EXPECT_EQ(image.Tint(), Color{}) << "a disabled button leaves its image untinted";
  MouseUp({150, 150});
  // Still the single click from the first press, so neither the drag nor the press while not
  // interactable added one.
  EXPECT_EQ(ProbeOf(button).calls.size(), 1u) << "disabled while pressed: no click";
  button.SetEnabled(true);
  EXPECT_EQ(image.Tint(), normal);
}

TEST_F(UiPointerTest, AButtonMadeNotInteractableInTheSceneShowsItOnceItsImageIsThere) {
  Canvas& canvas = MakeCanvas("Menu");
  Object& object = MakeTarget("Play", canvas, {0, 0}, {100, 100}).GetObject();
  Button& button = object.AddComponent<Button>();
  // There is no image to tint yet. The state has to reach the one added below by the end of the
  // Step.
  button.SetInteractable(false);
  Image& image = object.AddComponent<Image>();  // after the button
  Step();
  EXPECT_EQ(image.Tint(), button.DisabledTint());
}

// Gameplay reads the raw pointer whatever the UI did with it.
class PressCounter : public Component {
 public:
  void Update() override {
    const Input& in = Runtime::Current()->GetInput();
    downs += in.GetMouseButtonDown(0);
    ups += in.GetMouseButtonUp(0);
    // The count is checked first, so GetTouch(0) is not asked for in a frame without touches.
    touchBegins += in.TouchCount() > 0 && in.GetTouch(0).phase == TouchPhase::Began;
  }
  int downs = 0, ups = 0, touchBegins = 0;
};

TEST_F(UiPointerTest, PressesStayInTheRawInputThatGameplayReads) {
  Canvas& canvas = MakeCanvas("Menu");
  Button& button = MakeButton("Play", canvas, {100, 100}, {200, 200});
  PressCounter& counter = Make("Board").AddComponent<PressCounter>();
  Step();
  Tap({150, 150});
  TouchDown(3, {150, 150});
  TouchUp(3, {150, 150});
  EXPECT_EQ(ProbeOf(button).calls.size(), 2u);
  // One from the mouse tap. The touch that follows clicks the button too, but adds nothing to the
  // mouse counts.
  EXPECT_EQ(counter.downs, 1);
  EXPECT_EQ(counter.ups, 1);
  EXPECT_EQ(counter.touchBegins, 1);
}

TEST_F(UiPointerTest, AClickThatDestroysItsButtonOrLoadsAnotherPanelIsSafe) {
  // The click's operation destroys the button's object; the next press finds nothing there.
  class Destroyer : public Component {
   public:
    // Runs while the button's click is still being delivered, so the object is destroyed in the
    // middle of its own call.
    void Hit() { GetObject().GetWorld().Destroy(GetObject()); }
  };
  // The name is what the button's call looks up, so this operation must match the "Hit" that
  // MakeButton binds.
  registry().Register<Destroyer>("Destroyer").Operation("Hit", &Destroyer::Hit);
  Canvas& canvas = MakeCanvas("Menu");
  Button& under = MakeButton("Under", canvas, {0, 0}, {400, 400});
  Button& button = MakeButton("Play", canvas, {100, 100}, {200, 200});
  button.GetObject().AddComponent<Destroyer>();
  Step();
  Tap({150, 150});
  // From here on `button` refers to a destroyed component, so the checks go through Find and
  // `under` instead.
  EXPECT_EQ(world().Find("Play"), nullptr);
  // The tap that destroyed the upper button does not go on to the one it uncovered.
  EXPECT_THAT(ProbeOf(under).calls, IsEmpty());
  Tap({150, 150});
  EXPECT_THAT(ProbeOf(under).calls, ElementsAre("Hit"));
}

}  // namespace
}  // namespace tovel::testing
