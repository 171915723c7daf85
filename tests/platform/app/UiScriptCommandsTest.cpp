// The script words for the UI on a small menu built in code: `press` and `drag-ui` put a finger
// on an element's centre as the input and the UI's hit test see it, and the checks read the
// element's text, animator, button, image and visibility, each failure one line naming the
// script line and what was found.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "platform/anim/AnimTypes.h"
#include "platform/anim/Animator.h"
#include "platform/app/InputScript.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDrawFixture.h"
#include "platform/ui/UiFixture.h"
#include "support/GestureBoard.h"
#include "support/PlayScript.h"

namespace tovel {
namespace {

using ::testing::ElementsAreArray;
using testing::ExpectNear;
using ::testing::HasSubstr;
using testing::TouchRecorder;
using StepKind = ScriptPlayer::Step::Kind;

// A fader's controller: "state" picks Hidden (0) or Shown (1); "option" and "blend" are there to
// be read.
constexpr const char* kFader = R"({
  "parameters": [{"name": "state", "type": "int"}, {"name": "option", "type": "bool"},
                 {"name": "blend", "type": "float", "default": 0.25}, {"name": "go", "type": "trigger"}],
  "clips": [{"name": "Clip", "length": 1}],
  "layers": [
    {"name": "Fader", "default": "Hidden",
     "states": [{"name": "Hidden", "clip": "Clip", "loop": true}, {"name": "Shown", "clip": "Clip", "loop": true}],
     "transitions": [
       {"from": "any", "to": "Shown", "conditions": [{"parameter": "state", "mode": "equals", "value": 1}]},
       {"from": "any", "to": "Hidden", "conditions": [{"parameter": "state", "mode": "equals", "value": 0}]}]},
    {"name": "Glow", "default": "Off", "states": [{"name": "Off", "clip": "Clip"}, {"name": "On", "clip": "Clip"}]}]
})";

// On a 540 x 960 screen the scaler halves the 1080 x 1920 reference: canvas units are half
// pixels.
//
//   Menu (canvas, scaler)
//     Panel       the whole canvas, no raycast target
//       Play      a button: 400 x 120 about the centre, 200 up: pixels (170, 550) to (370, 610)
//         Label   its text, stretched over it
//       Corner    200 x 100 pinned 20 in from the top-right corner: centre pixel (480, 925)
//       Back      a button at the bottom-left, (0, 0) to (100, 50) in pixels...
//       Overlay   ...under this raycast target laid over it
//       Cover     a full-screen image at alpha 0
//       Away      a rectangle left of the screen
//       Plain     an object without a rectangle
//         Cut     a rectangle cut off the layout by it
//     Fader       an animator
//   Loose         a rectangle under no canvas
class UiScriptCommandsTest : public testing::UiTest {
 protected:
  UiScriptCommandsTest() {
    RegisterAnimTypes(registry());
    InstallAnimatorStage(runtime());
    Build();
  }

  // This has to be a void method: a failing ASSERT_NE returns from the function it stands in,
  // which a constructor cannot do that way. The visibility test also calls it again to get an
  // unchanged menu.
  void Build() {
    canvas = &MakeCanvas("Menu");
    CanvasScaler& scaler = canvas->GetObject().AddComponent<CanvasScaler>();
    // 540 / 1080 and 960 / 1920 both give 0.5, so the scale is the same by width or by height.
    scaler.SetReferenceResolution({1080, 1920});
    UiRect& panel = MakeRect("Panel", *canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // Play's centre is at canvas (540, 960 + 200), which is pixel (270, 580), the point the
    // gesture tests expect.
    play = &MakeRect("Play", panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 200}, {400, 120});
    play->SetRaycastTarget(true);
    button = &play->GetObject().AddComponent<Button>();
    playImage = &play->GetObject().AddComponent<Image>();
    UiRect& label = MakeRect("Label", *play, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    Text& text = label.GetObject().AddComponent<Text>();
    text.SetFont(testing::MakeTestFont());
    text.SetText("Play now");
    // The rectangle's own top-right corner lands at canvas (1060, 1900). Its centre is 100 left
    // and 50 down from there, (960, 1850), or pixel (480, 925).
    MakeRect("Corner", panel, {1, 1}, {1, 1}, {1, 1}, {-20, -20}, {200, 100});
    UiRect& back = MakeBox("Back", panel, {0, 0}, {200, 100});
    back.SetRaycastTarget(true);
    // Overlay is made after Back under the same parent, so it lies on top. In pixels it spans (0,
    // 0) to (200, 200), which takes in Back's centre at (50, 25).
    MakeBox("Overlay", panel, {0, 0}, {400, 400}).SetRaycastTarget(true);
    UiRect& cover = MakeRect("Cover", panel, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    coverImage = &cover.GetObject().AddComponent<Image>();
    coverImage->SetAlpha(0.0f);
    // Canvas x runs from -500 to -100, so in pixels the rectangle is (-250, 0) to (-50, 200) and
    // its centre (-150, 100), the numbers quoted in the failure messages.
    MakeBox("Away", panel, {-500, 0}, {400, 400});
    Object& plain = Make("Plain", &panel.GetObject());
    // Cut has a UiRect but its parent Plain has none, which breaks the chain of rectangles down
    // from the canvas.
    Make("Cut", &plain).AddComponent<UiRect>();
    Object& fader = Make("Fader", &canvas->GetObject());
    animator = &fader.AddComponent<Animator>();
    std::string error;
    std::shared_ptr<AnimatorController> controller = AnimatorController::Parse(kFader, error);
    ASSERT_NE(controller, nullptr) << error;
    // Parse is given text and no file name, so the path is set by hand; the state and param
    // messages quote it.
    controller->SetPath("anim/fader.json");
    animator->SetController(controller);
    Make("Loose").AddComponent<UiRect>();
    recorder = &Make("Recorder").AddComponent<TouchRecorder>();
  }

  testing::ScriptResult Play(const std::string& source) {
    return testing::PlayScript(runtime(), "screen 540 960\nwait 1\n" + source);
  }

  // These own nothing. After RestartRuntime they must not be used until Build has set them again.
  Canvas* canvas = nullptr;
  UiRect* play = nullptr;
  Button* button = nullptr;
  Image* playImage = nullptr;
  Image* coverImage = nullptr;
  Animator* animator = nullptr;
  TouchRecorder* recorder = nullptr;
};

// --- Gestures ------------------------------------------------------------------------------------

TEST_F(UiScriptCommandsTest, APressGoesDownAndUpAtTheElementsCentreInPixels) {
  struct Case {
    const char* script;
    glm::vec2 pixel;
    const char* hit;  // the topmost raycast target there, "" for none
    int finger;
  };
  const Case cases[] = {
      {"press Menu/Panel/Play", {270, 580}, "Play", 0},
      {"press Play finger 2", {270, 580}, "Play", 2},
      // The label is no target: the press reaches the button it sits on.
      {"press Play/Label", {270, 580}, "Play", 0},
      {"press Corner", {480, 925}, "", 0},
      {"press Menu", {270, 480}, "", 0},  // a canvas's own object: the whole screen
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.script);
    // The recorder lives through the whole loop, so old frames have to go first; otherwise index 0
    // would not be this script's wait frame.
    recorder->frames.clear();
    const testing::ScriptResult result = Play(k.script);
    ASSERT_EQ(result.end, StepKind::Finished) << result.error;
    const std::vector<std::string> phases = {"", fmt::format("{} began", k.finger),
                                             fmt::format("{} ended", k.finger)};
    // An ASSERT, because the loop below indexes frames 1 and 2 and their first touch, which have
    // to exist.
    ASSERT_THAT(recorder->Phases(), ElementsAreArray(phases));
    for (std::size_t f = 1; f < 3; ++f) {
      const glm::vec2 at = recorder->frames[f].touches[0].position;
      ExpectNear(k.pixel, at);
      // The topmost target comes first in the list, and the list is empty where there is none, as
      // over Corner.
      const std::vector<UiRect*> hits = ui->HitTest(at);
      EXPECT_EQ(hits.empty() ? "" : hits.front()->GetObject().GetName(), k.hit);
    }
  }
}

TEST_F(UiScriptCommandsTest, ADragOfTheUiMovesByCanvasUnitsInEqualSteps) {
  struct Case {
    const char* script;
    std::vector<glm::vec2> points;  // down, every move, up
  };
  // Points for the drag that gives no `in` and so takes ten moves: -200 canvas units are -100
  // pixels, so x goes 260, 250 and on to 170 while y stays at 580.
  std::vector<glm::vec2> tenMoves = {{270, 580}};
  for (int k = 1; k <= 10; ++k) tenMoves.push_back({270.0f - 10.0f * k, 580.0f});
  // The lift has a frame of its own at the last move's place, so the final point appears twice and
  // N moves make N + 2 points.
  tenMoves.push_back({170, 580});
  // With `in 4` each move adds 50 / 4 = 12.5 to x and takes 25 / 4 = 6.25 from y, since y grows
  // upwards. With `in 1` a single move covers the whole way.
  const Case cases[] = {
      // 100 canvas units right and 50 down are 50 and 25 pixels.
      {"drag-ui Play 100 -50 in 4",
       {{270, 580}, {282.5f, 573.75f}, {295, 567.5f}, {307.5f, 561.25f}, {320, 555}, {320, 555}}},
      {"drag-ui Play -200 0", tenMoves},
      {"drag-ui Corner 0 -100 in 1 finger 1", {{480, 925}, {480, 875}, {480, 875}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.script);
    recorder->frames.clear();
    const testing::ScriptResult result = Play(k.script);
    ASSERT_EQ(result.end, StepKind::Finished) << result.error;
    // The extra frame is the one from the wait. Equal sizes also keep the index i + 1 below in
    // range.
    ASSERT_EQ(recorder->frames.size(), k.points.size() + 1);
    for (std::size_t i = 0; i < k.points.size(); ++i) {
      SCOPED_TRACE(fmt::format("event {}", i));
      const TouchRecorder::Frame& frame = recorder->frames[i + 1];
      ASSERT_EQ(frame.touches.size(), 1u);
      ExpectNear(k.points[i], frame.touches[0].position);
      // The two equal points at the end differ by phase alone: the first of them is still a move,
      // the second is the lift.
      const TouchPhase phase = i == 0                     ? TouchPhase::Began
                               : i + 1 == k.points.size() ? TouchPhase::Ended
                                                          : TouchPhase::Moved;
      EXPECT_EQ(frame.touches[0].phase, phase);
    }
  }
}

TEST_F(UiScriptCommandsTest, APressThePlayerCouldNotMakeFailsNamingWhy) {
  struct Case {
    const char* script;
    const char* error;
  };
  // In the drag by 1000, the canvas units are 500 pixels, so the finger would go from (270, 580)
  // to (270, 1080), above the 960 high screen. That is refused before the finger goes down, not
  // when it reaches the edge.
  const Case cases[] = {
      {"press Nobody",
       "t.script:3: check failed: press Nobody: no object at \"Nobody\": no object is named "
       "\"Nobody\""},
      {"press Panel/Plain", "t.script:3: check failed: press Panel/Plain: it has no UiRect"},
      {"press Loose",
       "t.script:3: check failed: press Loose: its UiRect is under no canvas, so it is not laid "
       "out"},
      {"press Plain/Cut",
       "t.script:3: check failed: press Plain/Cut: its UiRect is not laid out: an object without "
       "one stands between it and its canvas"},
      {"press Back",
       "t.script:3: check failed: press Back: the press at (50, 25) lands on Menu/Panel/Overlay "
       "instead"},
      {"press Away",
       "t.script:3: check failed: press Away: its centre (-150, 100) is off the screen (540 x "
       "960)"},
      {"drag-ui Play 0 1000",
       "t.script:3: check failed: drag-ui Play 0 1000: the finger would leave the screen (540 x "
       "960) at (270, 1080)"},
      {"drag-ui Nobody 1 1", "drag-ui Nobody 1 1: no object at \"Nobody\""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.script);
    recorder->frames.clear();
    const testing::ScriptResult result = Play(k.script);
    EXPECT_EQ(result.end, StepKind::Failed);
    EXPECT_THAT(result.error, HasSubstr(k.error));
    // A refused gesture must leave no touch behind: the frames recorded up to the failure, such as
    // the one for the wait, hold no phases.
    for (const TouchRecorder::Frame& frame : recorder->frames) EXPECT_EQ(frame.Phases(), "");
  }

  play->GetObject().SetActive(false);
  const testing::ScriptResult hidden = Play("press Play");
  EXPECT_EQ(hidden.error,
            "t.script:3: check failed: press Play: it is inactive, so it is not on the screen to "
            "press");
  ui.reset();
  // Play is inactive by now and has a reason of its own to fail, so Corner is pressed to single
  // out the absent layout.
  const testing::ScriptResult noLayout = Play("press Corner");
  EXPECT_EQ(noLayout.error, "t.script:3: check failed: press Corner: this run has no UI layout");
}

// --- Checks --------------------------------------------------------------------------------------

struct CheckCase {
  const char* script;
  const char* error;  // "" when it holds
};

// Runs each check as a separate script, so a failing one does not stop the rest. `play` is passed
// in because the fixture's Play is protected, out of reach for a free function; it has to put two
// lines ahead of the script to match the 3 below.
void ExpectChecks(const std::vector<CheckCase>& cases,
                  const std::function<testing::ScriptResult(const std::string&)>& play) {
  for (const CheckCase& k : cases) {
    SCOPED_TRACE(k.script);
    const testing::ScriptResult result = play(k.script);
    if (std::string(k.error).empty()) {
      EXPECT_EQ(result.end, StepKind::Finished) << result.error;
    } else {
      EXPECT_EQ(result.end, StepKind::Failed);
      // The script is quoted word for word, so `expect interactable Corner true` has to fail with
      // exactly "t.script:3: check failed: expect interactable Corner true: it has no Button".
      EXPECT_EQ(result.error, fmt::format("t.script:3: check failed: {}: {}", k.script, k.error));
    }
  }
}

TEST_F(UiScriptCommandsTest, TextInteractableAndSpriteChecksReadTheirComponents) {
  // The text has to match in full, so Play fails against Play now. Play's Image was given no
  // sprite, which reads as an empty name; Panel has no Image and fails even for an empty name.
  ExpectChecks(
      {
          {"expect text Play/Label \"Play now\"", ""},
          {"expect text Play/Label Play", "its text is \"Play now\""},
          {"expect text Play \"Play now\"", "it has no Text"},
          {"expect text Play/Lable x",
           "no object at \"Play/Lable\": \"Play\" has no child \"Lable\""},
          {"expect interactable Play true", ""},
          {"expect interactable Play false", "it is interactable"},
          {"expect interactable Corner true", "it has no Button"},
          {"expect sprite Play \"\"", ""},
          {"expect sprite Play icon-play", "it names no sprite (a flat colour)"},
          {"expect sprite Panel \"\"", "it has no Image"},
      },
      [this](const std::string& s) { return Play(s); });
  button->SetInteractable(false);
  ExpectChecks({{"expect interactable Play false", ""},
                {"expect interactable Play true", "it is not interactable"}},
               [this](const std::string& s) { return Play(s); });
}

TEST_F(UiScriptCommandsTest, StateAndParamChecksReadTheAnimator) {
  // The wait at the head of the first script gives the animator a frame in which to take the
  // transition from any to Shown, on state equal to 1. Later scripts find it there still.
  animator->SetInteger("state", 1);
  animator->SetBool("option", true);
  // A state is looked up in its own layer: Shown exists in Fader, yet Glow.Shown is an error. A
  // value of the wrong type, such as 1.5 for an integer, fails when the check runs, as the
  // parameter's type comes from the controller.
  ExpectChecks(
      {
          {"expect state Fader Fader.Shown", ""},  // the frames so far took the transition
          {"expect state Fader Shown", ""},        // no layer: the first, as Play reads it
          {"expect state Fader Glow.Off", ""},
          {"expect state Fader Fader.Hidden", "the layer \"Fader\" is in the state \"Shown\""},
          {"expect state Fader Glow.Shown",
           "the layer \"Glow\" of anim/fader.json has no state \"Shown\" (its states: \"Off\", "
           "\"On\")"},
          {"expect state Fader Base.Shown",
           "anim/fader.json has no layer \"Base\" (its layers: \"Fader\", \"Glow\")"},
          {"expect state Play Fader.Shown", "it has no Animator"},
          {"expect param Fader state 1", ""},
          {"expect param Fader state 2", "it holds 1"},
          {"expect param Fader state 1.5",
           "\"state\" is an integer parameter, and '1.5' is no "
           "whole number"},
          {"expect param Fader state true",
           "\"state\" is an integer parameter, and 'true' is no "
           "whole number"},
          {"expect param Fader option true", ""},
          {"expect param Fader option false", "it holds true"},
          {"expect param Fader option 1",
           "\"option\" is a boolean parameter: expect true or false"},
          {"expect param Fader blend 0.25", ""},
          {"expect param Fader blend 0.2501", ""},  // numbers compare within 0.0001
          {"expect param Fader blend 0.3", "it holds 0.25"},
          {"expect param Fader blend false", "\"blend\" is a float parameter: expect a number"},
          {"expect param Fader go true", "\"go\" is a trigger, which holds no value to check"},
          {"expect param Fader speed 1",
           "anim/fader.json has no parameter \"speed\" (its parameters: \"state\", \"option\", "
           "\"blend\", \"go\")"},
      },
      [this](const std::string& s) { return Play(s); });
  EXPECT_EQ(runtime().FirstContentError(), "");  // checking never reports the animator
}

TEST_F(UiScriptCommandsTest, AStateCheckCanBeWaitedFor) {
  // The hook counts frames across both scripts below. Its callback refers to the local counter, so
  // no frame may run once this test body has ended.
  testing::FrameHook& hook = Make("Hook").AddComponent<testing::FrameHook>();
  int frames = 0;
  hook.update = [&] {
    if (++frames == 5) animator->SetInteger("state", 1);
  };
  // The first frame goes to the wait, and the wait-until then holds on until the fifth, well
  // inside its limit of 10.
  const testing::ScriptResult result =
      testing::PlayScript(runtime(), "wait 1\nwait-until state Fader Fader.Shown within 10");
  EXPECT_EQ(result.end, StepKind::Finished) << result.error;
  EXPECT_EQ(result.deltas.size(), 5u);  // set in the fifth frame's Update, taken in its step 9
  const testing::ScriptResult late =
      testing::PlayScript(runtime(), "wait-until state Fader Fader.Hidden within 3");
  EXPECT_EQ(late.error,
            "t.script:1: check failed: wait-until state Fader Fader.Hidden within 3: still not "
            "true after 3 frames (0.05s of game time): the layer \"Fader\" is in the state "
            "\"Shown\"");
}

TEST_F(UiScriptCommandsTest, VisibleNeedsActiveAnEnabledCanvasSomeAlphaAndTheScreen) {
  ExpectChecks(
      {
          {"expect visible Play true", ""},
          {"expect visible Play/Label true", ""},
          {"expect visible Panel true", ""},  // nothing of its own to draw, on the screen
          {"expect visible Play false", "it is visible"},
          {"expect visible Cover false", ""},
          {"expect visible Cover true", "its Image's alpha is 0"},
          {"expect visible Away true",
           "its rectangle, (-250, 0) to (-50, 200) in pixels, is not on the screen (540 x 960)"},
          {"expect visible Loose true", "its UiRect is under no canvas, so it is not laid out"},
          {"expect visible Panel/Plain true", "it has no UiRect"},
      },
      [this](const std::string& s) { return Play(s); });

  struct Change {
    const char* what;
    // Runs after Build and captures `this` rather than the pointers, so it reads the members as
    // the new menu has them.
    std::function<void()> apply;
    const char* found;  // what `expect visible Play true` finds
  };
  const Change changes[] = {
      {"the image disabled", [this] { playImage->SetEnabled(false); }, "its Image is disabled"},
      {"the image clear", [this] { playImage->SetAlpha(0.0f); }, "its Image's alpha is 0"},
      {"a clear tint",
       [this] {
         button->SetEnabled(false);  // a button sets its image's tint while enabled
         playImage->SetTint({1, 1, 1, 0});
       },
       "its Image's alpha is 0"},
      {"the canvas disabled", [this] { canvas->SetEnabled(false); }, "its canvas Menu is disabled"},
      {"a parent inactive",
       [this] { play->GetTransform().GetParent()->GetObject().SetActive(false); },
       "it is inactive"},
      {"no size",
       [this] {
         // Zero width puts both edges at x = 270. The rectangle lies within the screen's bounds
         // but has no area, and that counts as not on the screen.
         play->SetSizeDelta({0, 120});
       },
       "its rectangle, (270, 550) to (270, 610) in pixels, is not on the screen (540 x 960)"},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    ui.reset();  // before the runtime it is plugged into
    // A fresh runtime for each change keeps them from adding up: a canvas disabled by one would
    // still be disabled in the next. Build has to follow, to replace the pointers into the old
    // menu.
    RestartRuntime();
    ui = std::make_unique<UiLayout>(runtime());
    Build();
    change.apply();
    ExpectChecks({{"expect visible Play true", change.found}, {"expect visible Play false", ""}},
                 [this](const std::string& s) { return Play(s); });
  }
}

TEST(UiScriptCommandsParseTest, MistakesAreReportedBeforeAnythingRuns) {
  struct Case {
    const char* line;
    const char* error;
  };
  // Range messages are cut after the lower bound, so the table does not depend on the upper one.
  // Quotes matter in a value: "1" is refused where a bare 1 is a number. A state with a dot needs
  // a name on both sides of it, while one without a dot is accepted.
  const Case cases[] = {
      {"press", "t.script:1: press: missing the object path"},
      {"press Play finger -1", "t.script:1: press: the finger must be in [0, "},
      {"press Play twice", "t.script:1: press: an option must be finger, not 'twice'"},
      {"drag-ui Play 10", "t.script:1: drag-ui: missing DY"},
      {"drag-ui Play 10 0 in 0", "t.script:1: drag-ui: the number of moves must be in [1, "},
      {"drag-ui Play 10 0 in 2 in 3", "t.script:1: drag-ui: in given twice"},
      {"expect text Play", "t.script:1: expect text: missing the text"},
      {"expect text Play a b", "t.script:1: expect text: unexpected argument 'b'"},
      {"expect state Fader", "t.script:1: expect state: missing the state (Layer.State)"},
      {"expect state Fader .Shown", "t.script:1: expect state: expects the state as Layer.State"},
      {"expect state Fader Fader.", "t.script:1: expect state: expects the state as Layer.State"},
      {"expect param Fader state", "t.script:1: expect param: missing the value"},
      {"expect param Fader state \"1\"",
       "t.script:1: expect param: the value (a number, true or false) must be a number, not "
       "\"1\""},
      {"expect param Fader state on",
       "t.script:1: expect param: the value (a number, true or false) must be a number, not "
       "'on'"},
      {"expect interactable Play yes",
       "t.script:1: expect interactable: the state must be true or false, not 'yes'"},
      {"expect visible Play", "t.script:1: expect visible: missing the state"},
      {"expect sprite Play", "t.script:1: expect sprite: missing the sprite's name"},
      {"wait-until visible Play true", "t.script:1: wait-until: missing the limit at the end"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    InputScript script;
    std::string error;
    // Just the parser is called, with no runtime set up, so these mistakes are found from the text
    // alone.
    EXPECT_FALSE(InputScript::Parse(k.line, "t.script", script, error));
    EXPECT_THAT(error, HasSubstr(k.error));
  }
  // The words are the engine's: known without any extensions, and not for a program to take.
  for (const char* name : {"press", "drag-ui"}) EXPECT_TRUE(InputScript::IsBuiltInCommand(name));
  // These are looked up as checks, the words that follow expect or wait-until, apart from the
  // commands that begin a line.
  for (const char* name : {"text", "state", "param", "interactable", "sprite", "visible"}) {
    EXPECT_TRUE(InputScript::IsBuiltInCheck(name)) << name;
  }
}

}  // namespace
}  // namespace tovel
