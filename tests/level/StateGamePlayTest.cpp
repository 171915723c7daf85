// The gameplay state's touch handling: selection, drags cell by cell, the double tap, several
// fingers, the mouse, pause, and the reset on a mode switch.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "level/LevelFixture.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/OutlineMarker.h"

namespace tovel::testing {
namespace {

class StateGamePlayTest : public LevelTest {
 protected:
  void SetUp() override { Load("Level0101"); }

  Block& Long() { return BlockNamed("Long"); }
  Block& Crate() { return BlockNamed("Crate"); }
  Block& TwinA() { return BlockNamed("TwinA"); }
  Block& TwinB() { return BlockNamed("TwinB"); }
  Block* InHand() { return Controller()._blockSelected.Get(); }
  static bool Outlined(const Block& block) {
    for (const Ref<OutlineMarker>& marker : block._outlineRenderers) {
      if (marker && marker->IsEnabled()) return true;
    }
    return false;
  }
  // The screen point of a world point.
  static glm::vec2 Screen(Vec3 world) {
    const Vec3 s = Camera::Main()->WorldToScreenPoint(world);
    return {s.x, s.y};
  }
  // A press and release on `block`, the release `seconds` after the previous one (in frames
  // of 0.05 s: the clock would clamp a single long frame).
  void TapAfter(Block& block, double seconds) {
    Step(static_cast<int>(seconds / 0.05 + 0.5), 0.05);
    Down(ScreenOf(block.GetObject()));
    Step(1, 0.0);
    Up(ScreenOf(block.GetObject()));
    Step(1, 0.0);
  }
  // Lets a started move or turn finish.
  void Settle() { Step(60); }
};

TEST_F(StateGamePlayTest, ATouchSelectsTheBlockAndItStaysOutlinedAfterTheRelease) {
  Down(ScreenOf(Crate().GetObject()));
  Step();
  EXPECT_EQ(InHand(), &Crate());
  EXPECT_TRUE(Outlined(Crate()));
  Up(ScreenOf(Crate().GetObject()));
  Step();
  EXPECT_EQ(InHand(), nullptr);
  EXPECT_TRUE(Outlined(Crate()));
  EXPECT_EQ(Gameplay()._blockLastSelected.Get(), &Crate());
  // The next touch-down, even on empty space, deselects it.
  Down(EmptySpace());
  Step();
  EXPECT_FALSE(Outlined(Crate()));
}

TEST_F(StateGamePlayTest, DraggingSlidesOneCellTowardsTheFingerAndPushes) {
  // Long stands on (0,0,0)-(0,0,1); the crate at (1,0,1) is in its way and can be pushed.
  Down(ScreenOf(Long().GetObject()));
  Step();
  Move(Screen({1, 0, 0}));
  Step();
  Settle();
  EXPECT_NEAR(glm::distance(Where(Long().GetObject()), Vec3(1, 0, 0)), 0.0f, 1e-4f);
  const Vec3 crate = Where(Crate().GetObject());
  EXPECT_NEAR(glm::distance(crate, Vec3(2, 0, 1)), 0.0f, 1e-4f)
      << crate.x << " " << crate.y << " " << crate.z;
  // The finger is over the block again: it stays where it is however long the finger stays.
  Step(120);
  EXPECT_NEAR(glm::distance(Where(Long().GetObject()), Vec3(1, 0, 0)), 0.0f, 1e-4f);
  Up(Screen({1, 0, 0}));
  Step();
  EXPECT_TRUE(Outlined(Long()));
}

TEST_F(StateGamePlayTest, ThePartnerFollowsAndAWallStopsBoth) {
  Down(ScreenOf(TwinA().GetObject()));
  Step();
  Move(Screen({1, 0, 3}));
  Step();
  Settle();
  Up(Screen({1, 0, 3}));
  Step();
  EXPECT_NEAR(glm::distance(Where(TwinA().GetObject()), Vec3(1, 0, 3)), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::distance(Where(TwinB().GetObject()), Vec3(4, 0, 0)), 0.0f, 1e-4f);
  // The rock at (2,0,3) refuses TwinA, and then its partner stays too.
  Step(30);
  Down(ScreenOf(TwinA().GetObject()));
  Step();
  Move(Screen({2, 0, 3}));
  Step();
  Settle();
  Up(Screen({2, 0, 3}));
  Step();
  EXPECT_NEAR(glm::distance(Where(TwinA().GetObject()), Vec3(1, 0, 3)), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::distance(Where(TwinB().GetObject()), Vec3(4, 0, 0)), 0.0f, 1e-4f);
}

TEST_F(StateGamePlayTest, TheMouseDrivesTheSameGesturesWhenNoFingerTouches) {
  input().Push(InputEvent::MouseDown(0, ScreenOf(TwinB().GetObject())));
  Step();
  EXPECT_EQ(InHand(), &TwinB());
  input().Push(InputEvent::MouseMove(Screen({3, 0, 1})));
  Step();
  Settle();
  input().Push(InputEvent::MouseUp(0, Screen({3, 0, 1})));
  Step();
  EXPECT_NEAR(glm::distance(Where(TwinB().GetObject()), Vec3(3, 0, 1)), 0.0f, 1e-4f);
  EXPECT_TRUE(Outlined(TwinB()));
}

TEST_F(StateGamePlayTest, TwoReleasesWithinTheWindowTurnTheBlockOnce) {
  struct Case {
    double gap;    // seconds between the first and second release
    double third;  // and between the second and a third (0: none)
    int turns;
  };
  const Case cases[] = {{0.3, 0.2, 1}, {0.5, 0, 0}, {0.1, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    Block& block = TwinB();  // a single cube turns wherever it stands
    TapAfter(block, 0);
    TapAfter(block, c.gap);
    if (c.third > 0) TapAfter(block, c.third);
    Settle();
    EXPECT_EQ(block.GetRotation(), c.turns);
    Unload();
    Load("Level0101");
  }
}

// Releases 0.4 s apart are outside the window (it holds for less than 0.4 s), a frame less is
// inside it, whatever the frames' lengths.
TEST_F(StateGamePlayTest, TheDoubleTapWindowEndsAtExactlyItsLength) {
  struct Case {
    int frames;
    double delta;
    int turns;
  };
  const Case cases[] = {{8, 0.05, 0},        {7, 0.05, 1},  {24, 1.0 / 60.0, 0},
                        {23, 1.0 / 60.0, 1}, {20, 0.02, 0}, {19, 0.02, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.frames << " frames of " << c.delta);
    Block& block = TwinB();
    const glm::vec2 on = ScreenOf(block.GetObject());
    Down(on);
    Step(1, c.delta);
    Up(on);
    Step(1, c.delta);  // the first release, in this frame
    Down(on);
    Step(c.frames - 1, c.delta);
    Up(on);
    Step(1, c.delta);  // the second, c.frames frames later
    Settle();
    EXPECT_EQ(block.GetRotation(), c.turns);
    Unload();
    Load("Level0101");
  }
}

// A touch the system cancels ends the gesture as a lift does.
TEST_F(StateGamePlayTest, ACancelledTouchReleasesTheBlock) {
  const glm::vec2 on = ScreenOf(TwinB().GetObject());
  Down(on);
  Step();
  ASSERT_EQ(InHand(), &TwinB());
  input().Push(InputEvent::TouchCancel(0, on));
  Step();
  EXPECT_EQ(InHand(), nullptr);
  EXPECT_TRUE(Outlined(TwinB()));
  EXPECT_GT(Gameplay()._timerDoubleTap, 0.0f) << "released as by a lift";
  EXPECT_EQ(Gameplay()._blockLastSelected.Get(), &TwinB());
}

TEST_F(StateGamePlayTest, AReleaseOnAnotherBlockDoesNotTurnAndDeselectsTheFirst) {
  // (Not the twins: selecting one of a linked pair outlines its partner too.)
  TapAfter(TwinB(), 0);
  Down(ScreenOf(Long().GetObject()));
  Step(1, 0.0);
  EXPECT_FALSE(Outlined(TwinB()));
  Up(ScreenOf(Long().GetObject()));
  Step();
  Settle();
  EXPECT_EQ(TwinB().GetRotation(), 0);
  EXPECT_EQ(Long().GetRotation(), 0);
}

TEST_F(StateGamePlayTest, ASecondFingerEndsTheGestureAndTheFingerLeftStartsANewOne) {
  const glm::vec2 onBlock = ScreenOf(TwinA().GetObject());
  Down(onBlock, 0);
  Step();
  ASSERT_EQ(InHand(), &TwinA());
  Down(EmptySpace(), 1);
  Step();
  EXPECT_EQ(InHand(), nullptr);  // released as by a lift
  EXPECT_GT(Gameplay()._timerDoubleTap, 0.0f);
  Step(3);  // two fingers held: nothing happens
  EXPECT_EQ(InHand(), nullptr);
  Up(EmptySpace(), 1);
  Step();  // finger 1 ends: still two touches this frame
  Step();  // finger 0 alone after two: a new down where it is, on the block
  EXPECT_EQ(InHand(), &TwinA());
}

// The last finger of a two-finger touch lifting a frame after the other, over a block: a lifting
// finger picks nothing up, so no block is left in hand and the next drag on empty space orbits.
TEST_F(StateGamePlayTest, FingersLiftingAFrameApartLeaveNoBlockInHand) {
  const glm::vec2 onBlock = ScreenOf(TwinB().GetObject());
  Down(EmptySpace(), 0);
  Step();
  Down(onBlock, 1);
  Step(3);
  Up(EmptySpace(), 0);
  Step();  // finger 0 ends: still two touches this frame
  Up(onBlock, 1);
  Step();  // finger 1 ends alone, over the block
  Step();
  EXPECT_EQ(InHand(), nullptr);
  const Quat yaw = Controller()._cameraYaw->GetTransform().LocalRotation();
  Down(EmptySpace());
  Step();
  for (int i = 1; i <= 6; ++i) {
    Move(EmptySpace() + glm::vec2(60.0f * i, 0));
    Step();
  }
  Up(EmptySpace() + glm::vec2(360, 0));
  Step();
  Settle();
  EXPECT_NEAR(glm::distance(Where(TwinB().GetObject()), Vec3(3, 0, 0)), 0.0f, 1e-5f);
  EXPECT_GT(math::Angle(Controller()._cameraYaw->GetTransform().LocalRotation(), yaw), 1.0f)
      << "the drag orbits the camera";
}

// The sample level with TwinA moved to (2, 0, 2) and Long to (0, 0, 2): dragging TwinB -x sends
// TwinA into (1, 0, 2), where a drag of Long +x would put its first cube too.
std::string TwinsBesideLong(const std::string& sampleLevel) {
  nlohmann::json scene = nlohmann::json::parse(sampleLevel);
  std::function<void(nlohmann::json&)> place = [&](nlohmann::json& objects) {
    for (nlohmann::json& object : objects) {
      if (object.value("name", "") == "TwinA" && !object.contains("children")) {
        object["position"] = {2, 0, 2};
      }
      if (object.value("name", "") == "Long" && object.contains("prefab")) {
        object["position"] = {0, 0, 2};
      }
      if (object.contains("children")) place(object["children"]);
    }
  };
  place(scene["objects"]);
  return scene.dump();
}

// Frames with no physics step (here: no time passing) between two players' moves: TwinA, sent
// into a cell as TwinB's partner, still stands where it was; another block dragged into that
// cell before it gets there is refused.
TEST_F(StateGamePlayTest, ACellAPartnerIsOnItsWayToIsTakenBeforeItArrives) {
  Unload();
  Load("Level0101", TwinsBesideLong(sampleLevel));
  ASSERT_NEAR(glm::distance(Where(TwinA().GetObject()), Vec3(2, 0, 2)), 0.0f, 1e-5f);
  Down(ScreenOf(TwinB().GetObject()));
  Step(1, 0.0);
  Move(Screen({2, 0.5f, 0}));
  Step(1, 0.0);  // TwinB steps -x, TwinA follows into (1, 0, 2); nothing has moved yet
  ASSERT_NEAR(glm::distance(Where(TwinA().GetObject()), Vec3(2, 0, 2)), 0.0f, 1e-5f);
  Up(Screen({2, 0.5f, 0}));
  Step(1, 0.0);
  Down(ScreenOf(Long().GetObject()));
  Step(1, 0.0);
  Move(Screen({1, 0.5f, 2}));
  Step(1, 0.0);  // Long asks for (1, 0, 2) and (1, 0, 3)
  Up(Screen({1, 0.5f, 2}));
  Step(1, 0.0);
  Settle();
  EXPECT_NEAR(glm::distance(Where(TwinB().GetObject()), Vec3(2, 0, 0)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(Where(TwinA().GetObject()), Vec3(1, 0, 2)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(Where(Long().GetObject()), Vec3(0, 0, 2)), 0.0f, 1e-5f)
      << "Long took the cell TwinA was on its way to";
}

TEST_F(StateGamePlayTest, OnlyThePickLayerAnswersTheTouchRay) {
  // A solid box (layer 11) in front of TwinA, between it and the camera.
  const Vec3 cameraAt = Camera::Main()->GetTransform().Position();
  const Vec3 blockAt = Where(TwinA().GetObject());
  Object& screen = world().CreateObject("Screen");
  screen.SetLayer(11);
  screen.GetTransform().SetPosition(math::Lerp(cameraAt, blockAt, 0.5f));
  screen.AddComponent<BoxCollider>();
  Down(ScreenOf(TwinA().GetObject()));
  Step();
  EXPECT_EQ(InHand(), &TwinA());
  Up(ScreenOf(TwinA().GetObject()));
  Step();
  // A touch on the rock (layer 11 only) selects nothing and turns into a camera gesture.
  ClearLog();
  const glm::vec2 rock = Screen(Where(Find("Rock")) + Vec3(0, 0.5f, 0));
  Down(rock);
  Step();
  EXPECT_EQ(InHand(), nullptr);
  Up(rock);
  Step();
  EXPECT_TRUE(LogHas("[VantorAnalytics] Logging event: clicked_boardrotation"));
}

TEST_F(StateGamePlayTest, AFingerHeldStillOnTheBlockKeepsItSelectedAndItsSoundGoing) {
  const glm::vec2 onBlock = ScreenOf(Crate().GetObject());
  AudioSource& select = *Crate()._blockSelect;
  Down(onBlock);
  Step();
  int restarts = 0;
  int last = select.TimeSamples();
  for (int frame = 0; frame < 240; ++frame) {
    Step();
    if (select.TimeSamples() < last) ++restarts;
    last = select.TimeSamples();
  }
  EXPECT_EQ(InHand(), &Crate());
  EXPECT_TRUE(Outlined(Crate()));
  EXPECT_NEAR(glm::distance(Where(Crate().GetObject()), Vec3(1, 0, 1)), 0.0f, 1e-5f);
  EXPECT_GE(restarts, 2);  // the clip is short: it starts again each time it has ended
}

TEST_F(StateGamePlayTest, PauseReadsNoInputAndLeavingGameplayDropsTheBlock) {
  Down(ScreenOf(TwinB().GetObject()));
  Step();
  ASSERT_EQ(InHand(), &TwinB());
  Controller().SetState(GameValue::GAME_STATE_PAUSE);
  Step();
  EXPECT_EQ(InHand(), nullptr);
  EXPECT_FALSE(Outlined(TwinB()));
  Move(Screen({3, 0, 1}));
  Step(30);
  EXPECT_NEAR(glm::distance(Where(TwinB().GetObject()), Vec3(3, 0, 0)), 0.0f, 1e-5f);
  // Back in gameplay the finger that stayed down reads as held with no block: a camera drag.
  Controller().SetState(GameValue::GAME_STATE_PLAY);
  Step();
  Move(Screen({3, 0, 2}));
  Step(30);
  EXPECT_EQ(InHand(), nullptr);
  EXPECT_NEAR(glm::distance(Where(TwinB().GetObject()), Vec3(3, 0, 0)), 0.0f, 1e-5f);
}

TEST_F(StateGamePlayTest, ASwitchToARReleasesTheBlockNextFrameAndTapsGoInert) {
  Block& twinA = TwinA();  // found while the level is shown
  const glm::vec2 onBlock = ScreenOf(twinA.GetObject());
  Down(onBlock);
  Step();
  ASSERT_EQ(InHand(), &twinA);
  Controller().SwitchGameplayMode(GameplayMode::GameplayARMode1);
  Step();
  EXPECT_EQ(InHand(), nullptr);
  EXPECT_FALSE(Controller()._resetTouch);
  EXPECT_GT(Gameplay()._timerDoubleTap, 0.0f);  // the usual release handling ran
  Up(onBlock);
  Step();
  // In AR nothing is selected, turned or orbited.
  ClearLog();
  const Quat yaw = Controller()._cameraYaw->GetTransform().LocalRotation();
  for (int i = 0; i < 2; ++i) {
    Down(onBlock);
    Step();
    EXPECT_EQ(InHand(), nullptr);
    Move(onBlock + glm::vec2(300, 0));
    Step();
    Up(onBlock + glm::vec2(300, 0));
    Step();
  }
  EXPECT_EQ(twinA.GetRotation(), 0);
  EXPECT_FALSE(LogContains("clicked_boardrotation"));
  // Back in the normal mode the pivots kept their rotation and a touch selects again.
  Controller().SwitchGameplayMode(GameplayMode::GameplayNormal);
  Step();
  EXPECT_EQ(Controller()._cameraYaw->GetTransform().LocalRotation(), yaw);
  Down(onBlock);
  Step();
  EXPECT_EQ(InHand(), &twinA);
}

}  // namespace
}  // namespace tovel::testing
