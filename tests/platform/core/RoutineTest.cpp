// Where each kind of wait resumes in the frame, and when routines stop.

#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "support/Harness.h"

namespace tovel {
namespace {

using ::testing::ElementsAre;
using Events = std::vector<std::string>;

// Marks the frame's walks in the event list so a routine's resumption can be placed among them.
class Marker : public Component {
 public:
  // Keeps a pointer to the fixture's list rather than a copy, so what the hooks record shows up
  // directly in the test's `events`.
  explicit Marker(Events& events) : _events(&events) {}
  void FixedUpdate() override { _events->push_back("FixedUpdate"); }
  void Update() override {
    _events->push_back("Update");
    // Runs after "Update" is recorded, so whatever a routine records when started here lands
    // between "Update" and "LateUpdate".
    if (onUpdate) onUpdate();
  }
  void LateUpdate() override { _events->push_back("LateUpdate"); }
  std::function<void()> onUpdate;

 private:
  Events* _events;
};

class RoutineTest : public testing::RuntimeTest {
 protected:
  // Also called by hand after RestartRuntime() in the stopping test, so it must set both `owner`
  // and `marker` anew.
  void SetUp() override {
    owner = &Make("Owner");
    marker = &owner->AddComponent<Marker>(events);
  }
  // A routine that records each step as "<name><step>" and then waits with `wait`, `steps` times.
  std::function<Wait()> Recording(std::string name, Wait wait, int steps) {
    // The counter `i` lives inside the closure, so each copy counts for itself. With steps = 3 the
    // calls record r0, r1 and r2; the first two return `wait` and the third, where ++i reaches 3,
    // returns Done.
    return [this, name, wait, steps, i = 0]() mutable -> Wait {
      events.push_back(name + std::to_string(i));
      return ++i < steps ? wait : Wait::Done();
    };
  }
  // Starts the routine inside Update of frame `frame`.
  void StartInUpdate(std::uint64_t frame, std::function<Wait()> step) {
    // The hook stays installed for later frames; the frame check is what keeps the routine from
    // being started again on every Update. Until that frame `id` keeps its default value.
    marker->onUpdate = [this, frame, step] {
      if (Time::frameCount() == frame) id = marker->StartRoutine(step);
    };
  }
  // Swaps the contents out instead of replacing the list, so the address held by Marker stays good
  // and each expectation sees only the frames stepped since the last call.
  Events FrameEvents() {
    Events out;
    out.swap(events);
    return out;
  }
  Object* owner = nullptr;
  Marker* marker = nullptr;
  Events events;
  RoutineId id;
};

// Frame 0 passes with no routine. r0 is recorded inside StartRoutine itself, during Update of
// frame 1, and each later step comes one frame on, between Update and LateUpdate.
TEST_F(RoutineTest, TheFirstStepRunsAtOnceAndNextFrameResumesAfterUpdate) {
  StartInUpdate(1, Recording("r", Wait::NextFrame(), 3));
  Step(2);  // frame 1 has no physics step at 1/60
  EXPECT_THAT(FrameEvents(), ElementsAre("Update", "LateUpdate", "Update", "r0", "LateUpdate"));
  Step();
  EXPECT_THAT(FrameEvents(), ElementsAre("FixedUpdate", "Update", "r1", "LateUpdate"));
  Step();
  EXPECT_THAT(FrameEvents(), ElementsAre("FixedUpdate", "Update", "r2", "LateUpdate"));
  // r2 was the third step and returned Done, which ends the routine without a StopRoutine call.
  EXPECT_FALSE(marker->IsRoutineRunning(id));
}

// r1 still belongs to frame 0, because the wait was returned before that frame's end was reached.
// Waiting again from within the end-of-frame pass means the next frame's pass, so r2 appears only
// after the second Step.
TEST_F(RoutineTest, EndOfFrameResumesAfterLateUpdateOfTheSameFrame) {
  StartInUpdate(0, Recording("r", Wait::EndOfFrame(), 3));
  Step();
  EXPECT_THAT(FrameEvents(), ElementsAre("Update", "r0", "LateUpdate", "r1"));
  Step();
  EXPECT_THAT(FrameEvents(), ElementsAre("Update", "LateUpdate", "r2"));
}

// Frames without a physics step leave the routine waiting, however many go by; r1 has to wait for
// the first FixedUpdate, in the third frame.
TEST_F(RoutineTest, PhysicsStepResumesAfterEachStepsHooks) {
  StartInUpdate(0, Recording("r", Wait::PhysicsStep(), 4));
  Step(2);  // frames 0 and 1 run no physics step
  EXPECT_THAT(FrameEvents(), ElementsAre("Update", "r0", "LateUpdate", "Update", "LateUpdate"));
  Step();
  EXPECT_THAT(FrameEvents(), ElementsAre("FixedUpdate", "r1", "Update", "LateUpdate"));
  // The longer time applies after this frame has run, so this frame still has a single physics
  // step and the jump shows in the next one.
  Step(1, 0.1);  // then T jumps by 0.1 s
  EXPECT_THAT(FrameEvents(), ElementsAre("FixedUpdate", "r2", "Update", "LateUpdate"));
  Step();  // five steps in one frame: the routine resumes after the first of them
  EXPECT_THAT(FrameEvents(), ElementsAre("FixedUpdate", "r3", "FixedUpdate", "FixedUpdate",
                                         "FixedUpdate", "FixedUpdate", "Update", "LateUpdate"));
}

TEST_F(RoutineTest, ADelayResumesInTheFirstFrameWhoseGameTimeHasReachedIt) {
  std::vector<float> resumedAt;
  // Each new delay counts from the time of the resumption that asked for it: 0.1 s from T = 0
  // gives frame 6, and 0.1 s from there gives frame 12. The 20 frames stepped below go past both.
  StartInUpdate(0, [&, i = 0]() mutable -> Wait {
    resumedAt.push_back(Time::time());
    return ++i < 3 ? Wait::Seconds(0.1) : Wait::Done();
  });
  Step(20);
  // Started at T = 0; frames are 1/60 apart, so 0.1 s is reached exactly at frame 6, then 12.
  ASSERT_EQ(resumedAt.size(), 3u);
  EXPECT_FLOAT_EQ(resumedAt[0], 0.0f);
  EXPECT_NEAR(resumedAt[1], 6.0 / 60.0, 1e-6);
  EXPECT_NEAR(resumedAt[2], 12.0 / 60.0, 1e-6);
}

// The delay is already over when r0 returns it in Update of frame 0, yet r1 must not run in the
// same frame; otherwise a routine looping on a zero delay could keep one frame busy for good.
TEST_F(RoutineTest, AZeroDelayStillWaitsForTheNextFrame) {
  StartInUpdate(0, Recording("r", Wait::Seconds(0), 2));
  Step();
  EXPECT_THAT(FrameEvents(), ElementsAre("Update", "r0", "LateUpdate"));
  Step();
  EXPECT_THAT(FrameEvents(), ElementsAre("Update", "r1", "LateUpdate"));
}

TEST_F(RoutineTest, RoutinesResumeInTheOrderTheyStarted) {
  marker->onUpdate = [this] {
    if (Time::frameCount() != 0) return;
    marker->StartRoutine(Recording("a", Wait::NextFrame(), 2));
    marker->StartRoutine(Recording("b", Wait::NextFrame(), 2));
  };
  Step(2);
  EXPECT_THAT(FrameEvents(),
              ElementsAre("Update", "a0", "b0", "LateUpdate", "Update", "a1", "b1", "LateUpdate"));
}

// A routine is tied to its component and to the active state of the object, inherited from parents
// too, but not to the component's enabled flag.
TEST_F(RoutineTest, ARoutineStopsWhenItsOwnerIsDestroyedOrItsObjectDeactivated) {
  struct Case {
    const char* what;
    std::function<void()> act;
    bool stops;
  };
  // The actions reach `marker` and `owner` through `this` when they are called, so they act on the
  // objects made for the current case and not on those present when the table was built.
  const Case cases[] = {
      {"owner destroyed", [this] { world().Destroy(*marker); }, true},
      {"object destroyed", [this] { world().Destroy(*owner); }, true},
      {"object deactivated", [this] { owner->SetActive(false); }, true},
      {"parent deactivated",
       [this] {
         Object& parent = Make("Parent");
         owner->GetTransform().SetParent(&parent.GetTransform());
         parent.SetActive(false);
       },
       true},
      {"component only disabled", [this] { marker->SetEnabled(false); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RestartRuntime();
    events.clear();
    SetUp();
    int steps = 0;
    RoutineId r = marker->StartRoutine([&steps]() -> Wait {
      ++steps;
      return Wait::NextFrame();
    });
    // The first step ran in StartRoutine and this frame runs the second, which shows the routine
    // was alive before the action.
    Step();
    ASSERT_EQ(steps, 2);
    c.act();
    Step(3);
    // A surviving routine gains one step for each of the three frames, 2 + 3 = 5; a stopped one
    // stays at 2.
    EXPECT_EQ(steps, c.stops ? 2 : 5);
    EXPECT_EQ(world().Routines().IsRunning(r), !c.stops);
  }
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectIsRefusedAndLogged) {
  owner->SetActive(false);
  int steps = 0;
  RoutineId r = marker->StartRoutine([&steps]() -> Wait {
    ++steps;
    return Wait::Done();
  });
  // A refused start returns an id that tests false, and not even the immediate first step is run.
  EXPECT_FALSE(r);
  EXPECT_EQ(steps, 0);
  EXPECT_TRUE(LogHas("routine not started: object \"Owner\" is inactive"));
}

TEST_F(RoutineTest, StopFromAnywhereIncludingInsideItsOwnStep) {
  RoutineId self;
  int selfSteps = 0;
  self = marker->StartRoutine([&]() -> Wait {
    // The first step runs before StartRoutine has returned, when `self` is not yet assigned, so
    // the stop waits for the second step. The NextFrame returned after stopping must not queue the
    // routine again.
    if (++selfSteps == 2) marker->StopRoutine(self);
    return Wait::NextFrame();
  });
  int otherSteps = 0;
  RoutineId other = marker->StartRoutine([&]() -> Wait {
    ++otherSteps;
    return Wait::EndOfFrame();
  });
  Step();
  marker->StopRoutine(other);
  Step(3);
  EXPECT_EQ(selfSteps, 2);
  EXPECT_EQ(otherSteps, 2) << "the first step at start, one at the end of frame 0";
  EXPECT_EQ(world().Routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, ARoutineMayStartAnotherThatWaitsForTheNextPass) {
  marker->onUpdate = [this] {
    if (Time::frameCount() != 0) return;
    marker->StartRoutine([this, i = 0]() mutable -> Wait {
      events.push_back("outer" + std::to_string(i));
      // Starts on the second step, at the end of frame 0. inner0 is recorded at once, but the pass
      // already under way does not pick up the new wait, so inner1 comes at the end of frame 1.
      if (i++ == 1) marker->StartRoutine(Recording("inner", Wait::EndOfFrame(), 2));
      return i < 2 ? Wait::EndOfFrame() : Wait::Done();
    });
  };
  Step(2);
  EXPECT_THAT(FrameEvents(), ElementsAre("Update", "outer0", "LateUpdate", "outer1", "inner0",
                                         "Update", "LateUpdate", "inner1"));
}

}  // namespace
}  // namespace tovel
