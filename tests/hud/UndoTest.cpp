// Undo on the sample level: each kind of move taken back to exactly the state before it (every
// block's cell and quarter turns, the goals re-judged, a hidden shadow back), the refusals, a run
// of moves taken back to the start, and the window's keys.

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "HudFixture.h"
#include "hud/MoveCounter.h"
#include "levels/LevelFile.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/OutlineMarker.h"
#include "puzzle/BlockTrigger.h"
#include "puzzle/EndTrigger.h"
#include "puzzle/InvisibleTrigger.h"
#include "puzzle/MoveHistory.h"

namespace tovel::testing {
namespace {

using State = MoveHistory::LevelState;

// The blocks' places and turns as they stand, read from their transforms (not from the
// history's own record), with the hidden-block maps; equal within a thousandth of a unit.
std::string Describe(const State& state) {
  std::string text;
  for (const MoveHistory::BlockState& s : state) {
    const Block* block = s.block.Get();
    text += fmt::format("{} ({:.3f}, {:.3f}, {:.3f}) turns {} hides {}; ",
                        block ? block->GetObject().GetName() : "gone", s.position.x, s.position.y,
                        s.position.z, s.quarterTurns, s.hidden.size());
  }
  return text;
}

class UndoTest : public HudTest {
 protected:
  MoveHistory& History() { return *Controller().GetMoveHistory(); }
  // Every block as its transform says, rounded to the grid's thousandths: what a player sees.
  std::string Seen() {
    State state;
    for (const Ref<Block>& ref : Controller()._blocks) {
      Block* block = ref.Get();
      MoveHistory::BlockState s;
      s.block = ref;
      s.position = block->GetTransform().Position();
      s.quarterTurns = math::QuarterTurns(block->GetTransform().EulerAngles().y);
      s.hidden = block->_disabledShadowBlock;
      EXPECT_EQ(s.quarterTurns, block->GetRotation()) << block->GetObject().GetName();
      state.push_back(s);
    }
    return Describe(state);
  }
  bool Holds(const std::string& goal) {
    return Find(goal).GetComponent<BlockTrigger>()->_triggered;
  }
  int GoalsLeft() { return Find("Goals").GetComponent<EndTrigger>()->_countBlockTrigger; }
  // The sample level with its twins linked mirrored instead of as a pair.
  std::string MirroredTwins() {
    std::string scene = sampleLevel;
    const std::string pair = "\"PairLink\"";
    scene.replace(scene.find(pair), pair.size(), "\"MirrorLink\"");
    return scene;
  }
};

// Each move changes what is seen (so the case shows something), and its undo brings back
// exactly what was seen before it, with nothing left selected or outlined.
TEST_F(UndoTest, EachKindOfMoveIsTakenBackExactly) {
  struct Case {
    std::string name;
    bool mirrored;
    std::function<void()> before;  // moves made first and not taken back
    std::function<void()> move;
  };
  const std::vector<Case> cases = {
      {"a drag", false, [] {}, [this] { Drag("TwinB", kMinusX); }},
      {"a drag that pushes", false, [] {}, [this] { Drag("Long", kPlusX); }},
      {"a pair's drag", false, [] {}, [this] { Drag("TwinA", kPlusX); }},
      {"a turn", false, [] {}, [this] { Turn("Long"); }},
      {"a mirrored pair's turn", true, [] {}, [this] { Turn("TwinA"); }},
      {"a mirrored pair's drag", true, [this] { Drag("TwinA", kMinusZ); },
       [this] { Drag("TwinA", kPlusX); }},
      {"a climb onto the terrace", false,
       [this] {
         Drag("TwinB", kPlusZ);
         Drag("TwinB", kPlusZ);
       },
       [this] { Drag("TwinB", kPlusX); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string sample = sampleLevel;
    if (c.mirrored) sampleLevel = MirroredTwins();
    LoadHud("Level0101");
    sampleLevel = sample;
    c.before();
    const std::int32_t moves = History().Count();
    const std::string start = Seen();
    c.move();
    ASSERT_EQ(History().Count(), moves + 1) << "the move was accepted";
    ASSERT_NE(Seen(), start);
    // Held in hand, as a player's finger holds it when the undo comes.
    Down(ScreenOf(Find("Long")));
    Step();
    ASSERT_TRUE(Controller()._blockSelected);
    EXPECT_TRUE(Controller().Undo());
    Settle();
    EXPECT_EQ(Seen(), start);
    EXPECT_EQ(History().Count(), moves);
    EXPECT_FALSE(Controller()._blockSelected);
    for (OutlineMarker* marker : Find("Blocks").GetComponentsInChildren<OutlineMarker>()) {
      EXPECT_FALSE(marker->IsEnabled()) << marker->GetObject().GetName();
    }
    Up(ScreenOf(Find("Long")));
    Step();
    Unload();
  }
}

// The long block turned onto its goal (the goal takes it turned): the goal holds, and after the
// undo it no longer does; the level's count of goals left comes back too.
TEST_F(UndoTest, ATurnAGoalAcceptedIsTakenBackAndTheGoalLetsGo) {
  LoadHud("Level0101");
  // The twins out of the way, the crate pushed to the board's far side, and the long block back
  // over the goal's first cell.
  Drag("TwinB", kPlusZ);
  Drag("TwinB", kPlusZ);
  for (int i = 0; i < 3; ++i) Drag("Long", kPlusX);
  Drag("Long", kMinusX);
  Drag("Long", kPlusZ);
  const int left = GoalsLeft();
  ASSERT_FALSE(Holds("LongGoal"));
  Turn("Long");
  ASSERT_TRUE(Holds("LongGoal")) << Seen();
  EXPECT_EQ(GoalsLeft(), left - 1);
  ASSERT_TRUE(Controller().Undo());
  Settle();
  EXPECT_FALSE(Holds("LongGoal"));
  EXPECT_EQ(GoalsLeft(), left);
  EXPECT_EQ(History().Count(), 7);
}

// The twin that climbed onto its goal comes back down, and its goal lets go; going back up
// makes it hold again.
TEST_F(UndoTest, AGoalHeldAfterAMoveLetsGoAndHoldsAgainWhenTheMoveIsRepeated) {
  LoadHud("Level0101");
  Drag("Long", kPlusX);
  Drag("TwinB", kPlusZ);
  Drag("TwinB", kPlusZ);
  Drag("Long", kPlusX);
  Drag("TwinA", kMinusZ);
  Drag("TwinA", kPlusX);
  ASSERT_TRUE(Holds("TwinAGoal"));
  ASSERT_TRUE(Holds("TwinBGoal"));
  ASSERT_TRUE(Controller().Undo());
  Settle();
  EXPECT_FALSE(Holds("TwinAGoal"));
  EXPECT_FALSE(Holds("TwinBGoal"));
  Drag("TwinA", kPlusX);
  EXPECT_TRUE(Holds("TwinAGoal"));
  EXPECT_TRUE(Holds("TwinBGoal"));
}

// A volume TwinB carries one cell along +z: the long block's second push brings the crate into
// it, which hides the crate's shadow and puts it in TwinB's map; the undo brings the shadow back
// and empties the map again.
TEST_F(UndoTest, AMoveThatHidAShadowIsTakenBackAndTheShadowReturns) {
  LoadHud("Level0101");
  Block& twinB = BlockNamed("TwinB");
  Object& veil = world().CreateObject("Veil", &twinB.GetObject());
  veil.SetLayer(12);
  veil.GetTransform().SetLocalPosition({0, 0, 1});
  BoxCollider& box = veil.AddComponent<BoxCollider>();
  box._isTrigger = true;
  box._size = {0.9f, 0.9f, 0.9f};
  twinB._invisibleTriggers.emplace_back(&veil.AddComponent<InvisibleTrigger>());
  Step();
  Block& crate = BlockNamed("Crate");
  MeshRenderer& shadow = *crate._boxRenderers[0];
  const Id crateId = crate.GetObject().GetId();
  Drag("Long", kPlusX);
  ASSERT_TRUE(shadow._castShadows);
  Drag("Long", kPlusX);
  ASSERT_FALSE(shadow._castShadows) << "the crate is in the volume: " << Seen();
  ASSERT_EQ(twinB._disabledShadowBlock.count(crateId), 1u);
  ASSERT_TRUE(Controller().Undo());
  Settle();
  EXPECT_TRUE(shadow._castShadows);
  EXPECT_EQ(twinB._disabledShadowBlock.count(crateId), 0u);
  EXPECT_LT(glm::distance(Where(crate.GetObject()), Vec3(2, 0, 1)), 1e-3f);
  // And forward again: hidden again, as the first time.
  Drag("Long", kPlusX);
  EXPECT_FALSE(shadow._castShadows);
  EXPECT_EQ(twinB._disabledShadowBlock.count(crateId), 1u);
}

TEST_F(UndoTest, UndoIsRefusedWithNothingToUndoWhileABlockMovesAndAtTheEnd) {
  LoadHud("Level0101");
  const std::string start = Seen();
  EXPECT_FALSE(Controller().Undo()) << "nothing to undo";
  EXPECT_EQ(Seen(), start);

  BlockNamed("TwinB").DragTo(kMinusX, false);
  Step();
  EXPECT_FALSE(Controller().Undo()) << "the block still slides";
  EXPECT_EQ(History().Count(), 1);
  Settle();
  EXPECT_TRUE(Controller().Undo());
  Settle();

  // Paused: the pause panel covers the board.
  Drag("TwinB", kMinusX);
  Controller().SetState(GameValue::GAME_STATE_PAUSE);
  Step();
  EXPECT_FALSE(Controller().Undo()) << "paused";
  Controller().SetState(GameValue::GAME_STATE_PLAY);
  Step();
  EXPECT_TRUE(Controller().Undo());
  Settle();
  EXPECT_EQ(Seen(), start);

  Drag("Long", kPlusX);
  Drag("TwinB", kPlusZ);
  Drag("TwinB", kPlusZ);
  Drag("Long", kPlusX);
  Drag("TwinA", kMinusZ);
  Drag("TwinA", kPlusX);
  Turn("Long");
  Drag("Long", kPlusZ);
  ASSERT_EQ(Controller()._stateManager->GetCurrentState(), GameValue::GAME_STATE_END);
  const std::string end = Seen();
  EXPECT_FALSE(Controller().Undo()) << "the level is over";
  Settle();
  EXPECT_EQ(Seen(), end);
  EXPECT_EQ(History().Count(), 8);
}

// Ten moves (steps the partner cannot follow, a push, turns, a climb onto a goal), then ten
// undos, one by one: each takes the count down by one, and the last leaves the level as it
// started, the history's own record of it included.
TEST_F(UndoTest, TenMovesThenTenUndosGiveBackTheStart) {
  LoadHud("Level0101");
  const std::string start = Seen();
  const std::string recordedStart = Describe(History().Capture());
  Drag("TwinB", kMinusX);
  Drag("TwinB", kPlusZ);
  Drag("TwinB", kPlusZ);
  Drag("Long", kPlusX);
  Turn("Long");
  Drag("TwinA", kMinusZ);
  Drag("TwinA", kMinusZ);
  Drag("TwinA", kMinusZ);
  Drag("TwinB", kPlusX);
  Drag("TwinB", kPlusX);
  ASSERT_TRUE(Holds("TwinBGoal")) << Seen();
  ASSERT_EQ(History().Count(), 10) << "every one of the moves was accepted";
  for (int left = 9; left >= 0; --left) {
    ASSERT_TRUE(Controller().Undo()) << left;
    Settle();
    EXPECT_EQ(History().Count(), left);
    Step();
    EXPECT_EQ(TextOf("moves"), MoveCounter::MovesText(left, 8));
  }
  EXPECT_EQ(Seen(), start);
  EXPECT_EQ(Describe(History().Capture()), recordedStart);
  EXPECT_FALSE(Holds("TwinBGoal"));
  EXPECT_FALSE(Controller().Undo());
}

// Every level of content/ with its scene: its solution played up to its last move (the last ends
// the level, where undo is refused), then undone move by move back to the start; then the whole
// solution again, which must still end the level in exactly its number of moves.
TEST_F(UndoTest, EveryLevelsSolutionUndoneGivesBackTheStartAndStillSolvesIt) {
  const std::filesystem::path content = std::filesystem::path(TOVEL_SOURCE_DIR) / "content";
  Assets game(content.string());
  int levels = 0;
  for (const auto& entry : std::filesystem::directory_iterator(content / "levels")) {
    if (entry.path().extension() != ".level") continue;
    LevelFile level;
    std::string error;
    ASSERT_TRUE(LoadLevelFile(game, "levels/" + entry.path().filename().string(), level, error))
        << error;
    const std::filesystem::path scene = content / "scenes" / (level.Identifier() + ".json");
    if (!std::filesystem::exists(scene)) continue;
    SCOPED_TRACE(level.Identifier());
    ++levels;
    std::vector<LevelMove> moves;
    for (const LevelStage& stage : level.solution) {
      moves.insert(moves.end(), stage.moves.begin(), stage.moves.end());
    }
    ASSERT_FALSE(moves.empty());
    std::ifstream in(scene);
    std::stringstream text;
    text << in.rdbuf();
    const std::string sample = sampleLevel;
    sampleLevel = text.str();
    LoadHud(level.Identifier());
    sampleLevel = sample;
    auto play = [this](const LevelMove& move) {
      if (move.kind == LevelMoveKind::Turn) {
        Turn(move.block);
      } else {
        Drag(move.block, Vec3(static_cast<float>(move.dx), 0, static_cast<float>(move.dz)));
      }
    };
    const std::string start = Seen();
    for (std::size_t i = 0; i + 1 < moves.size(); ++i) {
      play(moves[i]);
      ASSERT_EQ(History().Count(), static_cast<std::int32_t>(i + 1)) << "move " << i + 1;
    }
    while (History().Count() > 0) {
      ASSERT_TRUE(Controller().Undo()) << History().Count();
      Settle();
    }
    EXPECT_EQ(Seen(), start);
    for (const LevelMove& move : moves) play(move);
    EXPECT_EQ(History().Count(), static_cast<std::int32_t>(moves.size()));
    EXPECT_EQ(Controller()._stateManager->GetCurrentState(), GameValue::GAME_STATE_END);
    Unload();
  }
  EXPECT_GT(levels, 0) << "content/ has levels with scenes";
}

// The window's keys: Backspace alone, Z only with Ctrl.
TEST_F(UndoTest, BackspaceAndCtrlZUndoAndZAloneDoesNot) {
  LoadHud("Level0101");
  auto press = [this](std::vector<Key> keys) {
    for (Key k : keys) input().Push(InputEvent::KeyDown(k));
    Step();
    for (Key k : keys) input().Push(InputEvent::KeyUp(k));
    Step();
    Settle();
  };
  Drag("TwinB", kPlusZ);
  Drag("TwinB", kPlusZ);
  Drag("TwinB", kMinusX);
  ASSERT_EQ(History().Count(), 3);
  press({Key::Z});
  EXPECT_EQ(History().Count(), 3);
  press({Key::Backspace});
  EXPECT_EQ(History().Count(), 2);
  press({Key::LeftControl, Key::Z});
  EXPECT_EQ(History().Count(), 1);
  press({Key::RightControl, Key::Z});
  EXPECT_EQ(History().Count(), 0);
  EXPECT_LT(glm::distance(Where(Find("TwinB")), Vec3(3, 0, 0)), 1e-3f);
}

}  // namespace
}  // namespace tovel::testing
