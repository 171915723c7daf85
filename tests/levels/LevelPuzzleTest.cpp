// The mapping from a read level file to the solver's model: the sample level's file against the
// sample modelled by hand from its scene, the board's heights and triggers, the moves both ways,
// and what the model cannot take.

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "levels/LevelFile.h"
#include "levels/LevelPuzzle.h"
#include "levels/Solver.h"
#include "levels/SolverFixtures.h"
#include "platform/assets/Assets.h"

namespace tovel::levels {
namespace {

// Checks the step from level text to the solver's model and the moves' translation back and forth.
// Text goes through the reader into a LevelFile, MakePuzzle turns that into a Puzzle, and the
// tests compare its fields or hand it to Solve and ApplyMove. One test loads the real sample level
// from the content folder; the others build short texts in memory under the name test.level, which
// is why that name opens the expected messages. MakePuzzle and MakeMoves report failure by
// returning false with one error string, so both the result and the wording are tested.
const std::string kContent = std::string(TOVEL_SOURCE_DIR) + "/content";

// Tuples compare by x, then y, then z, so the lists can be sorted without an ordering on Cell.
// Duplicates are kept: a cell listed twice on one side still makes the comparison fail.
std::vector<std::tuple<int, int, int>> Sorted(const std::vector<Cell>& cells) {
  std::vector<std::tuple<int, int, int>> out;
  for (const Cell& c : cells) out.emplace_back(c.x, c.y, c.z);
  std::sort(out.begin(), out.end());
  return out;
}

// Goes through Cell by member name because the fixtures fill a Floor as x, z, height, while a Cell
// is x, y, z.
std::vector<std::tuple<int, int, int>> Sorted(const std::vector<Floor>& floors) {
  std::vector<Cell> cells;
  for (const Floor& f : floors) cells.push_back({f.x, f.y, f.z});
  return Sorted(cells);
}

// Floors and obstacles may come in a different order, but blocks, links and goals must match
// position by position, since links and goals refer to blocks by index. A failed size check leaves
// this helper before an index can run past the end; the calling test still carries on.
void ExpectSamePuzzle(const Puzzle& got, const Puzzle& want) {
  EXPECT_EQ(Sorted(got.floors), Sorted(want.floors));
  EXPECT_EQ(Sorted(got.obstacles), Sorted(want.obstacles));
  ASSERT_EQ(got.blocks.size(), want.blocks.size());
  for (std::size_t i = 0; i < want.blocks.size(); ++i) {
    const PuzzleBlock& g = got.blocks[i];
    const PuzzleBlock& w = want.blocks[i];
    SCOPED_TRACE(w.name);
    EXPECT_EQ(g.name, w.name);
    EXPECT_EQ(g.start, w.start);
    EXPECT_EQ(g.turns, w.turns);
    EXPECT_EQ(g.cubes, w.cubes);
    EXPECT_EQ(g.marker2, w.marker2);
    EXPECT_EQ(g.canMove, w.canMove);
    EXPECT_EQ(g.canTurn, w.canTurn);
    EXPECT_EQ(g.pushable, w.pushable);
    EXPECT_EQ(g.zOrder, w.zOrder);
  }
  ASSERT_EQ(got.links.size(), want.links.size());
  for (std::size_t i = 0; i < want.links.size(); ++i) {
    EXPECT_EQ(got.links[i].a, want.links[i].a);
    EXPECT_EQ(got.links[i].b, want.links[i].b);
    EXPECT_EQ(got.links[i].kind, want.links[i].kind);
  }
  ASSERT_EQ(got.goals.size(), want.goals.size());
  for (std::size_t i = 0; i < want.goals.size(); ++i) {
    SCOPED_TRACE(want.goals[i].name);
    EXPECT_EQ(got.goals[i].name, want.goals[i].name);
    EXPECT_EQ(got.goals[i].block, want.goals[i].block);
    EXPECT_EQ(got.goals[i].at2, want.goals[i].at2);
    EXPECT_EQ(got.goals[i].turns, want.goals[i].turns);
  }
  // The hand-made sample has no invisibles, so equal counts mean that both lists are empty. A
  // sample with some would need their fields compared too.
  EXPECT_EQ(got.invisibles.size(), want.invisibles.size());
}

// Uses EXPECT because a fatal gtest assertion cannot stand in a function that returns a value.
// After a failed read the test goes on with whatever the level then holds.
LevelFile Read(const std::string& text) {
  LevelFile level;
  std::string error;
  EXPECT_TRUE(ReadLevelText("test.level", text, level, error)) << error;
  return level;
}

// Four cells along x and two along z, with one raised cell at x 3, z 0. It fills six rows of text,
// and the rows expected in the refusal messages count on that.
const char* kHeader = "chapter 1\nlevel 1\nboard\n0002\n0000\nend\n";

TEST(LevelPuzzle, TheSampleLevelsFileIsTheSampleModelledByHand) {
  Assets assets(kContent, "");
  LevelFile level;
  std::string error;
  ASSERT_TRUE(LoadLevelFile(assets, "levels/Level0101.level", level, error)) << error;
  Puzzle p;
  ASSERT_TRUE(MakePuzzle(level, p, error)) << error;
  ExpectSamePuzzle(p, SampleLevel());

  SolveOptions options;
  // The whole state space of the sample runs to millions of states, and this test needs just the
  // shortest solution.
  options.exploreAll = false;
  const SolveResult r = Solve(p, options);
  ASSERT_EQ(r.outcome, SolveResult::Outcome::Solved);
  EXPECT_EQ(r.moves, 8);

  // The stages one after the other, as the hint steps show them: only the last move of the last
  // stage completes the level, and there every goal holds at rest.
  PuzzleState s = StartState(p);
  // Counts on across the stages, as the state s does: each stage starts where the one before left
  // the blocks.
  int played = 0;
  int completedAt = -1;
  for (const LevelStage& stage : level.solution) {
    std::vector<Move> moves;
    ASSERT_TRUE(MakeMoves(level, stage.moves, moves, error)) << error;
    for (const Move& move : moves) {
      const MoveOutcome out = ApplyMove(p, s, move);
      EXPECT_TRUE(out.accepted) << "move " << played;
      // Keeps the first completing move, counted from 0. Completing early, say on the sixth move,
      // would leave 5 here and fail the check for 7 below.
      if (out.complete && completedAt < 0) completedAt = played;
      ++played;
    }
  }
  EXPECT_EQ(played, 8);
  EXPECT_EQ(completedAt, 7);
  EXPECT_TRUE(AllGoalsHold(p, s));
}

TEST(LevelPuzzle, HeightsBecomeFloorsOverTerracesAndTriggersWholeCells) {
  const LevelFile level = Read(std::string(kHeader) +
                               "obstacle Rock at 1 1\n"
                               "block Lamp at 3 0 z 2 turn 90\n"
                               "block Moth at 0 1 fixed pushable noturn\n"
                               "trigger Glow on Lamp at 1 0 -1\n"
                               "goal LampGoal for Lamp on 3 0\n");
  Puzzle p;
  std::string error;
  ASSERT_TRUE(MakePuzzle(level, p, error)) << error;
  // The first row of digits is z 0 and each digit is a height, so the 2 in the fourth column
  // becomes {3, 2, 0}. The other seven cells lie at height 0.
  EXPECT_EQ(
      Sorted(p.floors),
      Sorted(std::vector<Cell>{
          {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 2, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}}));
  // The terrace's two cubes under the raised cell, and the rock on its cell.
  EXPECT_EQ(Sorted(p.obstacles), Sorted(std::vector<Cell>{{3, 0, 0}, {3, 1, 0}, {1, 0, 1}}));
  ASSERT_EQ(p.blocks.size(), 2u);
  // The start height comes from the board, 2 at that cell. The "z 2" in the block's entry is its
  // drawing order and ends up in zOrder, and 90 degrees become one quarter turn.
  EXPECT_EQ(p.blocks[0].start, (Cell{3, 2, 0}));
  EXPECT_EQ(p.blocks[0].turns, 1);
  EXPECT_EQ(p.blocks[0].zOrder, 2);
  EXPECT_FALSE(p.blocks[1].canMove);
  EXPECT_FALSE(p.blocks[1].canTurn);
  EXPECT_TRUE(p.blocks[1].pushable);
  ASSERT_EQ(p.invisibles.size(), 1u);
  // Index 0 is Lamp, the first block in the text: the model names a carrier by its place in the
  // block list.
  EXPECT_EQ(p.invisibles[0].block, 0);
  EXPECT_EQ(p.invisibles[0].offset, (Cell{1, 0, -1}));
  ASSERT_EQ(p.goals.size(), 1u);
  EXPECT_EQ(p.goals[0].at2, (Cell{6, 4, 0}));  // half units, at the raised cell's height
}

TEST(LevelPuzzle, MovesGoBothWaysBetweenTheFileAndTheSolver) {
  const LevelFile level = Read(std::string(kHeader) + "block A at 0 0\nblock B at 2 1\n");
  std::vector<LevelMove> written;
  // The order matters below: written[2] is the +z move, written[3] is -z and written[4] the turn.
  // Block 1 is B, the second in the text.
  for (MoveKind kind :
       {MoveKind::PlusX, MoveKind::MinusX, MoveKind::PlusZ, MoveKind::MinusZ, MoveKind::Turn})
    written.push_back(ToLevelMove(level, {1, kind}));
  EXPECT_EQ(DescribeMove(written[0]), "B +x");
  EXPECT_EQ(DescribeMove(written[3]), "B -z");
  EXPECT_EQ(DescribeMove(written[4]), "B turn");
  std::vector<Move> moves;
  std::string error;
  ASSERT_TRUE(MakeMoves(level, written, moves, error)) << error;
  EXPECT_EQ(moves, (std::vector<Move>{{1, MoveKind::PlusX},
                                      {1, MoveKind::MinusX},
                                      {1, MoveKind::PlusZ},
                                      {1, MoveKind::MinusZ},
                                      {1, MoveKind::Turn}}));

  // A list not from the reader: the message names the move at fault.
  written[2].block = "C";
  // Messages count moves from 1, so the changed written[2] is reported as move 3.
  EXPECT_FALSE(MakeMoves(level, written, moves, error));
  EXPECT_EQ(error, "test.level: move 3 \"C +z\": no block \"C\"");
  // Block A exists, so the name passes and the diagonal step, 1 along both x and z, is what gets
  // refused.
  written[2] = {"A", LevelMoveKind::Drag, 1, 1};
  EXPECT_FALSE(MakeMoves(level, written, moves, error));
  EXPECT_THAT(error, testing::HasSubstr("move 3"));
  EXPECT_THAT(error, testing::HasSubstr("one cell along x or z"));
}

// Six header and board rows would not be enough for 33 blocks in one line, so they fill a 6 by 6
// board row by row, each on its own cell: B32 stands at x 2, z 5. Above 36 blocks they would run
// off the board.
std::string ManyBlocks(int n) {
  std::string text = "chapter 1\nlevel 1\nboard\n";
  for (int z = 0; z < 6; ++z) text += "000000\n";
  text += "end\n";
  for (int i = 0; i < n; ++i)
    text += "block B" + std::to_string(i) + " at " + std::to_string(i % 6) + " " +
            std::to_string(i / 6) + "\n";
  return text;
}

TEST(LevelPuzzle, RefusesWhatTheModelCannotRepresentExactly) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  // The number after the file name is the row of the offending entry. After kHeader's six rows the
  // block is on row 7 and the trigger on row 8; ManyBlocks writes ten rows first, so B32 is on row
  // 43. The board of 18 cells lets a part 17 away still lie on it, leaving the solver's reach of
  // 16 as the reason for refusal.
  const std::vector<Case> cases = {
      {"half-cell trigger", std::string(kHeader) + "block A at 0 0\ntrigger T on A at 0.5 0 0\n",
       "test.level:8: trigger \"T\": offset 0.5 0 0: the solver takes whole block sizes only"},
      {"trigger of another size", std::string(kHeader) + "block A at 0 0\ntrigger T on A size 1\n",
       "test.level:8: trigger \"T\": size 1: the solver takes the volume's own size 0.9 only"},
      {"trigger far from its carrier",
       std::string(kHeader) + "block A at 0 0\ntrigger T on A at 20 0 0\n",
       "test.level:8: trigger \"T\": offset 20 0 0"},
      {"part far from its root",
       "chapter 1\nlevel 1\nboard\n" + std::string(18, '0') + "\nend\nblock A at 0 0 part 17 0\n",
       "test.level:6: block \"A\": part 17 0 lies more than 16 cells from the root"},
      {"33 blocks", ManyBlocks(33),
       "test.level:43: block \"B32\": the solver takes at most 32 blocks a level"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelFile level;
    std::string error;
    // The reader takes the file; only the model refuses it.
    ASSERT_TRUE(ReadLevelText("test.level", c.text, level, error)) << error;
    Puzzle p;
    EXPECT_FALSE(MakePuzzle(level, p, error));
    // Compares the beginning alone, so a case may give just the part of the message that
    // identifies the fault, as the trigger at offset 20 does.
    EXPECT_THAT(error, testing::StartsWith(c.message));
  }
  // 32 blocks are fine.
  const LevelFile level = Read(ManyBlocks(32));
  Puzzle p;
  std::string error;
  // The other side of the limit: with 33 refused above, this pins the maximum at exactly 32.
  EXPECT_TRUE(MakePuzzle(level, p, error)) << error;
}

}  // namespace
}  // namespace tovel::levels
