// The game's input-script words (level/LevelScriptCommands), registered as the program
// registers them: block drags on the stand-in board of tests/support/GestureBoard.h, the turns
// and block checks, the level controller's state, and their mistakes. Without the game's
// registrations they are unknown.

#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <glm/geometric.hpp>

#include "app/GameTypes.h"
#include "level/GameController.h"
#include "level/GameValue.h"
#include "platform/app/InputScript.h"
#include "platform/app/ScriptExtensions.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "puzzle/GameLayer.h"
#include "support/GestureBoard.h"

namespace tovel {
namespace {

using testing::ExpectNear;
using testing::FrameHook;
using ::testing::HasSubstr;
using testing::StandInBlock;
using ::testing::StartsWith;
using testing::TouchRecorder;
using StepKind = ScriptPlayer::Step::Kind;

class LevelScriptCommandsTest : public testing::GestureBoardTest {
 protected:
  LevelScriptCommandsTest() { RegisterGameScriptCommands(extensions); }
};

// --- Block drags ---------------------------------------------------------------------------------

struct DragCase {
  // One script line, played after a settling frame; the same text decides which finger the test
  // expects.
  const char* script;
  // The block's path, as the script writes it. A part after a slash names a child, as in
  // Board/Big.
  const char* path;
  // World position after exactly one step. Red starts at (0, 0.5, 0), so +x ends at (1, 0.5, 0);
  // Big starts at (-1, 1, 3) and moves by 2, so +x ends at (1, 1, 3).
  Vec3 goal;
  bool orthographic = false;  // the same camera, but orthographic
};

// Two recordings are compared frame by frame: the touches the script sent and the block's
// position. Frame 0 is the settling wait, frame 1 the press, frames 2 to 5 the moves, then the
// finger rests until the block arrives, and the last frame is the release.
TEST_F(LevelScriptCommandsTest, ADragStepsTheBlockOneCellAndReleasesOnceItArrived) {
  const std::vector<DragCase> cases = {
      {"drag Red +x", "Red", {1, 0.5f, 0}},
      {"drag Red -x", "Red", {-1, 0.5f, 0}},
      {"drag Red +z", "Red", {0, 0.5f, 1}},
      {"drag Red -z", "Red", {0, 0.5f, -1}},
      {"drag Blue -x within 60", "Blue", {1, 0.5f, 1}},
      {"drag Blue +z within 1s finger 4", "Blue", {2, 0.5f, 2}},
      // A block twice the size steps twice as far.
      {"drag Board/Big +x", "Board/Big", {1, 1, 3}},
      {"drag Board/Big +z", "Board/Big", {-1, 1, 5}},
      {"drag Board/Big -z", "Board/Big", {-1, 1, 1}},
      {"drag Red +x", "Red", {1, 0.5f, 0}, true},
      {"drag Red +z", "Red", {0, 0.5f, 1}, true},
      {"drag Red -z", "Red", {0, 0.5f, -1}, true},
      {"drag Blue -x", "Blue", {1, 0.5f, 1}, true},
  };
  // Each case rebuilds the runtime and the board, so step counts, recorded frames and start
  // positions do not carry over from the case before.
  for (const DragCase& c : cases) {
    SCOPED_TRACE(fmt::format("{}{}", c.script, c.orthographic ? " (orthographic)" : ""));
    Restart();
    MakeBoard();
    camera->_orthographic = c.orthographic;
    const std::string path = c.path;
    // Without a slash, find gives npos and substr returns the whole path. For Board/Big, Board is
    // looked up in the world and Big then below it.
    Object* root = world().Find(path.substr(0, path.find('/')));
    if (path.find('/') != std::string::npos) {
      root = &root->GetTransform().FindPath(path.substr(path.find('/') + 1))->GetObject();
    }
    StandInBlock& block = *root->GetComponent<StandInBlock>();
    // Taken before the script runs, because the block moves during the drag and the press is later
    // compared with this pixel.
    const glm::vec2 pressAt = PixelOf(block);
    // Checks first that the pixel really hits this block's pick box; if another object covered it,
    // the failures further down would be misleading.
    ASSERT_EQ(PickAt(pressAt), PickBoxOf(block));
    std::vector<Vec3> positions;  // the block's position in each frame, after it moved
    Make("Watcher").AddComponent<FrameHook>().late = [&] {
      positions.push_back(block.GetTransform().Position());
    };

    // The wait gives the drag a frame to aim from, since a drag before the first frame is an
    // error. The closing check takes no frame of its own, so the release stays the last recorded
    // one.
    ExpectFinished(Play(fmt::format("wait 1\n{}\nexpect block {} {} {} {} turns 0", c.script,
                                    c.path, c.goal.x, c.goal.y, c.goal.z)));
    // The finger rests on the target while the block travels, and that must not set off a second
    // step.
    EXPECT_EQ(block.steps, 1);
    const std::vector<std::string> phases = recorder->Phases();
    // Settling frame, press, four moves and release make 7, the shortest possible drag. Stopping
    // here also keeps the fixed indexes below in range.
    ASSERT_GE(phases.size(), 7u);
    // A drag uses finger 0 unless its finger option names another.
    const std::string finger =
        std::string(c.script).find("finger 4") != std::string::npos ? "4" : "0";
    EXPECT_EQ(phases[1], finger + " began");
    for (int i = 2; i <= 5; ++i) EXPECT_EQ(phases[i], finger + " moved") << "frame " << i;
    EXPECT_EQ(phases.back(), finger + " ended");
    // The bound leaves out the release in the last frame. With exactly 7 frames the loop has
    // nothing to check, which is fine: the block arrived by the end of the moves.
    for (std::size_t i = 6; i + 1 < phases.size(); ++i) {
      EXPECT_EQ(phases[i], finger + " still") << "frame " << i;
    }
    // Released in the frame right after the one the block arrived in.
    ASSERT_EQ(positions.size(), phases.size());
    // The release frame. The block must be at its goal one frame earlier and still short of it two
    // frames earlier, which pins the release to the first frame after arrival.
    const std::size_t last = positions.size() - 1;
    EXPECT_LT(glm::length(positions[last - 1] - c.goal), 1e-3f);
    EXPECT_GT(glm::length(positions[last - 2] - c.goal), 1e-3f);
    // The finger was pressed on the block's pick box and lifted where it rested.
    ExpectNear(pressAt, recorder->frames[1].touches[0].position);
    // Zero tolerance: the finger must lift at the very pixel of its last move, since a shift at
    // release would be one more movement.
    ExpectNear(recorder->frames[5].touches[0].position, recorder->frames.back().touches[0].position,
               0.0f);
  }
}

struct StuckCase {
  const char* line;
  // The limit counts from the press, at 60 frames a second. The default 2s gives 120 frames and
  // the release makes 121; 0.25s gives 15 and 1 more, 16. A limit of 2 still gives 6: press, four
  // moves, release.
  std::size_t frames;  // frames the drag ran, the release included
  const char* error;
};

// A failed drag must still lift its finger, or the touch would stay down after the script has
// ended. The error names the script line, the command as written, the limit in the unit it was
// given in, and the block's position.
TEST_F(LevelScriptCommandsTest, ADragThatNeverArrivesReleasesAnywayAndFailsSayingWhereTheBlockIs) {
  const std::vector<StuckCase> cases = {
      {"drag Red +x", 121,
       "t.script:2: check failed: drag Red +x: it did not arrive within 2s, it is at (0, 0.5, 0)"},
      {"drag Red -z within 10", 11,
       "t.script:2: check failed: drag Red -z within 10: it did not arrive within 10 frames, it is "
       "at (0, 0.5, 0)"},
      {"drag Red -x within 0.25s", 16,
       "t.script:2: check failed: drag Red -x within 0.25s: it did not arrive within 0.25s, it is "
       "at (0, 0.5, 0)"},
      // The finger's moves run whatever the limit; it is checked once the finger is there.
      {"drag Red +z within 2", 6,
       "t.script:2: check failed: drag Red +z within 2: it did not arrive within 2 frames, it is "
       "at (0, 0.5, 0)"},
  };
  for (const StuckCase& c : cases) {
    SCOPED_TRACE(c.line);
    Restart();
    MakeBoard();
    // A locked block takes no step, so it can never arrive and the drag runs into its limit.
    red->locked = true;
    // The trailing wait shows that a failure ends the script: had it run, five more frames would
    // be counted below.
    Result result = Play(fmt::format("wait 1\n{}\nwait 5", c.line));
    EXPECT_EQ(result.end, StepKind::Failed);
    EXPECT_EQ(result.error, c.error);
    // One delta per frame run: the settling frame, then the drag's own frames with its release.
    EXPECT_EQ(result.deltas.size(), 1 + c.frames);
    // The release took effect before the run stopped.
    ASSERT_FALSE(recorder->frames.empty());
    EXPECT_EQ(recorder->frames.back().Phases(), "0 ended");
    EXPECT_EQ(red->steps, 0);
  }
}

TEST_F(LevelScriptCommandsTest, ADragFailsWhenTheBlockIsDestroyedOnTheWay) {
  MakeBoard();
  // Without the lock the block could arrive and the drag be over before the eighth frame.
  red->locked = true;
  int frame = 0;
  Make("Hook").AddComponent<FrameHook>().update = [&] {
    // By the eighth update the four moves are done and the finger rests, waiting for the arrival.
    // The equality makes this happen once, so the destroyed block is not touched again.
    if (++frame == 8) world().Destroy(red->GetObject());
  };
  Result result = Play("wait 1\ndrag Red +x\nwait 1");
  EXPECT_EQ(result.end, StepKind::Failed);
  EXPECT_EQ(result.error,
            "t.script:2: check failed: drag Red +x: it was destroyed during the drag");
  // The finger is lifted even though its block is gone.
  EXPECT_EQ(recorder->frames.back().Phases(), "0 ended");
}

struct HoldCase {
  const char* script;  // after the settling frame
  bool locked;
  // Counted from the last move, not from the press. At 0.05s a frame, 0.25s is 5 frames,
  // 250,000,000 ns; at 0.02s, 30 frames are 600,000,000 ns.
  std::int64_t heldNs;  // from the frame the finger reached the target to the release
  // Frames between the last move and the release. The release uses up the final frame of the hold,
  // so a hold of 5 frames shows 4 still ones and a hold of 1 shows none.
  int stillFrames;
};

// Unlike a plain drag, a hold ends by time and not by arrival: a block that stays put is no
// failure, and one that arrives early does not shorten it.
TEST_F(LevelScriptCommandsTest, AHoldKeepsTheFingerAtTheTargetForExactlyTheGivenTime) {
  const std::vector<HoldCase> cases = {
      {"delta 0.05\ndrag Red +x hold 0.25s\nexpect block Red 0 0.5 0 turns 0", true, 250'000'000,
       4},
      {"delta 0.05\ndrag Red +x hold 1\nexpect position Red 0 0.5 0", true, 50'000'000, 0},
      // It holds on after the block has arrived, and checks nothing.
      {"delta 0.02\ndrag Red -x hold 30\nexpect block Red -1 0.5 0 turns 0", false, 600'000'000,
       29},
  };
  for (const HoldCase& c : cases) {
    SCOPED_TRACE(c.script);
    Restart();
    MakeBoard();
    red->locked = c.locked;
    ExpectFinished(Play(fmt::format("wait 1\n{}", c.script)));
    const std::vector<std::string> phases = recorder->Phases();
    // Settling frame, press, four moves, the still frames, release. The delta line adds no frame.
    ASSERT_EQ(phases.size(), 1u + 1u + 4u + static_cast<std::size_t>(c.stillFrames) + 1u);
    EXPECT_EQ(phases[5], "0 moved");
    EXPECT_EQ(phases.back(), "0 ended");
    // Both times are read from recorded frames, so the comparison is exact and needs no tolerance.
    EXPECT_EQ(recorder->frames.back().timeNs - recorder->frames[5].timeNs, c.heldNs);
    // Even 30 frames at the target give an unlocked block one step and no more.
    EXPECT_EQ(red->steps, c.locked ? 0 : 1);
  }
}

// --- What cannot be aimed at ---------------------------------------------------------------------

struct AimCase {
  const char* script;
  // A function and not a ready object, because Restart and MakeBoard replace the world for each
  // case and the camera is needed to place the object.
  std::function<void()> setup;  // after the board is built
  const char* error;
};

// Aiming comes before the press, so a drag that cannot be aimed must send no touch at all, not a
// press followed by a release.
TEST_F(LevelScriptCommandsTest, ADragThatCannotBeAimedFailsWithAClearMessage) {
  const std::vector<AimCase> cases = {
      // The press is the engine's, with its messages.
      {"wait 1\ndrag Red/Nope +x", [] {}, "\"Red\" has no child \"Nope\""},
      {"drag Red +x", [] {}, "drag Red +x: no frame has run yet"},
      {"wait 1\ndrag Edge +x",
       [this] {
         Object& edge = Make("Edge");
         // Placed through the camera at a chosen pixel, 12 units in front of it. The object itself
         // can be pressed there, but the target one step along +x is refused.
         edge.GetTransform().SetPosition(camera->ScreenToWorldPoint(Vec3(1060, 900, 12)));
         edge.AddComponent<BoxCollider>();
         // With its collider on the pick layer the press can find the object, so the failure is
         // about the target and not about the press.
         edge.SetLayer(GameLayer::kPick);
       },
       "t.script:2: check failed: drag Edge +x: the target one step away ("},
  };
  for (const AimCase& c : cases) {
    SCOPED_TRACE(c.script);
    Restart();
    MakeBoard();
    c.setup();
    Result result = Play(c.script);
    EXPECT_EQ(result.end, StepKind::Failed);
    EXPECT_THAT(result.error, HasSubstr(c.error));
    // Nothing was pressed.
    for (const TouchRecorder::Frame& frame : recorder->frames) EXPECT_TRUE(frame.touches.empty());
  }
}

// --- Checks --------------------------------------------------------------------------------------

struct TurnCase {
  const char* check;
  const char* error;  // "" when it holds
};

// Turns are read from the world rotation, rounded to the nearest quarter and kept in 0 to 3.
// Parents count: Turntable's 90 degrees and Piece's own 90 make 180, which is 2 turns.
TEST_F(LevelScriptCommandsTest, TurnsAndBlockChecksReadTheWorldRotationAboutTheVertical) {
  Object& turntable = Make("Turntable");
  turntable.GetTransform().SetLocalEulerAngles({0, 90, 0});
  Object& piece = Make("Piece", &turntable);
  piece.GetTransform().SetLocalPosition({1, 0, 0});  // world (0, 0, -1)
  piece.GetTransform().SetLocalEulerAngles({0, 90, 0});
  Object& tilted = Make("Tilted");
  // 44 degrees is nearer to 0 than to 90, so it counts as no turn.
  tilted.GetTransform().SetLocalEulerAngles({0, 44, 0});
  Object& past = Make("Past");
  // -80 degrees reads as 280, which is nearest to 270 and so gives 3 turns, not -1 and not 0.
  past.GetTransform().SetLocalEulerAngles({0, -80, 0});
  Object& spun = Make("Spun");
  // Spun has no parent, so its position prints exactly as set and its messages can be compared in
  // full. Piece's position comes out of a rotation, so its messages are matched only around the
  // numbers.
  spun.GetTransform().SetLocalPosition({1, 0.5f, 2});
  spun.GetTransform().SetLocalEulerAngles({0, 270, 0});

  // The position cases bracket the tolerance: 0.0009 off on each axis still passes, 0.002 off on
  // one axis fails. The wait-until case runs 2 frames of 1/60s, hence 0.0333333s.
  const std::vector<TurnCase> cases = {
      {"expect turns Turntable 1", ""},
      {"expect turns Turntable/Piece 2", ""},
      {"expect turns Turntable/Piece 1",
       "t.script:1: check failed: expect turns Turntable/Piece 1: it has 2 quarter turns (Euler y "
       "180)"},
      {"expect turns Tilted 0", ""},
      {"expect turns Past 3", ""},
      {"expect turns Past 0", "expect turns Past 0: it has 3 quarter turns (Euler y 280"},
      {"expect turns Turntable 0", "it has 1 quarter turn (Euler y 90"},
      {"expect turns Nope 0", "no object at \"Nope\""},
      {"expect block Turntable/Piece 0 0 -1 turns 2", ""},
      {"expect block Turntable/Piece 0.0009 -0.0009 -1.0009 turns 2", ""},
      {"expect block Turntable/Piece 0.002 0 -1 turns 2",
       "t.script:1: check failed: expect block Turntable/Piece 0.002 0 -1 turns 2: it is at ("},
      {"expect block Turntable/Piece 0.002 0 -1 turns 2", ") with 2 quarter turns (Euler y 180)"},
      {"expect block Turntable/Piece 0 0 -1 turns 0", ") with 2 quarter turns (Euler y 180)"},
      {"expect block Spun 1 0.5 2 turns 3", ""},
      // Both found values, whichever is wrong.
      {"expect block Spun 1 0.5 2 turns 1",
       "t.script:1: check failed: expect block Spun 1 0.5 2 turns 1: it is at (1, 0.5, 2) with 3 "
       "quarter turns (Euler y 270)"},
      {"expect block Spun 1 0.5 2.01 turns 3",
       "expect block Spun 1 0.5 2.01 turns 3: it is at (1, 0.5, 2) with 3 quarter turns (Euler y "
       "270)"},
      {"wait-until block Turntable/Piece 0 0 -1 turns 3 within 2",
       "still not true after 2 frames (0.0333333s of game time): it is at ("},
  };
  // The checks only read the objects, so one set serves the whole table without a restart.
  for (const TurnCase& c : cases) {
    SCOPED_TRACE(c.check);
    ExpectOutcome(Play(c.check), c.error);
  }
}

// --- The level's state ---------------------------------------------------------------------------

struct StateCase {
  const char* check;
  const char* error;  // "" when it holds
};

// The check has three answers to give, tried in order: no controller exists, one exists but did
// not set its level up, and one is running and has a state to compare.
TEST_F(LevelScriptCommandsTest, TheGameStateCheckReadsTheLiveLevelControllersState) {
  EXPECT_THAT(Play("expect game-state play").error,
              HasSubstr("expect game-state play: there is no level controller"));

  // A controller whose level lacks its parts never starts its state machine.
  Object& idle = Make("Idle");
  // It has no TovelRoot below it. The wait gives it a frame in which to try its setup, so the
  // message is about the missing level and not about a missing controller.
  idle.AddComponent<GameController>();
  EXPECT_THAT(Play("wait 1\nexpect game-state play").error,
              HasSubstr("the level controller did not set its level up"));
  // Removed before the real level is built, so that the check has one controller to read.
  world().Destroy(idle);

  // The smallest level a controller sets up: the root, its variants and the camera pivots.
  Object& level = Make("Level");
  // The controller looks for these objects by name, so the names and the nesting, with CameraPitch
  // inside CameraYaw inside NormalMode, have to stay as they are.
  Object& root = Make("TovelRoot", &level);
  Object& normal = Make("NormalMode", &root);
  Make("CameraPitch", &Make("CameraYaw", &normal));
  for (const char* variant : {"ARMode1", "ARMode2", "ARMode3"}) Make(variant, &root);
  GameController& game = level.AddComponent<GameController>();
  const struct {
    std::int32_t state;  // requested before the cases run
    std::vector<StateCase> cases;
  } phases[] = {
      {GameValue::GAME_STATE_PLAY,
       {{"expect game-state play", ""},
        {"expect game-state end",
         "t.script:1: check failed: expect game-state end: the level controller is in play (1)"}}},
      {GameValue::GAME_STATE_PAUSE,
       {{"expect game-state pause", ""},
        {"expect game-state play", "the level controller is in pause (2)"}}},
      {GameValue::GAME_STATE_END,
       {{"expect game-state end", ""},
        {"expect game-state pause", "the level controller is in end (3)"},
        {"wait-until game-state play within 3", "still not true after 3 frames"}}},
  };
  // The phases share one controller and run in order, play, then pause, then end, so each request
  // starts from the state the phase before it left.
  for (const auto& phase : phases) {
    // The first frame sets the level up; a request takes effect at the next tick.
    Step(2);
    game.SetState(phase.state);
    // Without this tick the checks would still read the previous state, since a plain expect runs
    // no frame of its own.
    Step();
    for (const StateCase& c : phase.cases) {
      SCOPED_TRACE(c.check);
      ExpectOutcome(Play(c.check), c.error);
    }
  }
}

// The count itself is the level's (the sample's solve script checks it move by move); here, what
// a failure says.
TEST_F(LevelScriptCommandsTest, TheMovesCheckReadsTheLiveLevelsCount) {
  EXPECT_THAT(Play("expect moves 0").error,
              HasSubstr("expect moves 0: there is no level controller"));
  Object& level = Make("Level");
  Object& root = Make("TovelRoot", &level);
  Object& normal = Make("NormalMode", &root);
  Make("CameraPitch", &Make("CameraYaw", &normal));
  for (const char* variant : {"ARMode1", "ARMode2", "ARMode3"}) Make(variant, &root);
  level.AddComponent<GameController>();
  // The level must be set up before the count can be read. No block has moved by then, so the
  // count is 0.
  Step(2);
  const StateCase cases[] = {
      {"expect moves 0", ""},
      {"expect moves 1", "t.script:1: check failed: expect moves 1: 0 moves were made"},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.check);
    ExpectOutcome(Play(c.check), c.error);
  }
}

// --- The language --------------------------------------------------------------------------------

struct ParseErrorCase {
  const char* source;
  // A fragment is enough; the line prefix is checked separately for each case.
  const char* message;  // what "t.script:2: ..." must say
};

// Parsing needs no board and no runtime, so the mistakes are found before a frame could run.
TEST(LevelScriptCommandsParseTest, MistakesAreReportedWithTheirLine) {
  ScriptExtensions extensions;
  RegisterGameScriptCommands(extensions);
  // Some near misses matter here. A quoted "+x" is text and not a direction; a limit of 0 frames
  // is allowed but a hold of 0 is not; and in "turns within 5" the word within starts the time
  // limit, so the turns count as missing.
  const std::vector<ParseErrorCase> cases = {
      {"drag", "drag: missing the object path"},
      {"drag Red", "drag: missing the direction"},
      {"drag Red x", "drag: the direction must be +x, -x, +z or -z, not 'x'"},
      {"drag Red +y", "not '+y'"},
      {"drag Red \"+x\"", "not \"+x\""},
      {"drag Red +x within", "drag: missing the limit"},
      {"drag Red +x within 2m",
       "drag: the limit must be a whole number of frames (0 or more) or a time like 1.5s, not "
       "'2m'"},
      {"drag Red +x within -1", "drag: the limit must be a whole number"},
      {"drag Red +x within 1.5", "not '1.5'"},
      {"drag Red +x hold", "drag: missing the hold"},
      {"drag Red +x hold 0", "drag: the hold must be 1 frame or more, or a time above 0s"},
      {"drag Red +x hold 0s", "drag: the hold must be 1 frame or more"},
      {"drag Red +x within 2s hold 1s", "drag: within and hold do not go together"},
      {"drag Red +x hold 3 within 2s", "drag: within and hold do not go together"},
      {"drag Red +x within 1 within 2", "drag: within given twice"},
      {"drag Red +x fast", "drag: an option must be within, hold or finger, not 'fast'"},
      {"drag Red +x finger", "drag: missing the finger"},
      {"expect turns", "expect turns: missing the object path"},
      {"expect turns Red", "expect turns: missing the quarter turns"},
      {"expect turns Red 4", "expect turns: the quarter turns must be in [0, 3], not 4"},
      {"expect turns Red -1", "the quarter turns must be in [0, 3], not -1"},
      {"expect turns Red 1.5", "the quarter turns must be a whole number, not '1.5'"},
      {"expect turns Red 1 2", "expect turns: unexpected argument '2'"},
      {"expect block Red 1 2 3", "expect block: missing the word after Z"},
      {"expect block Red 1 2", "expect block: missing Z"},
      {"expect block Red 1 2 3 rot 1", "the word after Z must be turns, not 'rot'"},
      {"expect block Red 1 2 3 turns", "expect block: missing the quarter turns"},
      {"expect block Red 1 2 3 turns 5", "not 5"},
      {"wait-until block Red 1 2 3 turns within 5", "wait-until block: missing the quarter turns"},
      {"expect block-invariants Red", "expect block-invariants: unexpected argument 'Red'"},
      {"expect game-state", "expect game-state: missing the state"},
      {"expect game-state over", "the state must be play, pause or end, not 'over'"},
      {"expect game-state 3", "the state must be play, pause or end, not '3'"},
      {"expect game-state end now", "expect game-state: unexpected argument 'now'"},
      {"expect moves", "expect moves: missing the moves"},
      {"expect moves -1", "the moves must be in [0, 1000000], not -1"},
      {"expect moves 2.5", "the moves must be a whole number, not '2.5'"},
      // Names the game does not register stay unknown, and the list names the game's checks.
      {"expect spin Red 1",
       "expect: unknown check 'spin' (known: log, log-contains, no-log-contains, pref, position, "
       "active, playing, field, text, state, param, interactable, sprite, visible, turns, block, "
       "block-invariants, game-state, moves)"},
      {"slide Red +x", "unknown command 'slide'"},
  };
  for (const ParseErrorCase& c : cases) {
    SCOPED_TRACE(c.source);
    InputScript script;
    std::string error;
    EXPECT_FALSE(InputScript::Parse(fmt::format("wait 1\n{}", c.source), "t.script", script, error,
                                    &extensions));
    EXPECT_THAT(error, StartsWith("t.script:2: "));
    EXPECT_THAT(error, HasSubstr(c.message));
  }
}

struct KnownCase {
  const char* line;
  const char* unknown;  // what a run without the game's registrations says of it
};

// Each line is parsed twice, with the registrations and without, which shows that the words come
// from the game and are not built into the engine's script language.
TEST(LevelScriptCommandsParseTest, TheGamesWordsParseOnlyWithItsRegistrations) {
  ScriptExtensions game;
  RegisterGameScriptCommands(game);
  const std::vector<KnownCase> cases = {
      {"drag Red -z", "t.script:1: unknown command 'drag'"},
      {"drag Red +x within 30 finger 1", "t.script:1: unknown command 'drag'"},
      {"drag Red -x hold 0.5s", "t.script:1: unknown command 'drag'"},
      {"expect block A 1 -2 3.5 turns 3",
       "t.script:1: expect: unknown check 'block' (known: log, log-contains, no-log-contains, "
       "pref, position, active, playing, field, text, state, param, interactable, sprite, "
       "visible)"},
      {"wait-until turns A 2 within 1s", "t.script:1: wait-until: unknown check 'turns'"},
      {"expect block-invariants", "t.script:1: expect: unknown check 'block-invariants'"},
      {"wait-until game-state end within 1s", "t.script:1: wait-until: unknown check 'game-state'"},
  };
  for (const KnownCase& c : cases) {
    SCOPED_TRACE(c.line);
    InputScript script;
    std::string error;
    EXPECT_TRUE(InputScript::Parse(c.line, "t.script", script, error, &game)) << error;
    // Stops the test before commands[0] is read from an empty list.
    ASSERT_EQ(script.commands.size(), 1u);
    const ScriptCommand& command = script.commands[0];
    // A drag arrives as a gesture and the other words as registered checks, so one of the two must
    // be set. This has to come before the second parse, which is handed the same script that
    // command refers into.
    EXPECT_TRUE(command.gesture || command.check.registered) << "not the game's";
    // Leaving out the extensions gives the engine's own words alone.
    EXPECT_FALSE(InputScript::Parse(c.line, "t.script", script, error));
    // For the block case this covers the list of known checks too, which here ends at visible,
    // before the game's own.
    EXPECT_THAT(error, StartsWith(c.unknown));
  }
}

}  // namespace
}  // namespace tovel
