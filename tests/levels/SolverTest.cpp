// The solver on small hand-checked levels and on the sample level modelled by hand, and its
// rules against the refusals the blocks make in the game.

#include <gmock/gmock.h>

#include "levels/Solver.h"
#include "levels/SolverFixtures.h"

namespace tovel::levels {
namespace {

struct Known {
  const char* name;
  Puzzle puzzle;
  SolveResult::Outcome outcome;
  int moves;
};

std::vector<Known> KnownLevels() {
  std::vector<Known> levels;
  {
    // A rock splits the only row.
    Puzzle p = Board(3, 1);
    p.obstacles = {{1, 0, 0}};
    AddGoal(p, AddBlock(p, "A", {0, 0, 0}), {{2, 0, 0}});
    levels.push_back({"walled off", p, SolveResult::Outcome::Unsolvable, -1});
  }
  {
    // The crate cannot be dragged: two pushes bring it home.
    Puzzle p = Board(4, 1);
    AddBlock(p, "A", {0, 0, 0});
    const int crate = AddBlock(p, "Crate", {1, 0, 0});
    p.blocks[crate].canMove = false;
    p.blocks[crate].pushable = true;
    AddGoal(p, crate, {{3, 0, 0}});
    levels.push_back({"push", p, SolveResult::Outcome::Solved, 2});
  }
  {
    // A push never leaves a block hanging: the crate's goal, level with it beyond a step down,
    // could be reached only in the air.
    Puzzle p = Board(2, 1);
    for (Floor& f : p.floors) f.y = 1;
    p.floors.push_back({2, 0, 0});
    AddBlock(p, "A", {0, 1, 0});
    const int crate = AddBlock(p, "Crate", {1, 1, 0});
    p.blocks[crate].canMove = false;
    p.blocks[crate].pushable = true;
    AddGoal(p, crate, {{2, 1, 0}});
    levels.push_back({"a push off a step", p, SolveResult::Outcome::Unsolvable, -1});
  }
  {
    // One drag brings both twins home, the partner following.
    Puzzle p = Board(3, 2);
    const int a = AddBlock(p, "A", {0, 0, 0});
    const int b = AddBlock(p, "B", {1, 0, 1});
    AddGoal(p, a, {{1, 0, 0}});
    AddGoal(p, b, {{2, 0, 1}});
    Puzzle unlinked = p;
    levels.push_back({"unlinked twins", unlinked, SolveResult::Outcome::Solved, 2});
    p.links.push_back({a, b, LinkKind::Pair});
    levels.push_back({"pair", p, SolveResult::Outcome::Solved, 1});
  }
  {
    // The twins must part along x: a mirror does it in one drag, a pair never.
    Puzzle p = Board(3, 2);
    const int a = AddBlock(p, "A", {1, 0, 0});
    const int b = AddBlock(p, "B", {1, 0, 1});
    AddGoal(p, a, {{2, 0, 0}});
    AddGoal(p, b, {{0, 0, 1}});
    p.links.push_back({a, b, LinkKind::Mirror});
    levels.push_back({"mirror", p, SolveResult::Outcome::Solved, 1});
    p.links.back().kind = LinkKind::Pair;
    levels.push_back({"mirror's goals with a pair", p, SolveResult::Outcome::Unsolvable, -1});
  }
  {
    // The goal takes the long block only lying along x: a turn and two drags.
    Puzzle p = Board(3, 3);
    const int lng = AddBlock(p, "Long", {0, 0, 0}, {{0, 0, 0}, {0, 0, 1}});
    AddGoal(p, lng, {{1, 0, 1}, {2, 0, 1}}, kTurn90 | kTurn270);
    levels.push_back({"turn", p, SolveResult::Outcome::Solved, 3});
    // Lying along z it never covers those cells; but the count moves to 180 the moment the
    // next turn is accepted, with the block still lying along x over the goal, which holds then.
    p.goals.back().turns = kTurn0 | kTurn180;
    levels.push_back(
        {"the goal holds as the next turn starts", p, SolveResult::Outcome::Solved, 4});
  }
  {
    // Over the terrace is two drags; round it along the back row, four.
    Puzzle p = Board(3, 2);
    p.obstacles = {{1, 0, 0}};
    SetFloor(p, 1, 0, 1);
    AddGoal(p, AddBlock(p, "A", {0, 0, 0}), {{2, 0, 0}});
    levels.push_back({"climb", p, SolveResult::Outcome::Solved, 2});
  }
  {
    // The carrier counts only while its volume, one cell ahead of it, hides the other block.
    Puzzle p = Board(4, 1);
    const int c = AddBlock(p, "Carrier", {0, 0, 0});
    const int h = AddBlock(p, "Hidden", {3, 0, 0});
    p.invisibles.push_back({c, {1, 0, 0}, 0});
    AddGoal(p, c, {{1, 0, 0}});
    levels.push_back({"invisible trigger", p, SolveResult::Outcome::Solved, 2});
    p.blocks[h].zOrder = -1;
    levels.push_back({"hides only a lower block", p, SolveResult::Outcome::Unsolvable, -1});
    p.blocks[h].zOrder = 0;
    p.invisibles.clear();
    levels.push_back({"without the trigger", p, SolveResult::Outcome::Solved, 1});
  }
  {
    // Volumes ahead and behind hide H1 and the lower H2. H2 leaving is not enough: the carrier
    // forgets it only once both volumes are empty, so H1 must step out and back in as well.
    Puzzle p = Board(5, 1);
    const int c = AddBlock(p, "Carrier", {2, 0, 0});
    AddBlock(p, "H1", {3, 0, 0});
    const int h2 = AddBlock(p, "H2", {1, 0, 0});
    p.blocks[h2].zOrder = -1;
    p.invisibles.push_back({c, {1, 0, 0}, 0});
    p.invisibles.push_back({c, {-1, 0, 0}, 0});
    AddGoal(p, c, {{2, 0, 0}});
    levels.push_back({"the carrier's map outlives an exit", p, SolveResult::Outcome::Solved, 3});
  }
  return levels;
}

// Plays `moves` from the start; returns the index of the first completing move, or -1.
int Play(const Puzzle& p, const std::vector<Move>& moves, PuzzleState& s) {
  s = StartState(p);
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const MoveOutcome out = ApplyMove(p, s, moves[i]);
    EXPECT_TRUE(out.accepted) << "move " << i;
    if (out.complete) return static_cast<int>(i);
  }
  return -1;
}

TEST(Solver, FindsTheKnownOptimumOfEachSmallLevel) {
  for (const Known& k : KnownLevels()) {
    SCOPED_TRACE(k.name);
    const SolveResult r = Solve(k.puzzle);
    EXPECT_EQ(r.outcome, k.outcome);
    EXPECT_EQ(r.moves, k.moves);
    EXPECT_GT(r.statesExplored, 0u);
    EXPECT_GE(r.deadEndShare, 0.0);
    if (k.outcome == SolveResult::Outcome::Unsolvable) {
      EXPECT_EQ(r.deadEndShare, 1.0);
    }
    if (r.outcome != SolveResult::Outcome::Solved) continue;
    // Its own solution, replayed, completes at its last move and not before.
    PuzzleState s;
    EXPECT_EQ(Play(k.puzzle, r.solution, s), k.moves - 1);
  }
}

TEST(Solver, TheSampleLevelTakesEightMovesAndItsScriptedSolutionIsOneOfThem) {
  const Puzzle p = SampleLevel();
  SolveOptions options;
  options.exploreAll = false;  // its whole space runs to millions of states
  const SolveResult r = Solve(p, options);
  ASSERT_EQ(r.outcome, SolveResult::Outcome::Solved);
  EXPECT_EQ(r.moves, 8);
  EXPECT_EQ(r.solutionTiming, 0u);
  PuzzleState s;
  EXPECT_EQ(Play(p, r.solution, s), 7);

  enum { Long, Crate, TwinA, TwinB };
  const std::vector<Move> scripted = {{Long, MoveKind::PlusX},   {TwinB, MoveKind::PlusZ},
                                      {TwinB, MoveKind::PlusZ},  {Long, MoveKind::PlusX},
                                      {TwinA, MoveKind::MinusZ}, {TwinA, MoveKind::PlusX},
                                      {Long, MoveKind::Turn},    {Long, MoveKind::PlusZ}};
  ASSERT_EQ(Play(p, scripted, s), 7);
  EXPECT_EQ(s.pos[Long], (Cell{2, 0, 1}));
  EXPECT_EQ(s.turns[Long], 1);
  EXPECT_EQ(s.pos[Crate], (Cell{3, 0, 2}));
  EXPECT_EQ(s.pos[TwinA], (Cell{1, 0, 2}));
  EXPECT_EQ(s.pos[TwinB], (Cell{4, 1, 2}));
  EXPECT_TRUE(AllGoalsHold(p, s));
}

TEST(Solver, TheSampleLevelsStepsLeaveTheBlocksWhereTheScriptExpectsThem) {
  const Puzzle p = SampleLevel();
  enum { Long, Crate, TwinA, TwinB };
  PuzzleState s = StartState(p);
  // TwinA at the board's edge cannot follow TwinB's walk.
  ApplyMove(p, s, {TwinB, MoveKind::PlusZ});
  EXPECT_EQ(s.pos[TwinA], (Cell{0, 0, 3}));
  EXPECT_EQ(s.pos[TwinB], (Cell{3, 0, 1}));
  // The crate pushed right behind TwinB holds it back when TwinA steps -z.
  ApplyMove(p, s, {TwinB, MoveKind::PlusZ});
  ApplyMove(p, s, {Long, MoveKind::PlusX});
  ApplyMove(p, s, {Long, MoveKind::PlusX});
  EXPECT_EQ(s.pos[Crate], (Cell{3, 0, 1}));
  ApplyMove(p, s, {TwinA, MoveKind::MinusZ});
  EXPECT_EQ(s.pos[TwinB], (Cell{3, 0, 2}));
  // TwinB follows up onto the terrace.
  ApplyMove(p, s, {TwinA, MoveKind::PlusX});
  EXPECT_EQ(s.pos[TwinB], (Cell{4, 1, 2}));
}

struct RuleCase {
  const char* name;
  Puzzle puzzle;
  Move move;
  bool accepted;
  std::vector<Cell> after;  // every block's root after the move
};

std::vector<RuleCase> RuleCases() {
  std::vector<RuleCase> cases;
  auto row = [](int n) { return Board(n, 1); };
  {
    Puzzle p = row(2);
    AddBlock(p, "A", {1, 0, 0});
    cases.push_back({"off the board", p, {0, MoveKind::PlusX}, false, {{1, 0, 0}}});
  }
  {
    Puzzle p = row(3);
    p.obstacles = {{1, 0, 0}};
    AddBlock(p, "A", {0, 0, 0});
    cases.push_back({"into a rock", p, {0, MoveKind::PlusX}, false, {{0, 0, 0}}});
  }
  {
    // A rock under one cube and a pushable crate under the other: nothing is pushed.
    Puzzle p = Board(3, 2);
    p.obstacles = {{1, 0, 1}};
    AddBlock(p, "Long", {0, 0, 0}, {{0, 0, 0}, {0, 0, 1}});
    const int c = AddBlock(p, "Crate", {1, 0, 0});
    p.blocks[c].pushable = true;
    cases.push_back({"rock and crate", p, {0, MoveKind::PlusX}, false, {{0, 0, 0}, {1, 0, 0}}});
  }
  {
    Puzzle p = row(4);
    AddBlock(p, "A", {0, 0, 0});
    p.blocks[AddBlock(p, "C1", {1, 0, 0})].pushable = true;
    p.blocks[AddBlock(p, "C2", {2, 0, 0})].pushable = true;
    cases.push_back(
        {"no push chain", p, {0, MoveKind::PlusX}, false, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}});
  }
  {
    Puzzle p = row(3);
    AddBlock(p, "A", {0, 0, 0});
    AddBlock(p, "B", {1, 0, 0});
    cases.push_back({"not pushable", p, {0, MoveKind::PlusX}, false, {{0, 0, 0}, {1, 0, 0}}});
  }
  {
    // The crate would go off the edge, over no cell: it is not pushed, so A stays.
    Puzzle p = row(3);
    AddBlock(p, "A", {1, 0, 0});
    p.blocks[AddBlock(p, "Crate", {2, 0, 0})].pushable = true;
    cases.push_back(
        {"pushed over nothing", p, {0, MoveKind::PlusX}, false, {{1, 0, 0}, {2, 0, 0}}});
  }
  {
    // A push is level: the crate does not climb onto the terrace.
    Puzzle p = row(3);
    p.obstacles = {{2, 0, 0}};
    SetFloor(p, 2, 0, 1);
    AddBlock(p, "A", {0, 0, 0});
    p.blocks[AddBlock(p, "Crate", {1, 0, 0})].pushable = true;
    cases.push_back(
        {"crate against a terrace", p, {0, MoveKind::PlusX}, false, {{0, 0, 0}, {1, 0, 0}}});
  }
  {
    // Any height: the game sets no limit on a climb.
    Puzzle p = row(2);
    SetFloor(p, 1, 0, 3);
    AddBlock(p, "A", {0, 0, 0});
    cases.push_back({"tall climb", p, {0, MoveKind::PlusX}, true, {{1, 3, 0}}});
  }
  {
    // Only the root needs a cell: the second cube may hang over nothing.
    Puzzle p = row(2);
    AddBlock(p, "Long", {0, 0, 0}, {{0, 0, 0}, {1, 0, 0}});
    cases.push_back({"hanging cube", p, {0, MoveKind::PlusX}, true, {{1, 0, 0}}});
  }
  {
    // The partner is blocked by the edge; the dragged block moves all the same.
    Puzzle p = Board(3, 2);
    const int a = AddBlock(p, "A", {0, 0, 0});
    const int b = AddBlock(p, "B", {2, 0, 1});
    p.links.push_back({a, b, LinkKind::Pair});
    cases.push_back({"partner blocked", p, {a, MoveKind::PlusX}, true, {{1, 0, 0}, {2, 0, 1}}});
  }
  {
    // A following partner never pushes.
    Puzzle p = Board(3, 2);
    const int a = AddBlock(p, "A", {0, 0, 0});
    const int b = AddBlock(p, "B", {0, 0, 1});
    p.blocks[AddBlock(p, "Crate", {1, 0, 1})].pushable = true;
    p.links.push_back({a, b, LinkKind::Pair});
    cases.push_back({"partner does not push",
                     p,
                     {a, MoveKind::PlusX},
                     true,
                     {{1, 0, 0}, {0, 0, 1}, {1, 0, 1}}});
  }
  {
    // The turned cube would stand on the rock.
    Puzzle p = Board(2, 2);
    p.obstacles = {{1, 0, 0}};
    AddBlock(p, "Long", {0, 0, 0}, {{0, 0, 0}, {0, 0, 1}});
    cases.push_back({"turn into a rock", p, {0, MoveKind::Turn}, false, {{0, 0, 0}}});
  }
  {
    Puzzle p = row(2);
    p.blocks.push_back({});
    p.blocks.back().canMove = false;
    cases.push_back({"may not move", p, {0, MoveKind::PlusX}, false, {{0, 0, 0}}});
  }
  return cases;
}

TEST(Solver, RefusesAndAcceptsMovesAsTheBlocksDo) {
  for (const RuleCase& c : RuleCases()) {
    SCOPED_TRACE(c.name);
    PuzzleState s = StartState(c.puzzle);
    const MoveOutcome out = ApplyMove(c.puzzle, s, c.move);
    EXPECT_EQ(out.accepted, c.accepted);
    EXPECT_EQ(s.pos, c.after);
  }
}

TEST(Solver, ATurnedVolumeTakesNothingIn) {
  // The volume ahead swings to the side as the carrier turns; after three more turns it stands
  // over the block again, but came there turning, and an enter at a turned angle is ignored.
  Puzzle p = Board(4, 3);
  const int c = AddBlock(p, "Carrier", {1, 0, 1});
  const int h = AddBlock(p, "Hidden", {2, 0, 1});
  p.blocks[h].canMove = false;
  p.invisibles.push_back({c, {1, 0, 0}, 0});
  PuzzleState s = StartState(p);
  EXPECT_EQ(s.volume[0], 1u << h);
  EXPECT_EQ(s.carrier[c], 1u << h);
  ASSERT_TRUE(ApplyMove(p, s, {c, MoveKind::Turn}).accepted);
  EXPECT_EQ(s.volume[0], 0u);
  EXPECT_EQ(s.carrier[c], 0u);
  // Dragged back under the turned volume (now at -z of the carrier), the block is not taken in.
  p.blocks[h].canMove = true;
  ASSERT_TRUE(ApplyMove(p, s, {h, MoveKind::MinusZ}).accepted);
  ASSERT_TRUE(ApplyMove(p, s, {h, MoveKind::MinusX}).accepted);
  EXPECT_EQ(s.pos[h], (Cell{1, 0, 0}));
  EXPECT_EQ(s.volume[0], 0u);
}

TEST(Solver, ATurnCompletesWhileTheMarkerIsStillOverTheGoal) {
  // The goal sits where the long block's marker stands before the turn and takes only the
  // turned orientation: the new count holds it at once, before the marker swings away.
  Puzzle p = Board(3, 3);
  const int lng = AddBlock(p, "Long", {1, 0, 0}, {{0, 0, 0}, {0, 0, 1}});
  AddGoal(p, lng, {{1, 0, 0}, {1, 0, 1}}, kTurn90);
  PuzzleState s = StartState(p);
  EXPECT_FALSE(AllGoalsHold(p, s));
  const MoveOutcome out = ApplyMove(p, s, {lng, MoveKind::Turn});
  EXPECT_TRUE(out.accepted);
  EXPECT_TRUE(out.complete);
  EXPECT_FALSE(AllGoalsHold(p, s));  // at rest the marker lies along x, off the goal
}

TEST(Solver, ALevelCanCompleteInTheMiddleOfASlide) {
  // A climb passes its marker diagonally through a goal between the two cells: the goal holds
  // for a moment of the slide, and that moment ends the level.
  Puzzle p = Board(2, 1);
  p.obstacles = {{1, 0, 0}};
  SetFloor(p, 1, 0, 1);
  const int a = AddBlock(p, "A", {0, 0, 0});
  p.goals.push_back({"Between", a, {1, 1, 0}, kAnyTurn});
  const SolveResult r = Solve(p);
  ASSERT_EQ(r.outcome, SolveResult::Outcome::Solved);
  EXPECT_EQ(r.moves, 1);
  EXPECT_TRUE(r.solutionTiming & kMidMoveComplete);
  PuzzleState s;
  EXPECT_EQ(Play(p, r.solution, s), 0);
  EXPECT_FALSE(AllGoalsHold(p, s));
}

TEST(Solver, ALeavingTwinLetsGoBeforeItsPartnerArrives) {
  // A holds its goal; a drag would bring B onto its own as A leaves. A's marker is out of its
  // goal at 35% of the slide and B's in at 65%: never both, and the twins cannot part.
  Puzzle p = Board(3, 2);
  const int a = AddBlock(p, "A", {0, 0, 0});
  const int b = AddBlock(p, "B", {0, 0, 1});
  p.links.push_back({a, b, LinkKind::Pair});
  AddGoal(p, a, {{0, 0, 0}});
  AddGoal(p, b, {{1, 0, 1}});
  const SolveResult r = Solve(p);
  EXPECT_EQ(r.outcome, SolveResult::Outcome::Unsolvable);
  EXPECT_FALSE(r.timing & kMidMoveComplete);
}

TEST(Solver, StopsAtTheStateCapWithAClearMessage) {
  Puzzle p = Board(6, 6);
  AddBlock(p, "A", {0, 0, 0});
  AddBlock(p, "B", {5, 0, 5});
  AddGoal(p, 0, {{9, 0, 9}});  // off the board: never reached
  SolveOptions options;
  options.stateCap = 50;
  const SolveResult r = Solve(p, options);
  EXPECT_EQ(r.outcome, SolveResult::Outcome::StateCap);
  EXPECT_EQ(r.statesExplored, 50u);
  EXPECT_THAT(r.message, testing::HasSubstr("cap of 50"));
  EXPECT_EQ(r.deadEndShare, -1);
}

TEST(Solver, ABadPuzzleIsOneMessage) {
  Puzzle p = Board(2, 1);
  AddBlock(p, "A", {0, 0, 0});
  p.links.push_back({0, 3, LinkKind::Pair});
  const SolveResult r = Solve(p);
  EXPECT_EQ(r.outcome, SolveResult::Outcome::BadPuzzle);
  EXPECT_THAT(r.message, testing::HasSubstr("block 3"));
}

}  // namespace
}  // namespace tovel::levels
