// The animator in the frame: when events fire and curves apply, when transitions are taken and
// what they do with the frame's leftover time, inactive objects, events that change or destroy
// the animator, and the fader and touch effect the menus are built from.

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "platform/anim/AnimTypes.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/ui/UiRect.h"
#include "support/Harness.h"

namespace tovel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Writes down every event it receives; the other operations act on the animator beside it.
class Recorder : public Component {
 public:
  // Has to be set before the first event arrives, since the operations write through it unchecked.
  // Animated points it at the fixture's list; a recorder added by hand needs the same.
  std::vector<std::string>* out = nullptr;
  // Put in front of what Note and Count write, to tell several recorders apart. The other
  // operations leave it out.
  std::string tag;

  void Note(const std::string& text) { out->push_back(tag + text); }
  void Count(int value) { out->push_back(fmt::format("{}int {}", tag, value)); }
  // Called from inside the animator's own step, so Play changes the state while the old state's
  // events are still being walked. The line is written first, which keeps it ahead of anything the
  // new state fires.
  void PlayState(const std::string& state) {
    out->push_back("play " + state);
    GetComponent<Animator>()->Play(state);
  }
  // Works on the parameter named "state", so the controller under test has to declare it as an
  // integer.
  void SetState(int value) {
    out->push_back(fmt::format("state {}", value));
    GetComponent<Animator>()->SetInteger("state", value);
  }
  // Writes its line before asking for the destruction, so that nothing of this component is needed
  // afterwards.
  void End() {
    out->push_back("end");
    GetObject().GetWorld().Destroy(GetObject());
  }
  void Hide() {
    out->push_back("hide");
    GetObject().SetActive(false);
  }
};

// Reads a child's local x in Update and LateUpdate, to see in which step curves apply.
class PoseProbe : public Component {
 public:
  Ref<Object> target;
  // The test's curve moves x from 0 to 10, so a value still at -1 means the method never ran.
  float inUpdate = -1.0f;
  float inLateUpdate = -1.0f;
  void Update() override { inUpdate = target->GetTransform().LocalPosition().x; }
  void LateUpdate() override { inLateUpdate = target->GetTransform().LocalPosition().x; }
};

// Plays a state from Update, as the menu controllers do.
class UpdatePlayer : public Component {
 public:
  // A request for one frame: Update plays the state and then empties the string. Without the
  // clearing, Play would start the state again each frame and it would never get past its first
  // step.
  std::string state;
  void Update() override {
    if (!state.empty()) GetComponent<Animator>()->Play(state);
    state.clear();
  }
};

// Types are registered once per test, in the constructor, while the animator stage belongs to a
// runtime. A test that calls RestartRuntime therefore has to install the stage again, but does not
// register the types again.
class AnimatorTest : public testing::RuntimeTest {
 protected:
  AnimatorTest() {
    RegisterAnimTypes(registry());
    // These names are what "operation" in a clip's events refers to. The parameter type counts
    // too: Count takes an int, so an event that carries a string does not reach it.
    registry()
        .Register<Recorder>("Recorder")
        .Operation("Note", &Recorder::Note)
        .Operation("Count", &Recorder::Count)
        .Operation("PlayState", &Recorder::PlayState)
        .Operation("SetState", &Recorder::SetState)
        .Operation("End", &Recorder::End)
        .Operation("Hide", &Recorder::Hide);
    registry().Register<PoseProbe>("PoseProbe");
    registry().Register<UpdatePlayer>("UpdatePlayer");
    InstallAnimatorStage(runtime());
  }

  std::shared_ptr<AnimatorController> Controller(const std::string& json) {
    std::string error;
    std::shared_ptr<AnimatorController> c = AnimatorController::Parse(json, error);
    // A non-fatal check, because the function returns a value; on bad JSON the message is recorded
    // and null is returned.
    EXPECT_NE(c, nullptr) << error;
    // Parsed text has no file of its own. The path set here is the "anim/test.json" that the
    // expected log lines and content errors contain.
    if (c) c->SetPath("anim/test.json");
    return c;
  }

  // An object with a recorder, then an animator playing `json`.
  Animator& Animated(const std::string& json, const std::string& name = "Animated",
                     Object* parent = nullptr) {
    Object& object = Make(name, parent);
    Recorder& recorder = object.AddComponent<Recorder>();
    // Set before the controller is given, so the recorder is ready by the time an event can fire.
    recorder.out = &events;
    Animator& animator = object.AddComponent<Animator>();
    animator.SetController(Controller(json));
    return animator;
  }

  // Runs one frame per delta; returns what fired, frames separated by " | ".
  std::string Frames(const std::vector<double>& deltas) {
    std::string shown;
    for (std::size_t i = 0; i < deltas.size(); ++i) {
      // Clearing before each frame keeps the frames apart. It also means that after the call
      // `events` holds only what the last frame fired.
      events.clear();
      // The delta given here is the one the next frame runs with. The first frame of a call uses
      // what an earlier Step left behind, and the last delta in the list is not played within the
      // call.
      Step(1, deltas[i]);
      if (i > 0) shown += " | ";
      for (std::size_t e = 0; e < events.size(); ++e) shown += (e ? " " : "") + events[e];
    }
    return shown;
  }

  std::vector<std::string> events;
};

// One layer, one state "A" playing a one-second clip with events at its start, middle and end.
std::string OneClip(bool loop, float speed = 1.0f) {
  return fmt::format(R"({{
    "clips": [{{"name": "A", "length": 1, "events": [
      {{"time": 0, "operation": "Note", "string": "0"}},
      {{"time": 0.5, "operation": "Note", "string": "0.5"}},
      {{"time": 1, "operation": "Note", "string": "1"}}]}}],
    "layers": [{{"name": "Base Layer", "default": "A",
      "states": [{{"name": "A", "clip": "A", "loop": {}, "speed": {}}}]}}]
  }})",
                     loop ? "true" : "false", speed);
}

// The step-9 walk runs after Update, so the first frame's events see the first frame's delta:
// Step(1, d) runs a frame with the delta set by the previous Step, 0 for the very first frame.
TEST_F(AnimatorTest, EachEventFiresOncePerPassInTimeOrder) {
  struct Case {
    const char* what;
    bool loop;
    float speed;
    std::vector<double> deltas;  // the delta each frame runs with is the one before it
    const char* fired;
  };
  // At speed 4 a delta of 1/3 is 1.333 seconds of clip time. Without looping the second frame
  // passes 0.5 and 1 and then holds. With looping it ends 0.333 into the second pass, having fired
  // that pass's 0; the third frame goes on to 2.667 in all, passing 0.5, 1, 0 and 0.5.
  const Case cases[] = {
      {"entry fires the events at 0 even in a frame of no time", false, 1.0f, {0.25}, "0"},
      {"a quarter a frame, then the clip holds at its end",
       false,
       1.0f,
       {0.25, 0.25, 0.25, 0.25, 0.25, 0.25},
       "0 |  | 0.5 |  | 1 | "},
      {"a frame longer than the clip fires each event once",
       false,
       4.0f,
       {1.0 / 3.0, 0.1},
       "0 | 0.5 1"},
      {"a looping clip fires its events once per loop, in time order",
       true,
       4.0f,
       {1.0 / 3.0, 1.0 / 3.0, 0.1},
       "0 | 0.5 1 0 | 0.5 1 0 0.5"},
      {"the speed scales clip time", false, 2.0f, {0.25, 0.25, 0.1}, "0 | 0.5 | 1"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A new runtime makes the next frame the very first again, with a delta of 0, which each
    // expected string relies on.
    RestartRuntime();
    InstallAnimatorStage(runtime());
    Animated(OneClip(k.loop, k.speed));
    EXPECT_EQ(Frames(k.deltas), k.fired);
  }
}

TEST_F(AnimatorTest, CurvesApplyInTheAnimatorStepBetweenUpdateAndLateUpdate) {
  Object& root = Make("Root");
  Object& child = Make("Child", &root);
  PoseProbe& probe = root.AddComponent<PoseProbe>();
  // Set before the first frame, because the probe reads through it in every Update.
  probe.target = &child;
  Animator& animator = root.AddComponent<Animator>();
  // The empty path means the animator's own object, so the rotation curve turns Root. Its single
  // key holds for the whole clip.
  animator.SetController(Controller(R"({
    "clips": [{"name": "Move", "length": 1, "curves": [
      {"path": "Child", "property": "position", "keys": [
        {"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [10, 0, 0]}]},
      {"path": "", "property": "rotation", "keys": [{"time": 0, "value": [0, 90, 0]}]},
      {"path": "Child", "property": "active", "keys": [
        {"time": 0, "value": true}, {"time": 0.75, "value": false}]}]}],
    "layers": [{"name": "Base Layer", "default": "Move", "states": [{"name": "Move", "clip": "Move"}]}]
  })"));
  Step(2, 0.25);  // times 0 and 0.25
  Step(1, 0.25);  // time 0.5
  // Update runs before this frame's curves are applied and still sees the pose of time 0.25, 10 *
  // 0.25 = 2.5. LateUpdate runs after them and sees time 0.5, which is 5.
  EXPECT_FLOAT_EQ(probe.inUpdate, 2.5f);
  EXPECT_FLOAT_EQ(probe.inLateUpdate, 5.0f);
  EXPECT_NEAR(root.GetTransform().LocalEulerAngles().y, 90.0f, 1e-3f);
  // An active curve does not blend: true holds from 0 until the key at 0.75 is reached.
  EXPECT_TRUE(child.ActiveSelf());
  Step(1);  // time 0.75: the constant key switches the child off
  EXPECT_FALSE(child.ActiveSelf());
  // The frame that switches the child off still moves it: 10 * 0.75 = 7.5.
  EXPECT_FLOAT_EQ(child.GetTransform().LocalPosition().x, 7.5f);
}

// Two states: "A" (one second, events at 0.5 and at its end) and "B" (one second, an event at
// 0.1), joined as `transition` says.
std::string TwoStates(const std::string& transition, const std::string& parameters = "[]") {
  return fmt::format(R"({{
    "parameters": {},
    "clips": [
      {{"name": "A", "length": 1, "events": [{{"time": 0.5, "operation": "Note", "string": "A0.5"}},
                                           {{"time": 1, "operation": "Note", "string": "A1"}}]}},
      {{"name": "B", "length": 1, "events": [{{"time": 0.1, "operation": "Note", "string": "B0.1"}}]}}],
    "layers": [{{"name": "Base Layer", "default": "A",
      "states": [{{"name": "A", "clip": "A"}}, {{"name": "B", "clip": "B"}}],
      "transitions": [{}]}}]
  }})",
                     parameters, transition);
}

TEST_F(AnimatorTest, AnExitTimeTransitionCarriesTheFramesLeftoverTime) {
  Animator& animator = Animated(TwoStates(R"({"from": "A", "to": "B", "exitTime": 0.5})"));
  Step(2, 0.32);  // times 0 and 0.32
  events.clear();
  Step(1);  // 0.32 + 0.32 crosses the exit time at 0.5: B runs the last 0.14 and fires its event
  // A0.5 lies exactly on the exit time and still fires before A is left. B then starts at 0 and
  // runs 0.64 - 0.5 = 0.14, which passes its event at 0.1.
  EXPECT_THAT(events, ElementsAre("A0.5", "B0.1"));
  EXPECT_EQ(animator.StateName(0), "B");
  EXPECT_NEAR(animator.NormalizedTime(0), 0.14f, 1e-5f);
}

TEST_F(AnimatorTest, ConditionsDecideTheTransitionAtTheNextMoment) {
  struct Case {
    const char* parameter;
    const char* condition;
    // A plain function pointer is enough, as the lambdas capture nothing. Cases that pass an empty
    // one test the parameter's default.
    void (*set)(Animator&);
    bool taken;
  };
  // Greater and less are strict: 0 is not less than 0, and 0.5 is not less than 0.5. The other
  // cases that are not taken show a value that misses, or a default that already fails the
  // condition.
  const Case cases[] = {
      {R"({"name": "p", "type": "int"})", R"("mode": "equals", "value": 2)",
       [](Animator& a) { a.SetInteger("p", 2); }, true},
      {R"({"name": "p", "type": "int"})", R"("mode": "equals", "value": 2)",
       [](Animator& a) { a.SetInteger("p", 3); }, false},
      {R"({"name": "p", "type": "int"})", R"("mode": "notEquals", "value": 0)",
       [](Animator& a) { a.SetInteger("p", -1); }, true},
      {R"({"name": "p", "type": "int", "default": 4})", R"("mode": "notEquals", "value": 4)",
       [](Animator&) {}, false},
      {R"({"name": "p", "type": "int"})", R"("mode": "greater", "value": 0)",
       [](Animator& a) { a.SetInteger("p", 1); }, true},
      {R"({"name": "p", "type": "int"})", R"("mode": "less", "value": 0)",
       [](Animator& a) { a.SetInteger("p", 0); }, false},
      {R"({"name": "p", "type": "bool"})", R"("mode": "true")",
       [](Animator& a) { a.SetBool("p", true); }, true},
      {R"({"name": "p", "type": "bool", "default": true})", R"("mode": "false")", [](Animator&) {},
       false},
      {R"({"name": "p", "type": "float"})", R"("mode": "greater", "value": 0.5)",
       [](Animator& a) { a.SetFloat("p", 0.75f); }, true},
      {R"({"name": "p", "type": "float", "default": 1})", R"("mode": "less", "value": 0.5)",
       [](Animator& a) { a.SetFloat("p", 0.5f); }, false},
      {R"({"name": "p", "type": "trigger"})", R"("mode": "trigger")",
       [](Animator& a) { a.SetTrigger("p"); }, true},
      {R"({"name": "p", "type": "trigger"})", R"("mode": "trigger")", [](Animator&) {}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.parameter) + " " + k.condition);
    RestartRuntime();
    InstallAnimatorStage(runtime());
    Animator& animator = Animated(TwoStates(
        fmt::format(R"({{"from": "A", "to": "B", "conditions": [{{"parameter": "p", {}}}]}})",
                    k.condition),
        fmt::format("[{}]", k.parameter)));
    // The first frame runs with the parameter at its default, and A has to survive it; otherwise a
    // B seen later would not prove that the set call caused the change.
    Step(1);
    EXPECT_EQ(animator.StateName(0), "A");
    k.set(animator);
    Step(1);
    EXPECT_EQ(animator.StateName(0), k.taken ? "B" : "A");
  }
}

TEST_F(AnimatorTest, ATriggerIsUsedUpByTheTransitionThatTestsIt) {
  Animator& animator = Animated(TwoStates(
      R"({"from": "A", "to": "B", "conditions": [{"parameter": "go", "mode": "trigger"}]},
         {"from": "B", "to": "A", "conditions": [{"parameter": "go", "mode": "trigger"}]})",
      R"([{"name": "go", "type": "trigger"}])"));
  // Set before any frame has run. The transition is still taken in the first frame, although that
  // frame has no time to play.
  animator.SetTrigger("go");
  Step(1);
  // Had it stayed set, B would have gone straight back to A.
  EXPECT_EQ(animator.StateName(0), "B");
  // A further frame shows that the trigger is really used up, and not merely passed over in the
  // frame that took the transition.
  Step(1);
  EXPECT_EQ(animator.StateName(0), "B");
}

// What an event's operation may do to the animator that fired it.
TEST_F(AnimatorTest, AnEventThatPlaysAStateEndsTheLayersFrameThere) {
  Animator& animator = Animated(R"({
    "clips": [{"name": "A", "length": 1, "events": [
                {"time": 0.25, "operation": "PlayState", "string": "Base Layer.B"},
                {"time": 0.5, "operation": "Note", "string": "A0.5"}]},
              {"name": "B", "length": 1, "events": [{"time": 0, "operation": "Note", "string": "B0"}]}],
    "layers": [{"name": "Base Layer", "default": "A",
      "states": [{"name": "A", "clip": "A"}, {"name": "B", "clip": "B"}]}]
  })");
  // The first frame has a delta of 0 and only enters A; the 1/3 given here is what the next frame
  // runs with.
  Step(1, 1.0 / 3.0);
  EXPECT_EQ(Frames({0.1}), "play Base Layer.B");  // A's later event is not fired
  EXPECT_EQ(animator.StateName(0), "B");
  // The event came at 0.25 of a 0.333 second frame. The 0.083 left over is dropped and not given
  // to B, unlike a transition, which carries its leftover into the new state.
  EXPECT_FLOAT_EQ(animator.NormalizedTime(0), 0.0f);
  EXPECT_EQ(Frames({0.1}), "B0");  // B starts in the next frame, with that frame's time
  EXPECT_NEAR(animator.NormalizedTime(0), 0.1f, 1e-5f);
}

TEST_F(AnimatorTest, PlayFromUpdateStartsTheStateInThatFramesAnimatorStep) {
  Animator& animator = Animated(TwoStates(R"({"from": "B", "to": "A", "exitTime": 1})"));
  UpdatePlayer& player = animator.GetObject().AddComponent<UpdatePlayer>();
  Step(2, 0.25);  // times 0 and 0.25
  // Set between frames, so the next Update picks it up before that frame's animator step.
  player.state = "Base Layer.B";
  // B gets the whole 0.25 and passes its event at 0.1. A was at 0.25 and would have reached its
  // own event at 0.5 in this frame, but it has been replaced before the step runs.
  EXPECT_EQ(Frames({0.25}), "B0.1");  // B's events of the whole delta fire in that frame
  EXPECT_EQ(animator.StateName(0), "B");
  EXPECT_FLOAT_EQ(animator.NormalizedTime(0), 0.25f);
}

TEST_F(AnimatorTest, TransitionsThatAlwaysHoldDoNotHangTheFrame) {
  // Neither transition has an exit time and p stays true, so each arrival allows the next
  // departure at the same moment without using up any time. Only a limit on transitions per frame
  // can end that.
  Animator& animator = Animated(TwoStates(
      R"({"from": "A", "to": "B", "conditions": [{"parameter": "p", "mode": "true"}]},
         {"from": "B", "to": "A", "conditions": [{"parameter": "p", "mode": "true"}]})",
      R"([{"name": "p", "type": "bool", "default": true}])"));
  Step(3);
  EXPECT_FLOAT_EQ(animator.NormalizedTime(0), 0.0f);  // the frame's time was dropped
}

TEST_F(AnimatorTest, AnEventThatSetsAParameterTakesTheTransitionAtOnceWithTheLeftover) {
  Animator& animator = Animated(R"({
    "parameters": [{"name": "state", "type": "int"}],
    "clips": [{"name": "A", "length": 1, "events": [
                {"time": 0.25, "operation": "SetState", "int": 2},
                {"time": 0.5, "operation": "Note", "string": "A0.5"}]},
              {"name": "B", "length": 1, "events": [{"time": 0, "operation": "Note", "string": "B0"}]}],
    "layers": [{"name": "Base Layer", "default": "A",
      "states": [{"name": "A", "clip": "A"}, {"name": "B", "clip": "B"}],
      "transitions": [{"from": "A", "to": "B",
                       "conditions": [{"parameter": "state", "mode": "equals", "value": 2}]}]}]
  })");
  Step(1, 1.0 / 3.0);
  // The frame reaches 0.25, the event sets the parameter, and the conditions are tested there and
  // then instead of at the end of the frame. B's event at 0 therefore fires in the same frame.
  EXPECT_EQ(Frames({0.1}), "state 2 B0");
  EXPECT_EQ(animator.GetInteger("state"), 2);
  EXPECT_EQ(animator.StateName(0), "B");
  // B receives what was left when the event fired: 0.333 - 0.25 = 0.083 seconds.
  EXPECT_NEAR(animator.NormalizedTime(0), 1.0f / 3.0f - 0.25f, 1e-5f);
}

// A touch effect grows for half a second and removes itself with the event at its end; one that
// switches itself off instead stops just the same.
TEST_F(AnimatorTest, AnEventThatDestroysOrHidesItsObjectStopsTheAnimatorThere) {
  struct Case {
    const char* operation;
    bool destroyed;
  };
  for (const Case& k : {Case{"End", true}, Case{"Hide", false}}) {
    SCOPED_TRACE(k.operation);
    RestartRuntime();
    InstallAnimatorStage(runtime());
    // The list belongs to the fixture, so restarting the runtime does not empty it; without this
    // the second case would start with the first one's "end".
    events.clear();
    Object& canvas = Make("Canvas");
    // Two events share the clip's last moment. Equal times keep the order of the file, so the
    // stopping event comes first and "after" shows whether the walk went on.
    Animator& effect = Animated(fmt::format(R"({{
      "clips": [{{"name": "Tap", "length": 0.5, "curves": [
                  {{"path": "", "property": "scale", "keys": [{{"time": 0, "value": [1, 1, 1]}},
                                                             {{"time": 0.5, "value": [2, 2, 2]}}]}}],
                 "events": [{{"time": 0.5, "operation": "{}"}},
                            {{"time": 0.5, "operation": "Note", "string": "after"}}]}}],
      "layers": [{{"name": "Base Layer", "default": "Tap", "states": [{{"name": "Tap", "clip": "Tap"}}]}}]
    }})",
                                            k.operation),
                                "TouchEffect", &canvas);
    // `effect` is a plain reference and must not be used once the object is destroyed. The Ref can
    // be, because it compares equal to null from then on.
    Ref<Object> object = &effect.GetObject();
    Step(2, 0.25);  // times 0 and 0.25
    EXPECT_FLOAT_EQ(object->GetTransform().LocalScale().x, 1.5f);
    Step(1);
    EXPECT_EQ(object == nullptr, k.destroyed);
    if (!k.destroyed) {
      EXPECT_FALSE(object->ActiveSelf());
      // The clip has reached 0.5, where the curve would give a scale of 2. The object keeps 1.5,
      // the pose of the frame before.
      EXPECT_FLOAT_EQ(object->GetTransform().LocalScale().x, 1.5f);  // no curve after the stop
    }
    // Nothing after the event that stopped it, even at the same time.
    EXPECT_THAT(events, ElementsAre(k.destroyed ? "end" : "hide"));
    // More frames after the stop, to show that the animator neither resumes nor reports an error
    // about an object that is gone or hidden.
    Step(2);
    // A destroyed effect has also left its parent's list of children; a hidden one stays in it.
    EXPECT_EQ(canvas.GetTransform().ChildCount(), k.destroyed ? 0u : 1u);
    EXPECT_EQ(runtime().FirstContentError(), "");
  }
}

TEST_F(AnimatorTest, WhileInactiveAnAnimatorHoldsAndThenGoesOnWhereItWas) {
  struct Case {
    const char* what;
    // One function both pauses and resumes, so each case undoes exactly what it did.
    void (*pause)(Animator&, bool paused);
  };
  const Case cases[] = {
      {"object inactive", [](Animator& a, bool paused) { a.GetObject().SetActive(!paused); }},
      {"parent inactive",
       [](Animator& a, bool paused) {
         // Needs a parent, which is why this test makes the animated object below "Parent".
         a.GetTransform().GetParent()->GetObject().SetActive(!paused);
       }},
      {"animator disabled", [](Animator& a, bool paused) { a.SetEnabled(!paused); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    RestartRuntime();
    InstallAnimatorStage(runtime());
    Object& parent = Make("Parent");
    Animator& animator = Animated(OneClip(false), "Animated", &parent);
    Step(1, 0.25);
    Step(1, 0.25);  // time 0.25
    k.pause(animator, true);
    events.clear();
    // Four frames of 0.25 would have taken the clip from 0.25 past its events at 0.5 and 1 if the
    // animator had not been held.
    Step(4, 0.25);
    EXPECT_THAT(events, IsEmpty());
    EXPECT_FLOAT_EQ(animator.NormalizedTime(0), 0.25f);
    k.pause(animator, false);
    // Only this frame's 0.25 is added, taking the clip from 0.25 to 0.5; the time spent paused is
    // not made up. The event at 0 does not fire again, so the state was not entered anew.
    EXPECT_EQ(Frames({0.25}), "0.5");
  }
}

TEST_F(AnimatorTest, AnimatorsAdvanceInHierarchyOrder) {
  const std::string clip = R"({
    "clips": [{"name": "A", "length": 1, "events": [{"time": 0, "operation": "Note", "string": "0"}]}],
    "layers": [{"name": "L", "default": "A", "states": [{"name": "A", "clip": "A"}]}]})";
  Object& first = Make("First");
  Object& second = Make("Second");
  Animator& b = Animated(clip, "B");
  Animator& a = Animated(clip, "A", &first);  // made later, but under the first root
  // Second was a root made before B and now hangs below it. The tree is First with A, then B with
  // Second and C, so the expected order is a, b, c, while the order of creation was b, a, c.
  second.GetTransform().SetParent(&b.GetTransform());
  Animator& c = Animated(clip, "C", &second);
  // The tags are set before the first frame, since the events at time 0 fire in it.
  a.GetComponent<Recorder>()->tag = "a";
  b.GetComponent<Recorder>()->tag = "b";
  c.GetComponent<Recorder>()->tag = "c";
  Step(1);
  EXPECT_THAT(events, ElementsAre("a0", "b0", "c0"));
}

TEST_F(AnimatorTest, AnEventReachesEveryComponentWithItsOperationOrIsReportedOnce) {
  Animator& animator = Animated(R"({
    "clips": [{"name": "A", "length": 1, "events": [
      {"time": 0, "operation": "Note", "string": "x"},
      {"time": 0, "operation": "Count", "string": "not an int"},
      {"time": 0.5, "operation": "Count", "string": "again"}]}],
    "layers": [{"name": "L", "default": "A", "states": [{"name": "A", "clip": "A", "loop": true}]}]})",
                                "Panel");
  Recorder& second = animator.GetObject().AddComponent<Recorder>();
  second.out = &events;
  second.tag = "second ";
  animator.GetComponent<Recorder>()->tag = "first ";
  // The frames stand at 0, 0.3, 0.6, 0.9 and 1.2. The clip loops at 1, so "x" fires in the first
  // frame and again in the last, each time reaching both recorders in the order they were added.
  Step(5, 0.3);  // times 0 to 1.2
  EXPECT_THAT(events, ElementsAre("first x", "second x", "first x", "second x"));
  std::vector<std::string> reported;
  for (const std::string& line : LogLines()) {
    if (line.find("content error") != std::string::npos) reported.push_back(line);
  }
  // Count goes unanswered three times, at 0, at 0.5 and at 0 of the second pass, with two
  // different strings. One line is expected, which names the operation and the kind of argument
  // but not its value.
  EXPECT_THAT(reported,
              ElementsAre("content error: (made at run time): Panel: Animator: the animation "
                          "event Count with a string reaches no component of this object"));
}

TEST_F(AnimatorTest, PlayAndParametersByNameWithBadNamesReported) {
  Animator& animator = Animated(R"({
    "parameters": [{"name": "state", "type": "int", "default": 3}, {"name": "option", "type": "bool"}],
    "clips": [{"name": "A", "length": 1}],
    "layers": [{"name": "Base Layer", "default": "A", "states": [{"name": "A", "clip": "A"}, {"name": "B", "clip": "A"}]},
               {"name": "Fader", "default": "A", "states": [{"name": "A", "clip": "A"}, {"name": "Cover", "clip": "A"}]}]})");
  // Defaults can be read as soon as the controller is set, before any frame has run.
  EXPECT_EQ(animator.GetInteger("state"), 3);
  animator.SetInteger("state", -7);
  EXPECT_EQ(animator.GetInteger("state"), -7);
  animator.SetBool("option", !animator.GetBool("option"));
  EXPECT_TRUE(animator.GetBool("option"));

  Step(2, 0.25);  // times 0 and 0.25
  animator.Play("Fader.Cover");
  // Play shows at once, with no frame in between. The part before the dot picks the layer, here
  // index 1.
  EXPECT_EQ(animator.StateName(1), "Cover");
  EXPECT_FLOAT_EQ(animator.NormalizedTime(1), 0.0f);
  EXPECT_FLOAT_EQ(animator.NormalizedTime(0), 0.25f);  // the other layer plays on
  animator.Play("B");                                  // no layer: the first
  EXPECT_EQ(animator.StateName(0), "B");
  // Through the registry, as a button or an event calls it.
  EXPECT_EQ(registry().Invoke(animator, "Play", OpArg(std::string("Base Layer.A"))), "");
  EXPECT_EQ(animator.StateName(0), "A");

  ClearLog();
  animator.Play("Fader.Uncover");
  animator.Play("Fader.Uncover");
  // "option" is a bool, so this call is refused and logged, and the value stays true. Reading a
  // name that does not exist logs as well and gives 0.
  animator.SetInteger("option", 1);
  EXPECT_EQ(animator.GetInteger("missing"), 0);
  EXPECT_EQ(animator.StateName(1), "Cover");
  EXPECT_EQ(animator.GetBool("option"), true);
  // ElementsAre asks for exactly three lines in the order of the calls, so it also shows that the
  // repeated Play of "Fader.Uncover" was logged once.
  EXPECT_THAT(
      LogLines(),
      ElementsAre(
          HasSubstr(R"(Animator: Play: no state "Fader.Uncover" in anim/test.json)"),
          HasSubstr(R"(Animator: the parameter "option" in anim/test.json is not an integer)"),
          HasSubstr(R"(Animator: no parameter "missing" in anim/test.json)")));
}

// A button or an event carries one argument, so parameters are set from "name=value", read by
// the parameter's own type; anything else changes nothing and is reported once.
TEST_F(AnimatorTest, SetParameterReadsTheValueByTheParametersType) {
  Animator& animator = Animated(R"({
    "parameters": [{"name": "state", "type": "int"}, {"name": "option", "type": "bool"},
                   {"name": "blend", "type": "float"}, {"name": "go", "type": "trigger"}],
    "clips": [{"name": "A", "length": 1}],
    "layers": [{"name": "Base Layer", "default": "A", "states": [{"name": "A", "clip": "A"}]}]})");
  // The accepted assignments come first and the refused ones name the same parameters again, so a
  // refused value that got through would overwrite an accepted one and show in the checks at the
  // end.
  const struct {
    const char* assignment;
    const char* error;  // empty: accepted
  } cases[] = {
      {"state=2", ""},
      {"option=true", ""},
      {"blend=0.75", ""},
      {"state=2.5", "needs a whole number"},
      {"state=", "is not name=value"},
      {"state", "is not name=value"},
      {"=3", "is not name=value"},
      {"option=1", "needs true or false"},
      {"blend=fast", "needs a number"},
      {"go=true", "names a trigger"},
      {"missing=1", R"(no parameter "missing")"},
  };
  for (const auto& c : cases) {
    ClearLog();
    // The result is empty even for a bad assignment: the operation was found and took its string.
    // What is wrong inside the string goes to the log instead.
    EXPECT_EQ(registry().Invoke(animator, "SetParameter", OpArg(std::string(c.assignment))), "");
    // An empty `error` means that the log must stay empty too. ClearLog at the top of the loop
    // keeps each case to its own lines.
    if (*c.error) {
      EXPECT_THAT(LogLines(), ElementsAre(HasSubstr(c.error))) << c.assignment;
    } else {
      EXPECT_THAT(LogLines(), IsEmpty()) << c.assignment;
    }
  }
  // Only the accepted ones changed anything.
  EXPECT_EQ(animator.GetInteger("state"), 2);
  EXPECT_TRUE(animator.GetBool("option"));
  EXPECT_FLOAT_EQ(animator.GetFloat("blend"), 0.75f);
}

TEST_F(AnimatorTest, ACurveOnAMissingObjectIsReportedAtBindTime) {
  Object& root = Make("Fader");
  Make("Cover", &root);
  Animator& animator = root.AddComponent<Animator>();
  animator.SetController(Controller(R"({
    "clips": [{"name": "A", "length": 1, "curves": [
      {"path": "Cover", "property": "scale", "keys": [{"time": 0, "value": [2, 2, 2]}]},
      {"path": "Cover/Image", "property": "active", "keys": [{"time": 0, "value": false}]}]}],
    "layers": [{"name": "L", "default": "A", "states": [{"name": "A", "clip": "A"}]}]})"));
  // Several frames are run so that a report repeated in each one would show in the count of lines
  // below.
  Step(3);
  // The message leads from the object and field to the controller's path and then to the curve
  // inside it. "(made at run time)" stands in the place where an object from a scene has its scene
  // file.
  EXPECT_EQ(runtime().FirstContentError(),
            "content error: (made at run time): Fader: Animator._controller: anim/test.json: "
            "clips[0].curves[1].path: no object \"Cover/Image\" below \"Fader\"");
  int lines = 0;
  for (const std::string& line : LogLines())
    lines += line.find("content error") != std::string::npos;
  EXPECT_EQ(lines, 1);
  // The curves that did bind still play.
  EXPECT_FLOAT_EQ(root.GetTransform().FindChild("Cover")->LocalScale().x, 2.0f);
}

// A panel slides in by its rectangle's anchored position and grows by its size; a UI curve on
// an object without a rectangle is reported when it binds, and the other curves still play.
TEST_F(AnimatorTest, UiCurvesMoveAndSizeTheTargetsRectangle) {
  Object& root = Make("Menu");
  UiRect& panel = Make("Panel", &root).AddComponent<UiRect>();
  Make("Plain", &root);
  Animator& animator = root.AddComponent<Animator>();
  // Keys for these two properties are pairs, not the three numbers that position and scale take.
  // The last curve aims at Plain, which exists but has no UiRect, so its path resolves and the
  // property is what fails.
  animator.SetController(Controller(R"({
    "clips": [{"name": "SlideIn", "length": 1, "curves": [
      {"path": "Panel", "property": "anchoredPosition",
       "keys": [{"time": 0, "value": [-1080, 0]}, {"time": 1, "value": [0, 0]}]},
      {"path": "Panel", "property": "size",
       "keys": [{"time": 0, "value": [400, 200]}, {"time": 1, "value": [800, 600]}]},
      {"path": "Plain", "property": "size", "keys": [{"time": 0, "value": [1, 1]}]}]}],
    "layers": [{"name": "L", "default": "SlideIn",
                "states": [{"name": "SlideIn", "clip": "SlideIn"}]}]})"));
  Step(3, 0.25);  // frames at 0, 0.25 and 0.5 s: half way
  // Half way from -1080 to 0 is -540. In the same way the size is half way between 400 by 200 and
  // 800 by 600, which is 600 by 400.
  EXPECT_FLOAT_EQ(panel.AnchoredPosition().x, -540.0f);
  EXPECT_FLOAT_EQ(panel.SizeDelta().x, 600.0f);
  EXPECT_FLOAT_EQ(panel.SizeDelta().y, 400.0f);
  EXPECT_EQ(runtime().FirstContentError(),
            "content error: (made at run time): Menu: Animator._controller: anim/test.json: "
            "clips[0].curves[2].property: \"Plain\" has no UiRect to move");
}

// A screen fader: one integer "state" picks one of four fades; each fade-in ends in an event
// that would execute the armed scene load, each fade-out switches the cover off at its end.
constexpr const char* kFourStateFader = R"({
  "parameters": [{"name": "state", "type": "int"}],
  "clips": [
    {"name": "Idle", "length": 1},
    {"name": "WhiteFadeOut", "length": 0.5, "curves": [
      {"path": "White", "property": "active", "keys": [{"time": 0, "value": true}, {"time": 0.5, "value": false}]},
      {"path": "White", "property": "scale", "keys": [{"time": 0, "value": [1, 1, 1]}, {"time": 0.5, "value": [0, 0, 0]}]}]},
    {"name": "WhiteFadeIn", "length": 0.5, "curves": [
      {"path": "White", "property": "active", "keys": [{"time": 0, "value": true}]},
      {"path": "White", "property": "scale", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.5, "value": [1, 1, 1]}]}],
     "events": [{"time": 0.5, "operation": "Note", "string": "load"}]},
    {"name": "BlackFadeOut", "length": 0.5, "curves": [
      {"path": "Black", "property": "active", "keys": [{"time": 0, "value": true}, {"time": 0.5, "value": false}]}]},
    {"name": "BlackFadeIn", "length": 0.5, "curves": [
      {"path": "Black", "property": "active", "keys": [{"time": 0, "value": true}]}],
     "events": [{"time": 0.5, "operation": "Note", "string": "load"}]}],
  "layers": [{"name": "Fader", "default": "Idle",
    "states": [{"name": "Idle", "clip": "Idle", "loop": true},
               {"name": "ScreenWhiteFadeOut", "clip": "WhiteFadeOut"},
               {"name": "ScreenWhiteFadeIn", "clip": "WhiteFadeIn"},
               {"name": "ScreenBlackFadeOut", "clip": "BlackFadeOut"},
               {"name": "ScreenBlackFadeIn", "clip": "BlackFadeIn"}],
    "transitions": [
      {"from": "any", "to": "ScreenWhiteFadeOut", "conditions": [{"parameter": "state", "mode": "equals", "value": 1}]},
      {"from": "any", "to": "ScreenWhiteFadeIn", "conditions": [{"parameter": "state", "mode": "equals", "value": 2}]},
      {"from": "any", "to": "ScreenBlackFadeOut", "conditions": [{"parameter": "state", "mode": "equals", "value": 3}]},
      {"from": "any", "to": "ScreenBlackFadeIn", "conditions": [{"parameter": "state", "mode": "equals", "value": 4}]}]}]
})";

TEST_F(AnimatorTest, AFourStateFaderFollowsOneIntegerParameter) {
  Animator& animator = Animated(kFourStateFader, "Screen");
  // The children are made after the controller was set but before the first frame, and the curves
  // still find them, so paths are not looked up when the controller is set.
  Object& white = Make("White", &animator.GetObject());
  Object& black = Make("Black", &animator.GetObject());
  white.SetActive(false);
  black.SetActive(false);
  // Enters Idle with a delta of 0 and leaves 0.25 for the frame that follows.
  Step(1, 0.25);
  EXPECT_EQ(animator.StateName(0), "Idle");

  animator.SetInteger("state", 2);
  // The transition is taken at the start of the frame, so the fade receives the full 0.25. That is
  // half of its 0.5 seconds, hence the scale of 0.5 below.
  EXPECT_EQ(Frames({0.25}), "");
  EXPECT_EQ(animator.StateName(0), "ScreenWhiteFadeIn");
  EXPECT_TRUE(white.ActiveSelf());
  EXPECT_FLOAT_EQ(white.GetTransform().LocalScale().x, 0.5f);
  // The parameter still says 2, but the fade does not restart: it covers and fires once.
  EXPECT_EQ(Frames({0.25, 0.25, 0.25}), "load |  | ");
  EXPECT_FLOAT_EQ(white.GetTransform().LocalScale().x, 1.0f);

  animator.SetInteger("state", 1);
  // The fade-in has finished and is holding its end, and a transition from "any" still leaves it.
  // The fade-out stands at 0.25, 0.5 and 0.5 in these frames and has no events to fire.
  EXPECT_EQ(Frames({0.25, 0.25, 0.25}), " |  | ");
  EXPECT_EQ(animator.StateName(0), "ScreenWhiteFadeOut");
  // The active curve's second key, at 0.5, switches the cover off at the moment its scale reaches
  // 0.
  EXPECT_FALSE(white.ActiveSelf());

  animator.SetInteger("state", 4);
  // The event sits at the end of the half-second clip, so the frame at 0.25 is silent and the one
  // at 0.5 fires it.
  EXPECT_EQ(Frames({0.25, 0.25}), " | load");
  EXPECT_TRUE(black.ActiveSelf());
  animator.SetInteger("state", 3);
  // The fade needs two frames of 0.25 to reach the key that switches Black off. The third shows
  // that it stays off while the clip holds its end.
  Step(3, 0.25);
  EXPECT_EQ(animator.StateName(0), "ScreenBlackFadeOut");
  EXPECT_FALSE(black.ActiveSelf());
}

}  // namespace
}  // namespace tovel
