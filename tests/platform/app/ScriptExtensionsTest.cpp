// The extension point of the input-script language: a check and a gesture registered by the
// test are parsed with the engine's messages and played with its machinery; names nobody
// registered stay unknown; a name taken twice is refused; and presses aim at the pick layer the
// extensions name, and no other.

#include "platform/app/ScriptExtensions.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "platform/app/InputScript.h"
#include "platform/app/ScriptScene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "support/GestureBoard.h"

namespace tovel {
namespace {

using ::testing::ElementsAreArray;
using testing::ExpectNear;
using testing::FrameHook;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::TouchRecorder;
using StepKind = ScriptPlayer::Step::Kind;

// Plugs a sample check and a sample gesture into the script language and drives them through
// parsing, planning and play. The fixture's constructor puts both, with the pick layer below, into
// the inherited `extensions`, which parsing then uses to turn script lines into commands holding a
// LayerCheck or NudgeGesture. During play a check is evaluated against the scene, while a gesture
// first plans its touch events and may then be asked before each frame whether to lift. Those
// questions land in the fixture's `asked`, and the touches the scene saw in its recorder. The last
// test needs no scene: it makes registration mistakes that must end the process.
constexpr int kPickLayer = 5;

// `layer PATH N`: the object at PATH is on layer N.
class LayerCheck : public RegisteredCheck {
 public:
  // Reads the path first and then the layer, stopping at the first that fails. It returns false
  // without writing a message, because the `args` calls have already reported the problem. Words
  // after the layer are left unread, and the engine rejects them.
  bool Parse(ScriptArgs& args) override {
    long long layer = 0;
    if (!args.Path(_path) || !args.Integer("the layer", 0, 31, layer)) return false;
    // The narrowing cast loses nothing, since Integer has already limited the value to 0 to 31.
    _layer = static_cast<int>(layer);
    return true;
  }
  // On failure `found` must say what was seen instead, because the player appends it to the failed
  // line, as in "expect layer Thing 4: it is on layer 3". For a missing object Resolve has already
  // filled it in, so it is left as it is.
  bool Evaluate(const ScriptScene& scene, std::string& found) const override {
    const Object* object = scene.Resolve(_path, found);
    if (!object) return false;
    if (object->GetLayer() == _layer) return true;
    found = fmt::format("it is on layer {}", object->GetLayer());
    return false;
  }

 private:
  std::string _path;
  int _layer = 0;
};

// `nudge PATH [rest N] [fail]`: finger 0 down on the object and two moves 30 pixels to the
// right; then lifted at once, or after resting N frames, failing the run with `fail`. Notes the
// times its release is asked at.
class NudgeGesture : public RegisteredGesture {
 public:
  // The vector is borrowed, so it must outlive any play of the gesture. Null will do only while no
  // release is asked, as in the registration tests below, which build no plan.
  explicit NudgeGesture(std::vector<ScriptGestureTime>* asked) : _asked(asked) {}

  bool Parse(ScriptArgs& args) override {
    if (!args.Path(_path)) return false;
    // The callback gets the option's index in this list, so 0 is `rest` and 1 is `fail`;
    // reordering the names would swap their meaning. The callback has no check for repeats: the
    // "given twice" message comes from the engine.
    return args.Options({"rest", "fail"}, [&](int option) {
      if (option == 1) {
        _fail = true;
        return true;
      }
      long long frames = 0;
      if (!args.Integer("the rest", 1, 100, frames)) return false;
      _rest = static_cast<int>(frames);
      return true;
    });
  }

  // Only describes the gesture; the player feeds the events afterwards, one a frame. If the press
  // can't be aimed, PressOn puts the reason in `found` and the plan is still empty, so the run
  // fails with nothing pressed.
  bool Plan(const ScriptScene& scene, ScriptGesturePlan& plan, std::string& found) const override {
    ScriptScene::Press press;
    if (!scene.PressOn(_path, press, found)) return false;
    plan.events.push_back(InputEvent::TouchDown(0, press.pixel));
    // Two equal moves over 30 pixels, so the finger is 15 pixels from the press after the first
    // and 30 after the second.
    plan.Slide(0, press.pixel, press.pixel + glm::vec2(30, 0), 2);
    // Parse accepts a rest of 1 or more, so 0 means the option was not given. With no release set,
    // the player lifts the finger in the frame after the last move.
    if (_rest == 0) return true;
    // The settings are captured by value, so the callback does not refer back to this gesture.
    // Returning false keeps the finger down for another frame. Returning true lifts it, and a
    // non-empty `failure` then fails the run after the lift.
    plan.release = [asked = _asked, rest = _rest, fail = _fail](const ScriptGestureTime& time,
                                                                std::string& failure) {
      asked->push_back(time);
      // With `rest 3` the questions come at 1, 2 and 3 frames at rest: the first two give a still
      // frame each, and the third lifts the finger.
      if (time.framesAtRest < rest) {
        failure = "not yet";  // given while the finger stays down, it counts for nothing
        return false;
      }
      if (fail) failure = "it gave up";
      return true;
    };
    return true;
  }

 private:
  std::vector<ScriptGestureTime>* _asked;
  std::string _path;
  int _rest = 0;
  bool _fail = false;
};

class ScriptExtensionsTest : public testing::GestureBoardTest {
 protected:
  ScriptExtensionsTest() {
    extensions.SetPickLayer(kPickLayer);
    extensions.RegisterCheck<LayerCheck>("layer");
    // The factory makes a new gesture on each call, so two `nudge` lines in one script keep
    // separate paths and options while sharing the same record.
    extensions.RegisterGesture("nudge", [this] { return std::make_unique<NudgeGesture>(&asked); });
  }

  // Filled by the release callbacks and not cleared between plays, so a test that reads it by
  // index should play a single script.
  std::vector<ScriptGestureTime> asked;
};

// --- Parsing -------------------------------------------------------------------------------------

struct ParseCase {
  const char* source;
  bool registered;     // parsed with the test's extensions
  const char* prefix;  // the whole message starts with it
};

// The cases also fix the order of the work. The limit of a wait-until is taken off the end before
// the check parses the rest, so `layer Thing within 5` lacks its layer, while `layer Thing 1`
// already fails for want of a limit. A quoted name does not match a registered one.
TEST_F(ScriptExtensionsTest, RegisteredWordsParseWithTheEnginesMessagesAndOthersStayUnknown) {
  const std::vector<ParseCase> cases = {
      {"expect layer", true, "t.script:1: expect layer: missing the object path"},
      {"expect layer Thing/", true, "t.script:1: expect layer: bad object path \"Thing/\""},
      {"expect layer Thing 32", true,
       "t.script:1: expect layer: the layer must be in [0, 31], not 32"},
      // Arguments the check's parser leaves are the engine's to report.
      {"expect layer Thing 1 2", true, "t.script:1: expect layer: unexpected argument '2'"},
      {"wait 2\nwait-until layer Thing within 5", true,
       "t.script:2: wait-until layer: missing the layer"},
      {"wait-until layer Thing 1", true, "t.script:1: wait-until: missing the limit at the end"},
      {"nudge", true, "t.script:1: nudge: missing the object path"},
      {"nudge Thing rest", true, "t.script:1: nudge: missing the rest"},
      {"nudge Thing rest 0", true, "t.script:1: nudge: the rest must be in [1, 100], not 0"},
      {"nudge Thing fail fail", true, "t.script:1: nudge: fail given twice"},
      {"nudge Thing 3", true, "t.script:1: nudge: an option must be rest or fail, not '3'"},
      // Names nobody registered fail as any unknown name does; the list names the registered.
      {"prod Thing", true, "t.script:1: unknown command 'prod'"},
      {"\"nudge\" Thing", true, "t.script:1: unknown command \"nudge\""},
      {"expect colour red", true,
       "t.script:1: expect: unknown check 'colour' (known: log, log-contains, no-log-contains, "
       "pref, position, active, playing, field, text, state, param, interactable, sprite, visible, "
       "layer)"},
      {"expect \"layer\" Thing 1", true, "t.script:1: expect: unknown check \"layer\""},
      {"wait 1\nnudge Thing", false, "t.script:2: unknown command 'nudge'"},
      {"expect layer Thing 1", false,
       "t.script:1: expect: unknown check 'layer' (known: log, log-contains, no-log-contains, "
       "pref, position, active, playing, field, text, state, param, interactable, sprite, "
       "visible)"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.source);
    InputScript script;
    std::string error;
    EXPECT_FALSE(InputScript::Parse(c.source, "t.script", script, error,
                                    c.registered ? &extensions : nullptr));
    EXPECT_THAT(error, StartsWith(c.prefix));
    // A failed parse must hand back no commands at all, even when earlier lines were good, as in
    // "wait 1\nnudge Thing" without the extensions.
    EXPECT_TRUE(script.commands.empty());
  }
}

TEST_F(ScriptExtensionsTest, ARegisteredLineKeepsItsTextAndLineAndTheParsedCommand) {
  InputScript script;
  std::string error;
  ASSERT_TRUE(InputScript::Parse("# intro\nnudge Thing rest 2   # hold it\nexpect layer Thing 3",
                                 "t.script", script, error, &extensions))
      << error;
  ASSERT_EQ(script.commands.size(), 2u);
  EXPECT_EQ(script.commands[0].line, 2);
  EXPECT_EQ(script.commands[0].text, "nudge Thing rest 2");
  EXPECT_EQ(script.commands[0].kind, ScriptCommand::Kind::Gesture);
  EXPECT_NE(dynamic_cast<const NudgeGesture*>(script.commands[0].gesture.get()), nullptr);
  EXPECT_EQ(script.commands[1].kind, ScriptCommand::Kind::Expect);
  EXPECT_EQ(script.commands[1].check.kind, ScriptCheck::Kind::Registered);
  EXPECT_NE(dynamic_cast<const LayerCheck*>(script.commands[1].check.registered.get()), nullptr);
}

// --- Checks --------------------------------------------------------------------------------------

struct CheckCase {
  const char* script;
  std::size_t frames;  // frames run before the script finished or failed
  const char* error;   // "" when it must finish
};

TEST_F(ScriptExtensionsTest, ARegisteredCheckIsEvaluatedWhereverTheScriptReachesIt) {
  const std::vector<CheckCase> cases = {
      {"expect layer Thing 3", 0, ""},
      {"expect layer Thing 4", 0,
       "t.script:1: check failed: expect layer Thing 4: it is on layer 3"},
      {"expect layer Nobody 4", 0,
       "t.script:1: check failed: expect layer Nobody 4: no object at \"Nobody\": no object is "
       "named \"Nobody\""},
      // Before each frame of a wait-until: Mover reaches layer 2 in the second frame.
      {"wait-until layer Mover 2 within 10", 2, ""},
      {"wait-until layer Mover 9 within 3", 3,
       "t.script:1: check failed: wait-until layer Mover 9 within 3: still not true after 3 "
       "frames (0.05s of game time): it is on layer 3"},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.script);
    Restart();
    Make("Thing").SetLayer(3);
    Object& mover = Make("Mover");
    int frame = 0;
    // Mover is on layer 1 after the first frame, 2 after the second and 3 after the third. The
    // wait for layer 2 therefore ends after two frames, and the wait for layer 9 gives up after
    // three, reporting layer 3.
    Make("Hook").AddComponent<FrameHook>().update = [&] { mover.SetLayer(++frame); };
    const Result result = Play(c.script);
    EXPECT_EQ(result.deltas.size(), c.frames);
    if (std::string(c.error).empty()) {
      ExpectFinished(result);
    } else {
      EXPECT_EQ(result.end, StepKind::Failed);
      EXPECT_EQ(result.error, c.error);
    }
  }
}

// --- Gestures ------------------------------------------------------------------------------------

struct GestureCase {
  const char* script;
  std::vector<std::string> phases;  // every frame's touches, the settling frame first
  const char* error;                // "" when it must finish
};

TEST_F(ScriptExtensionsTest, ARegisteredGestureIsPlayedOneEventAFrameAndTheFingerAlwaysLifts) {
  const std::vector<GestureCase> cases = {
      // Its events leave the finger down: the player lifts it in the next frame.
      {"wait 1\nnudge Red", {"", "0 began", "0 moved", "0 moved", "0 ended"}, ""},
      {"wait 1\nnudge Red rest 3",
       {"", "0 began", "0 moved", "0 moved", "0 still", "0 still", "0 ended"},
       ""},
      // A failure given with the release stops the run once the finger has lifted.
      {"wait 1\nnudge Red rest 2 fail\nwait 5",
       {"", "0 began", "0 moved", "0 moved", "0 still", "0 ended"},
       "t.script:2: check failed: nudge Red rest 2 fail: it gave up"},
      {"wait 1\nnudge Red\nnudge Blue",
       {"", "0 began", "0 moved", "0 moved", "0 ended", "0 began", "0 moved", "0 moved", "0 ended"},
       ""},
  };
  for (const GestureCase& c : cases) {
    SCOPED_TRACE(c.script);
    Restart();
    MakeBoard();
    const Result result = Play(c.script);
    if (std::string(c.error).empty()) {
      ExpectFinished(result);
    } else {
      EXPECT_EQ(result.end, StepKind::Failed);
      EXPECT_EQ(result.error, c.error);
    }
    EXPECT_THAT(recorder->Phases(), ElementsAreArray(c.phases));
    // Pressed on the pick box as the engine's taps are, slid, and lifted where it rested.
    const glm::vec2 press = PixelOf(*red);
    ExpectNear(press, recorder->frames[1].touches[0].position);
    ExpectNear(press + glm::vec2(15, 0), recorder->frames[2].touches[0].position);
    ExpectNear(press + glm::vec2(30, 0), recorder->frames[3].touches[0].position);
    ExpectNear(press + glm::vec2(30, 0), recorder->frames[4].touches[0].position);
  }
}

TEST_F(ScriptExtensionsTest, AGesturesReleaseIsAskedBeforeEachFrameWithTheTimeSinceThePress) {
  MakeBoard();
  ExpectFinished(Play("delta 0.05\nwait 1\nnudge Red rest 3"));
  // Three events from the press, then asked before each frame until it says to lift.
  ASSERT_EQ(asked.size(), 3u);
  for (std::size_t i = 0; i < asked.size(); ++i) {
    SCOPED_TRACE(fmt::format("asked {}", i));
    // The press and two moves take frames 1 to 3, so the first question comes at 3 frames. Rest
    // counts from the last move, so it is 1 then. At the third question it is 5 frames (0.25 s)
    // since the press and 3 (0.15 s) at rest.
    const int frames = 3 + static_cast<int>(i);
    EXPECT_EQ(asked[i].frames, frames);
    EXPECT_NEAR(asked[i].seconds, 0.05 * frames, 1e-9);
    EXPECT_EQ(asked[i].framesAtRest, frames - 2);
    EXPECT_NEAR(asked[i].secondsAtRest, 0.05 * (frames - 2), 1e-9);
  }
}

TEST_F(ScriptExtensionsTest, AGestureThatCannotBePlannedFailsAtItsLineWithNothingPressed) {
  const std::vector<CheckCase> cases = {
      {"wait 1\nnudge Nobody", 1,
       "t.script:2: check failed: nudge Nobody: no object at \"Nobody\": no object is named "
       "\"Nobody\""},
      {"nudge Red", 0,
       "t.script:1: check failed: nudge Red: no frame has run yet, so the screen and the scene "
       "are not set up (wait 1 first)"},
      {"wait 1\nscreen 720 1280\nnudge Red", 1,
       "t.script:3: check failed: nudge Red: the screen size given before it takes effect only "
       "in the next frame (wait 1 first)"},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.script);
    Restart();
    MakeBoard();
    const Result result = Play(c.script);
    EXPECT_EQ(result.end, StepKind::Failed);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.deltas.size(), c.frames);
    EXPECT_TRUE(asked.empty());
    // The recorder sees the frames that ran before the failing line; none of them may hold a
    // touch.
    for (const TouchRecorder::Frame& frame : recorder->frames) EXPECT_TRUE(frame.touches.empty());
  }
}

// --- The pick layer ------------------------------------------------------------------------------

struct PickCase {
  const char* what;
  // With no value the player gets no extensions at all, rather than extensions without a pick
  // layer.
  std::optional<int> pickLayer;
  bool wall;          // a wide box on layer 3 stands between the camera and Thing
  Vec3 aim;           // the world point the press must land on
  const char* error;  // "" when the tap must be played
};

TEST_F(ScriptExtensionsTest, PressesAimAtTheConfiguredPickLayerAlone) {
  const std::vector<PickCase> cases = {
      {"layer 3", 3, false, {1, 0, 10}, ""},
      {"layer 6", 6, false, {-1, 1, 10}, ""},
      {"a layer Thing has no box on", 7, false, {0, 0, 10}, ""},
      {"no pick layer", std::nullopt, false, {0, 0, 10}, ""},
      {"the wall is on the pick layer", 3, true, {}, "tap Thing: the press at ("},
      {"the wall is on the pick layer, and named", 3, true, {}, ") lands on Wall instead"},
      {"the wall is on another layer", 6, true, {-1, 1, 10}, ""},
      {"nothing is picked without a pick layer", std::nullopt, true, {0, 0, 10}, ""},
  };
  for (const PickCase& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    Camera& eye = Make("Camera").AddComponent<Camera>();  // at the origin, looking along +z
    eye._isMain = true;
    Object& thing = Make("Thing");
    thing.GetTransform().SetPosition({0, 0, 10});
    // Each box sits on a child of Thing with its centre offset from it: Thing is at (0, 0, 10), so
    // an offset of (1, 0, 0) gives the expected aim (1, 0, 10).
    auto box = [&](const char* name, int layer, Vec3 center) {
      Object& o = Make(name, &thing);
      o.SetLayer(layer);
      o.AddComponent<BoxCollider>()._center = center;
    };
    box("OnThree", 3, {1, 0, 0});
    box("OnSix", 6, {-1, 1, 0});
    if (c.wall) {
      Object& wall = Make("Wall");
      wall.SetLayer(3);
      wall.GetTransform().SetPosition({0, 0, 5});
      // Halfway to Thing and reaching 10 units to each side, the wall crosses every line of sight
      // used here. It must block the press only when its own layer, 3, is the pick layer.
      wall.AddComponent<BoxCollider>()._size = {20, 20, 0.1f};
    }
    TouchRecorder& rec = Make("Recorder").AddComponent<TouchRecorder>();
    ScriptExtensions configured;
    if (c.pickLayer) configured.SetPickLayer(*c.pickLayer);
    // Played with a separate set of extensions, because the fixture's own already names layer 5.
    const Result result = testing::PlayScript(runtime(), "wait 1\ntap Thing", nullptr,
                                              c.pickLayer ? &configured : nullptr);
    if (std::string(c.error).empty()) {
      ExpectFinished(result);
      ASSERT_EQ(rec.frames.size(), 3u);
      ASSERT_EQ(rec.frames[1].touches.size(), 1u);
      const Vec3 want = eye.WorldToScreenPoint(c.aim);
      ExpectNear({want.x, want.y}, rec.frames[1].touches[0].position);
    } else {
      EXPECT_EQ(result.end, StepKind::Failed);
      // The message has the press coordinates in its middle, so two cases with the same setup
      // match the text before and after them.
      EXPECT_THAT(result.error, HasSubstr(c.error));
    }
  }
}

// --- Registration mistakes -----------------------------------------------------------------------

struct MistakeCase {
  const char* what;
  std::function<void(ScriptExtensions&)> mistake;
  // Matched as a regular expression, which is why the range message escapes its square brackets.
  const char* message;
};

TEST(ScriptExtensionsRegistrationTest, ANameTakenTwiceOrNotAWordIsAProgrammingError) {
  const std::vector<MistakeCase> cases = {
      {"a check twice",
       [](ScriptExtensions& e) {
         e.RegisterCheck<LayerCheck>("layer");
         e.RegisterCheck<LayerCheck>("layer");
       },
       "script extensions: the check \"layer\" is registered twice"},
      {"a gesture twice",
       [](ScriptExtensions& e) {
         auto make = [] { return std::make_unique<NudgeGesture>(nullptr); };
         e.RegisterGesture("nudge", make);
         e.RegisterGesture("nudge", make);
       },
       "script extensions: the command \"nudge\" is registered twice"},
      {"one of the engine's checks",
       [](ScriptExtensions& e) { e.RegisterCheck<LayerCheck>("position"); },
       "script extensions: the check \"position\" is one of the engine's"},
      {"one of the engine's gestures",
       [](ScriptExtensions& e) {
         e.RegisterGesture("tap", [] { return std::make_unique<NudgeGesture>(nullptr); });
       },
       "script extensions: the command \"tap\" is one of the engine's"},
      {"one of the engine's UI checks",
       [](ScriptExtensions& e) { e.RegisterCheck<LayerCheck>("visible"); },
       "script extensions: the check \"visible\" is one of the engine's"},
      {"one of the engine's UI gestures",
       [](ScriptExtensions& e) {
         e.RegisterGesture("drag-ui", [] { return std::make_unique<NudgeGesture>(nullptr); });
       },
       "script extensions: the command \"drag-ui\" is one of the engine's"},
      {"one of the engine's other commands",
       [](ScriptExtensions& e) {
         e.RegisterGesture("wait-until", [] { return std::make_unique<NudgeGesture>(nullptr); });
       },
       "the command \"wait-until\" is one of the engine's"},
      {"two words", [](ScriptExtensions& e) { e.RegisterCheck<LayerCheck>("on layer"); },
       "script extensions: the check name \"on layer\" is not one bare word"},
      {"no name", [](ScriptExtensions& e) { e.RegisterCheck<LayerCheck>(""); },
       "the check name \"\" is not one bare word"},
      {"no factory", [](ScriptExtensions& e) { e.RegisterCheck("layer", nullptr); },
       "script extensions: the check \"layer\" has no factory"},
      {"a pick layer out of range", [](ScriptExtensions& e) { e.SetPickLayer(32); },
       "script extensions: the pick layer 32 is not in \\[0, 31\\]"},
  };
  for (const MistakeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The statement runs in a child process, so ending it does not stop the test run. The
    // extensions are built inside, so each mistake starts with nothing registered.
    EXPECT_DEATH(
        {
          ScriptExtensions extensions;
          c.mistake(extensions);
        },
        c.message);
  }
}

}  // namespace
}  // namespace tovel
