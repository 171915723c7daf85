// The hook order of the frame, including changes to the tree in the middle of a walk.

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "support/Harness.h"

namespace tovel {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Events = std::vector<std::string>;

// Records every hook as "name.Hook"; optional actions run inside chosen hooks.
class Recorder : public Component {
 public:
  // Keeps a pointer to the caller's list, which must outlive the component. The name arrives
  // through the constructor, so even an Awake that runs inside AddComponent is recorded under it.
  Recorder(Events& events, std::string name) : _events(&events), _name(std::move(name)) {}
  // Tests set these after Add has returned. An onAwake action therefore takes effect only if Awake
  // is still to come, as it is inside BuildScene.
  std::function<void()> onUpdate, onAwake, onStart, onFixedUpdate;

  void Awake() override { Record("Awake", onAwake); }
  void OnEnable() override { Record("OnEnable"); }
  void Start() override { Record("Start", onStart); }
  void FixedUpdate() override { Record("FixedUpdate", onFixedUpdate); }
  void Update() override { Record("Update", onUpdate); }
  void LateUpdate() override { Record("LateUpdate"); }
  void OnDisable() override { Record("OnDisable"); }
  void OnDestroy() override { Record("OnDestroy"); }
  void OnApplicationPause(bool paused) override { Record(paused ? "Pause(true)" : "Pause(false)"); }

 private:
  // The event is stored before the action runs, so hooks triggered by the action appear after the
  // one that caused them: "a.Update", then "late.Awake". An action may destroy the component's own
  // object, and nothing follows it here.
  void Record(const char* hook, const std::function<void()>& action = {}) {
    _events->push_back(_name + "." + hook);
    if (action) action();
  }
  Events* _events;
  std::string _name;
};

class LifecycleTest : public testing::RuntimeTest {
 protected:
  Recorder& Add(Object& o, const std::string& name) {
    return o.AddComponent<Recorder>(events, name);
  }
  // Events of one hook kind only, in order.
  Events Only(const std::string& hook) const {
    Events out;
    for (const auto& e : events) {
      // Requires the dot right before the suffix, so "Update" matches "a.Update" but not
      // "a.FixedUpdate" or "a.LateUpdate". The size test comes first because the subtractions are
      // unsigned and would wrap on a shorter string.
      if (e.size() > hook.size() && e.compare(e.size() - hook.size(), hook.size(), hook) == 0 &&
          e[e.size() - hook.size() - 1] == '.') {
        out.push_back(e);
      }
    }
    return out;
  }
  // Compares the whole event, name included, unlike Only.
  int Count(const std::string& event) const {
    int n = 0;
    for (const auto& e : events) n += e == event ? 1 : 0;
    return n;
  }
  Events events;
};

TEST_F(LifecycleTest, SceneObjectsWakeInHierarchyOrderThenEnableThenStartInTheFirstFrame) {
  BuildScene([&] {
    Object& a = Make("A");
    Object& a1 = Make("A1", &a);
    Object& b = Make("B");
    // Added in the order a, b, a1, a2, yet expected as a, a2, a1, b: the tree decides the order,
    // and the order of adding counts only within one object.
    Add(a, "a");
    Add(b, "b");
    Add(a1, "a1");
    Add(a, "a2");  // a second component on A runs right after the first
  });
  EXPECT_TRUE(events.empty()) << "a scene's hooks wait for the frame";
  Step();
  // Each hook runs across the whole tree before the next one starts. FixedUpdate is missing
  // because no physics step is due in the first frame.
  EXPECT_THAT(events,
              ElementsAre("a.Awake", "a2.Awake", "a1.Awake", "b.Awake",              //
                          "a.OnEnable", "a2.OnEnable", "a1.OnEnable", "b.OnEnable",  //
                          "a.Start", "a2.Start", "a1.Start", "b.Start",              //
                          "a.Update", "a2.Update", "a1.Update", "b.Update",          //
                          "a.LateUpdate", "a2.LateUpdate", "a1.LateUpdate", "b.LateUpdate"));
}

TEST_F(LifecycleTest, PhysicsStepsFollowTheClockAgainstASixtiethOfASecond) {
  BuildScene([&] { Add(Make("A"), "a"); });
  // Steps due by frame n: floor((n / 60) / 0.02); frame 0 at T = 0 runs none, frame 2 the first.
  const int expected[] = {0, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0};
  for (int frame = 0; frame < 14; ++frame) {
    events.clear();
    Step();
    EXPECT_EQ(Count("a.FixedUpdate"), expected[frame]) << "frame " << frame;
  }
}

TEST_F(LifecycleTest, FixedUpdateRunsBeforeUpdateAndSeesPhysicsTime) {
  // Time cannot be -1, so a hook that did not run fails the checks below.
  float fixedTime = -1, fixedDelta = -1, updateTime = -1, updateDelta = -1;
  BuildScene([&] {
    Recorder& r = Add(Make("A"), "a");
    r.onFixedUpdate = [&] {
      fixedTime = Time::time();
      fixedDelta = Time::deltaTime();
    };
    r.onUpdate = [&] {
      updateTime = Time::time();
      updateDelta = Time::deltaTime();
    };
  });
  Step(3);  // the third frame: T = 2/60, one step to P = 0.02
  events.clear();
  // The 0.05 moves the clock after this frame, not before it: Update still reads 3/60 with a delta
  // of 1/60. At T = 0.05 the second physics step is due, so FixedUpdate reads 0.04, its own time
  // and not the frame's.
  Step(1, 0.05);
  EXPECT_THAT(events, ElementsAre("a.FixedUpdate", "a.Update", "a.LateUpdate"));
  EXPECT_FLOAT_EQ(fixedTime, 0.04f);
  EXPECT_FLOAT_EQ(fixedDelta, 0.02f);
  EXPECT_NEAR(updateTime, 3.0 / 60.0, 1e-6);
  EXPECT_NEAR(updateDelta, 1.0 / 60.0, 1e-6);
}

TEST_F(LifecycleTest, ALongFrameIsClampedToAThirdOfASecondAndRunsAtMostEightSteps) {
  double frameTime = -1;
  std::int64_t physicsSteps = -1;
  BuildScene([&] {
    Add(Make("A"), "a").onUpdate = [&] {
      frameTime = runtime().Clock().FrameTimeSeconds();
      physicsSteps = runtime().Clock().PhysicsSteps();
    };
  });
  Step(1, 1.0);  // frame 0 itself runs no step; T becomes 1/3 s, not 1 s
  events.clear();
  Step(1, 1.0 / 60.0);
  // At T = 1/3 s, 0.3333 / 0.02 = 16.67, so 16 steps are due and the limit lets half of them run.
  EXPECT_EQ(Count("a.FixedUpdate"), 8);
  EXPECT_NEAR(frameTime, 1.0 / 3.0, 1e-9);
  // The rest is dropped: P is the last multiple of 0.02 not above T, 0.32 rather than 0.16.
  EXPECT_EQ(physicsSteps, 16);
  events.clear();
  Step();  // T = 1/3 + 1/60 = 0.35: one more step, no catching up
  // 0.35 / 0.02 = 17.5, so 17 steps are due against the 16 already counted. Had the count stayed
  // at 8, this frame would have run eight again.
  EXPECT_EQ(Count("a.FixedUpdate"), 1);
}

TEST_F(LifecycleTest, AnObjectActivatedLaterGetsItsCreationAndEnableHooksThen) {
  Object* late = nullptr;
  BuildScene([&] {
    Object& a = Make("A");
    late = &Make("Late");
    Add(*late, "late");
    // Switched off while the batch is still open, before any hook could run, so the object has not
    // woken at all when it is activated later.
    late->SetActive(false);
    Add(a, "a").onUpdate = [&] {
      // Frames count from 0: the two steps below are frames 0 and 1, and the change falls in the
      // third.
      if (Time::frameCount() == 2) late->SetActive(true);
    };
  });
  Step(2);
  EXPECT_EQ(Count("late.Awake"), 0);
  events.clear();
  Step();  // frame 2: activated inside a's Update
  EXPECT_THAT(events, ElementsAre("a.FixedUpdate", "a.Update", "late.Awake", "late.OnEnable",
                                  "a.LateUpdate"))
      << "activated during the walk: hooks at once, but no Update before Start";
  events.clear();
  Step();
  // The pending Start opens the frame, ahead of even the physics step, so no FixedUpdate or Update
  // reaches a component that has not started.
  EXPECT_THAT(events, ElementsAre("late.Start", "a.FixedUpdate", "late.FixedUpdate", "a.Update",
                                  "late.Update", "a.LateUpdate", "late.LateUpdate"));
}

TEST_F(LifecycleTest, AnObjectDestroyedEarlierInTheWalkIsSkipped) {
  Object* victim = nullptr;
  Ref<Object> handle;
  BuildScene([&] {
    // Made before Victim, so its Update comes first in the walk and the victim's is still ahead
    // when it is destroyed.
    Object& killer = Make("Killer");
    victim = &Make("Victim");
    Make("Child", victim);
    Add(*victim, "victim");
    Add(victim->GetTransform().GetChild(0).GetObject(), "child");
    Add(killer, "killer").onUpdate = [&] {
      if (Time::frameCount() == 1) world().Destroy(*victim);
    };
  });
  handle = victim;
  Step();
  events.clear();
  Step();
  // Destroying runs at once, inside the killer's Update: the child goes before its parent, each
  // with OnDisable then OnDestroy. Neither gets the Update that was still due in this walk.
  EXPECT_THAT(events, ElementsAre("killer.Update", "child.OnDisable", "child.OnDestroy",
                                  "victim.OnDisable", "victim.OnDestroy", "killer.LateUpdate"));
  EXPECT_FALSE(handle) << "a destroyed object's handle reads none at once";
}

TEST_F(LifecycleTest, DeactivatedAndDisabledDuringAWalkAreSkipped) {
  Object* b = nullptr;
  Recorder* c = nullptr;
  BuildScene([&] {
    Object& a = Make("A");
    b = &Make("B");
    c = &Add(Make("C"), "c");
    Add(*b, "b");
    Add(a, "a").onUpdate = [&] {
      if (Time::frameCount() == 1) {
        // Two ways to drop out of a walk: b through its object, c through the component alone.
        // Both come after A in the tree, so their Update was still to come.
        b->SetActive(false);
        c->SetEnabled(false);
      }
    };
  });
  Step();
  events.clear();
  Step();
  EXPECT_THAT(Only("Update"), ElementsAre("a.Update"));
  EXPECT_THAT(Only("OnDisable"), ElementsAre("b.OnDisable", "c.OnDisable"));
}

TEST_F(LifecycleTest, ObjectsCreatedDuringAWalkAwakeAtOnceAndStartInTheNextFrame) {
  BuildScene([&] {
    Add(Make("A"), "a").onUpdate = [&] {
      if (Time::frameCount() == 1) {
        // No scene batch is open while a frame runs, so the hooks fire as soon as the component is
        // added.
        Object& spawned = Make("Spawned");
        Add(spawned, "spawned");
      }
    };
  });
  Step();
  events.clear();
  Step();
  EXPECT_THAT(events, ElementsAre("a.Update", "spawned.Awake", "spawned.OnEnable", "a.LateUpdate"));
  events.clear();
  Step();
  // Frame 2 also has a physics step due, so being first shows that Start comes before it.
  EXPECT_EQ(events.front(), "spawned.Start");
}

TEST_F(LifecycleTest, ADisabledComponentAwakesButNeitherEnablesNorStartsUntilEnabled) {
  Recorder* r = nullptr;
  BuildScene([&] {
    r = &Add(Make("A"), "a");
    r->SetEnabled(false);
  });
  // Two frames, so that a Start merely delayed by one frame would be noticed.
  Step(2);
  EXPECT_THAT(events, ElementsAre("a.Awake"));
  events.clear();
  // Enabling runs OnEnable inside the call; Start waits for the next frame, as it does for a new
  // component.
  r->SetEnabled(true);
  EXPECT_THAT(events, ElementsAre("a.OnEnable"));
  Step();
  EXPECT_THAT(Only("Start"), ElementsAre("a.Start"));
}

TEST_F(LifecycleTest, ReactivationRunsEnableAgainButNeverASecondAwakeOrStart) {
  Object* a = nullptr;
  BuildScene([&] {
    a = &Make("A");
    Add(*a, "a");
  });
  Step();
  // Both calls run their hooks immediately, between frames. The counts cover the whole test, so
  // the two OnEnable events are the first wake and this reactivation.
  a->SetActive(false);
  a->SetActive(true);
  Step();
  EXPECT_EQ(Count("a.Awake"), 1);
  EXPECT_EQ(Count("a.Start"), 1);
  EXPECT_EQ(Count("a.OnEnable"), 2);
  EXPECT_EQ(Count("a.OnDisable"), 1);
}

TEST_F(LifecycleTest, ACreationHookThatDestroysItsObjectStopsTheRest) {
  BuildScene([&] {
    Object& a = Make("A");
    // Set after Add, but in time: within the batch, Awake waits for the first Step.
    Add(a, "first").onAwake = [&] { world().Destroy(a); };
    Add(a, "second");
  });
  Step();
  // There is no OnDisable, because the object was destroyed before the enable stage and so was not
  // enabled.
  EXPECT_THAT(events, ElementsAre("first.Awake", "first.OnDestroy"))
      << "the second component never woke, so it gets no destroy hook either";
}

TEST_F(LifecycleTest, FocusLossPausesTheApplicationAtTheStartOfTheFrame) {
  BuildScene([&] { Add(Make("A"), "a"); });
  Step();
  events.clear();
  // Pushed input is taken up by the next Step, so each focus change gets a frame of its own.
  input().Push(InputEvent::Focus(false));
  Step();
  input().Push(InputEvent::Focus(true));
  Step();
  EXPECT_THAT(Only("Pause(true)").size() + Only("Pause(false)").size(), 2u);
  EXPECT_EQ(events[0], "a.Pause(true)") << "before anything else of the frame";
  auto resumed = std::find(events.begin(), events.end(), "a.Pause(false)");
  ASSERT_NE(resumed, events.end());
  // Stepping back one is valid because events[0] is the pause, so the resume cannot be the first
  // entry. The entry before it is the last hook of the paused frame.
  EXPECT_EQ(*(resumed - 1), "a.LateUpdate") << "the next frame opens with the resume";
}

TEST_F(LifecycleTest, TheMainThreadQueueDeliversInOrderBeforeTheCreationStep) {
  BuildScene([&] { Add(Make("A"), "a"); });
  // The worker only posts; the lambdas themselves run during Step. Joining first makes sure both
  // are queued before the frame begins.
  std::thread worker([&] {
    runtime().GetQueue().Post([&] { events.push_back("posted.1"); });
    runtime().GetQueue().Post([&] {
      events.push_back("posted.2");
      // Posted while the queue is being delivered. Running it in the same delivery would let work
      // that keeps posting itself hold up the frame.
      runtime().GetQueue().Post([&] { events.push_back("posted.later"); });
    });
  });
  worker.join();
  Step();
  EXPECT_THAT(Events(events.begin(), events.begin() + 3),
              ElementsAre("posted.1", "posted.2", "a.Awake"));
  EXPECT_EQ(Count("posted.later"), 0) << "work posted during a delivery waits a frame";
  Step();
  EXPECT_EQ(Count("posted.later"), 1);
}

TEST_F(LifecycleTest, DestroyingRunsChildrenFirstAndHandlesReadNoneAfterwards) {
  Object* root = nullptr;
  BuildScene([&] {
    root = &Make("Root");
    Object& c1 = Make("C1", root);
    Make("C1a", &c1);
    Make("C2", root);
    Add(*root, "root");
    Add(c1, "c1");
    Add(c1.GetTransform().GetChild(0).GetObject(), "c1a");
    Add(root->GetTransform().GetChild(1).GetObject(), "c2");
  });
  Step();
  // Taken while the object is alive, to check that a handle to a child is cleared when its parent
  // is destroyed.
  Ref<Object> c1(&root->GetTransform().GetChild(0).GetObject());
  events.clear();
  world().Destroy(*root);
  // Depth first, with siblings in order: C1a before C1, then C2, and Root last.
  EXPECT_THAT(Only("OnDestroy"),
              ElementsAre("c1a.OnDestroy", "c1.OnDestroy", "c2.OnDestroy", "root.OnDestroy"));
  EXPECT_FALSE(c1);
  Step();
  EXPECT_THAT(Only("Update"), ::testing::IsEmpty());
}

TEST_F(LifecycleTest, ShuttingDownRunsDestroyHooks) {
  // A separate runtime on the heap, so that the test decides when it shuts down and can look at
  // the events afterwards.
  auto* rt = new Runtime(&registry());
  // Declared outside the runtime and still alive after the delete, which is when the last two
  // hooks write to it.
  Events own;
  Object& o = rt->GetWorld().CreateObject("A");
  o.AddComponent<Recorder>(own, "a");
  rt->RunFrame(1.0 / 60);
  delete rt;
  EXPECT_THAT(own, ElementsAreArray({"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate",
                                     "a.OnDisable", "a.OnDestroy"}));
}

}  // namespace
}  // namespace tovel
