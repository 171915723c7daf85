// A suspended runtime (a full-screen ad video is up): what stops and what goes on.

#include <chrono>
#include <string>
#include <thread>

#include <gmock/gmock.h>

#include "support/Harness.h"

namespace tovel {
namespace {

// Counts hook calls so that two snapshots can tell which hooks ran between them.
class Counter : public Component {
 public:
  void FixedUpdate() override { ++fixed; }
  void Update() override { ++updates; }
  void LateUpdate() override { ++lateUpdates; }
  int fixed = 0;
  int updates = 0;
  int lateUpdates = 0;
};

class SuspensionTest : public testing::RuntimeTest {
 protected:
  // Sets up one counter for each thing a suspension may stop. The four routines never return Done,
  // so a count that stands still means the routine was not resumed, not that it finished.
  void SetUp() override {
    Object& owner = Make("Owner");
    counter = &owner.AddComponent<Counter>();
    runtime().Stages().animators = [this](float) { ++animatorSteps; };
    runtime().Stages().render = [this] { ++renders; };
    counter->StartRoutine([this]() -> Wait {
      ++frameRoutine;
      return Wait::NextFrame();
    });
    counter->StartRoutine([this]() -> Wait {
      ++endOfFrameRoutine;
      return Wait::EndOfFrame();
    });
    counter->StartRoutine([this]() -> Wait {
      ++delayRoutine;
      return Wait::Seconds(0.05);
    });
    counter->StartRoutine([this]() -> Wait {
      ++physicsRoutine;
      return Wait::PhysicsStep();
    });
    Step(2);
  }

  // A snapshot of all counters and both clock readings, taken by value so that later frames do not
  // change it.
  struct Counts {
    int fixed, updates, lateUpdates, animators, renders, frame, endOfFrame, delay, physics;
    float time;
    std::uint64_t frames;
  };
  Counts Now() const {
    // Filled by position, so the order must match the members of Counts; two swapped ints would
    // compile and compare the wrong counters.
    return {counter->fixed, counter->updates, counter->lateUpdates, animatorSteps,
            renders,        frameRoutine,     endOfFrameRoutine,    delayRoutine,
            physicsRoutine, Time::time(),     Time::frameCount()};
  }

  Counter* counter = nullptr;
  int animatorSteps = 0;
  int renders = 0;
  int frameRoutine = 0;
  int endOfFrameRoutine = 0;
  int delayRoutine = 0;
  int physicsRoutine = 0;
};

TEST_F(SuspensionTest, TheGameClockPhysicsRoutinesAndAnimatorsStopWhileHooksAndDrawingGoOn) {
  runtime().SetSuspended(true);
  EXPECT_TRUE(runtime().IsSuspended());
  Step();  // the frame it was set in: T has just advanced once more
  const Counts before = Now();
  const float unscaledBefore = Time::unscaledTime();
  // Lets real time pass, so the unscaled clock has a measurable gap to show while game time stands
  // still.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Step(30);  // half a second of game time, were it running
  const Counts during = Now();
  // Everything is held as double so that ints, the float time and the 64-bit frame count fit one
  // table. `runs` picks the check: strictly more, or exactly equal.
  struct Row {
    const char* what;
    double before, during;
    bool runs;
  };
  const Row rows[] = {
      {"FixedUpdate", double(before.fixed), double(during.fixed), false},
      {"physics-step routine", double(before.physics), double(during.physics), false},
      {"next-frame routine", double(before.frame), double(during.frame), false},
      {"end-of-frame routine", double(before.endOfFrame), double(during.endOfFrame), false},
      {"delay routine", double(before.delay), double(during.delay), false},
      {"animators", double(before.animators), double(during.animators), false},
      {"game time", double(before.time), double(during.time), false},
      {"Update", double(before.updates), double(during.updates), true},
      {"LateUpdate", double(before.lateUpdates), double(during.lateUpdates), true},
      {"rendering", double(before.renders), double(during.renders), true},
      {"frame count", double(before.frames), double(during.frames), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.runs) {
      EXPECT_GT(row.during, row.before);
    } else {
      // Exact equality is meant for game time too: a suspended clock must not creep even by a
      // rounding error.
      EXPECT_EQ(row.during, row.before);
    }
  }
  EXPECT_GT(Time::unscaledTime(), unscaledBefore);

  // Nothing is restarted by hand after this: the same four routines must go on from the waits they
  // held when the suspension began.
  runtime().SetSuspended(false);
  Step(30);
  const Counts after = Now();
  EXPECT_GT(after.fixed, during.fixed);
  EXPECT_GT(after.physics, during.physics);
  EXPECT_GT(after.frame, during.frame);
  EXPECT_GT(after.endOfFrame, during.endOfFrame);
  EXPECT_GT(after.delay, during.delay);
  EXPECT_GT(after.animators, during.animators);
  // Game time takes up where it stood: 30 frames of 1/60 s, nothing for the suspended ones.
  EXPECT_NEAR(after.time - during.time, 0.5f, 1e-4f);
}

}  // namespace
}  // namespace tovel
