// The move counter on the sample level: which of the blocks' requests are moves, the top bar's
// count beside the level's optimum, the player's best kept per level across completions, and a
// retry that starts again at 0.

#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "HudFixture.h"
#include "hud/MoveCounter.h"
#include "puzzle/MoveHistory.h"

namespace tovel::testing {
namespace {

class MoveCounterTest : public HudTest {
 protected:
  std::int32_t Moves() { return Controller().GetMoveHistory()->Count(); }
  // The sample level's eight moves, as its solve script plays them.
  void Solve() {
    Drag("Long", kPlusX);
    Drag("TwinB", kPlusZ);
    Drag("TwinB", kPlusZ);
    Drag("Long", kPlusX);
    Drag("TwinA", kMinusZ);
    Drag("TwinA", kPlusX);
    Turn("Long");
    Drag("Long", kPlusZ);
  }
  bool Ended() {
    return Controller()._stateManager->GetCurrentState() == GameValue::GAME_STATE_END;
  }
};

// Each request straight to the block, as the gameplay state sends it; `moved` is a block the
// request must have moved (or left, when its count is 0) at `at`, so a case cannot pass by
// counting right while the request did something else.
TEST_F(MoveCounterTest, OnlyTheTouchedBlocksAcceptedStepsAndTurnsAreMoves) {
  struct Case {
    std::string name;
    std::function<void()> requests;
    std::int32_t moves;
    std::string moved;
    Vec3 at;
  };
  const std::vector<Case> cases = {
      {"one step", [this] { Drag("TwinB", kMinusX); }, 1, "TwinB", {2, 0, 0}},
      {"two steps",
       [this] {
         Drag("TwinB", kMinusX);
         Drag("TwinB", kMinusX);
       },
       2,
       "TwinB",
       {1, 0, 0}},
      {"a step that pushes: the push is part of it",
       [this] { Drag("Long", kPlusX); },
       1,
       "Crate",
       {2, 0, 1}},
      {"a step the partner follows: the follow is part of it",
       [this] { Drag("TwinA", kPlusX); },
       1,
       "TwinB",
       {4, 0, 0}},
      {"a step the partner cannot follow is still one",
       [this] { Drag("TwinB", kPlusZ); },
       1,
       "TwinA",
       {0, 0, 3}},
      {"a step off the board is refused",
       [this] { Drag("TwinA", kMinusX); },
       0,
       "TwinA",
       {0, 0, 3}},
      {"a block that cannot move is refused",
       [this] { Drag("Crate", kPlusX); },
       0,
       "Crate",
       {1, 0, 1}},
      // A finger held ahead asks for the running step again every frame; while the block is in
      // the first half of its slide that finds the cell it is going to.
      {"the same step asked again during its slide is one",
       [this] {
         for (int frame = 0; frame < 30; ++frame) {
           if (Where(Find("TwinB")).x > 2.5f) BlockNamed("TwinB").DragTo(kMinusX, false);
           Step();
         }
         Settle();
       },
       1,
       "TwinB",
       {2, 0, 0}},
      {"a drag asking for no step moves nothing",
       [this] { Drag("TwinB", Vec3(0.0f)); },
       0,
       "TwinB",
       {3, 0, 0}},
      {"a turn", [this] { Turn("Long"); }, 1, "Long", {0, 0, 0}},
      {"a block that cannot turn is refused", [this] { Turn("Crate"); }, 0, "Crate", {1, 0, 1}},
      {"a second turn asked for during the first is one more",
       [this] {
         BlockNamed("Long").Rotate(1, false);
         Step();
         Turn("Long");
       },
       2,
       "Long",
       {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadHud("Level0101");
    c.requests();
    EXPECT_EQ(Moves(), c.moves);
    EXPECT_LT(glm::distance(Where(Find(c.moved)), c.at), 1e-3f)
        << fmt::format("{} is at ({}, {}, {})", c.moved, Where(Find(c.moved)).x,
                       Where(Find(c.moved)).y, Where(Find(c.moved)).z);
    Step();
    EXPECT_EQ(TextOf("moves"), MoveCounter::MovesText(c.moves, 8));
    Unload();
  }
}

// Through the player's input: a double tap turns the block once and counts once; the taps
// themselves are no moves.
TEST_F(MoveCounterTest, ADoubleTapTurnsOnceAndCountsOne) {
  LoadHud("Level0101");
  Object& longBlock = Find("Long");
  Tap(longBlock);
  EXPECT_EQ(Moves(), 0);
  Tap(longBlock);
  Settle();
  EXPECT_EQ(math::QuarterTurns(longBlock.GetTransform().EulerAngles().y), 1);
  EXPECT_EQ(Moves(), 1);
  EXPECT_EQ(TextOf("moves"), "1 / 8");
}

TEST_F(MoveCounterTest, TheCountShowsAloneWithoutAnOptimum) {
  HudLevel how;
  how.optimalMoves = 0;
  LoadHud("Level0101", how);
  EXPECT_EQ(TextOf("moves"), "0");
  Drag("TwinB", kMinusX);
  EXPECT_EQ(TextOf("moves"), "1");
}

// The best of earlier visits, if any, against this visit's eight moves: kept when it is as good
// or better, written when there is none or it is worse.
TEST_F(MoveCounterTest, TheBestIsWrittenFirstKeptWhenNotBeatenAndLoweredWhenBeaten) {
  struct Case {
    std::string name;
    int earlier;  // -1: no best yet
    std::int32_t best;
  };
  const std::vector<Case> cases = {
      {"the first completion", -1, 8},
      {"a better best is kept", 5, 5},
      {"an equal best is kept", 8, 8},
      {"a worse best is lowered", 12, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.earlier >= 0) prefs.SetInt("BestMovesLevel0101", c.earlier);
    LoadHud("Level0101");
    Solve();
    ASSERT_TRUE(Ended()) << "the eight moves complete the level";
    EXPECT_EQ(Moves(), 8);
    EXPECT_EQ(TextOf("moves"), "8 / 8");
    EXPECT_EQ(TextOf("endMoves"), "8 / 8");
    EXPECT_EQ(TextOf("endBest"), std::to_string(c.best));
    EXPECT_EQ(prefs.GetInt("BestMovesLevel0101", -1), c.best);
    Unload();
  }
}

TEST_F(MoveCounterTest, ARetryStartsAgainAtNothing) {
  buildList = {"MainMenu", "Level0101"};
  LoadHud("Level0101");
  Drag("Long", kPlusX);
  Drag("TwinB", kMinusX);
  ASSERT_EQ(Moves(), 2);
  const Id old = Hud().GetId();
  Hud().GUI_Retry();
  Hud().GetComponent<Animator>()->Play("Fader.ScreenWhiteFadeIn");
  ASSERT_TRUE(ReachScene("Level0101", old));
  Step();
  EXPECT_EQ(Moves(), 0);
  EXPECT_EQ(TextOf("moves"), "0 / 8");
}

}  // namespace
}  // namespace tovel::testing
