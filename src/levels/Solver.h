#pragma once
// The exact solver: a breadth-first search over the game's own rules, from the level's start to
// the first moment all goals hold at once. A move is one accepted one-cell drag of the touched
// block or one quarter turn of it; pushes and the partner's follow are part of that move. Refused
// requests are no moves.
//
// The rules, as the blocks apply them in the game:
// - A drag finds its cell in the target column, at whatever height (no climb limit: the game
//   has none, the level's geometry decides); every cube moves by the same offset and may hang
//   over no cell. It is refused when the block may not move, the column has no cell, a cube
//   would meet an obstacle, a following partner would meet any block, or a block met cannot be
//   pushed.
// - A push moves the met block one cell level and needs a cell of its root's height under the
//   root's new place (it never ends hanging over nothing or over a lower cell; its other cubes
//   may hang, as a drag's may) and its new cells free, the dragged block counting at its new
//   place and every other block, even one pushed by the same drag, at its old one: pushes never
//   chain.
// - A partner follows an accepted drag (a mirror in the opposite direction), measured from where
//   it stood before the move, and never pushes; its refusal does not undo the move. A turn is
//   refused when the block may not turn or a turned cube meets anything; the partner then turns
//   one quarter (a mirror the other way).
// - A goal holds while its block's marker is in its volume (within 0.35 of its point on every
//   axis), the block's orientation is accepted, and its invisible-trigger rule passes: a carrier
//   counts only while it hides at least one block, none of a lower z-order.
//
// History and timing, modelled in the state: each volume's hidden blocks and each carrier's
// map (kept while any of its volumes holds a block), updated by the enter and exit events of a
// move in the order they happen during the slide. A level complete in the middle of a move
// (one goal held until its block's marker leaves while another's marker arrives, with all blocks
// sliding at one speed, longer journeys taking longer) or at the start of a turn (the new
// orientation counts while the marker is still where it was) counts as complete after that move.
// What depends on frame and physics-step timing is found and reported, not decided: see
// SolveResult::timing.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "levels/Puzzle.h"

namespace tovel::levels {

enum class MoveKind : std::uint8_t { PlusX, MinusX, PlusZ, MinusZ, Turn };

struct Move {
  int block = 0;
  MoveKind kind = MoveKind::PlusX;
  friend bool operator==(const Move&, const Move&) = default;
};

// Where everything stands between two moves.
struct PuzzleState {
  std::vector<Cell> pos;               // each block's root
  std::vector<int> turns;              // each block's quarter turns
  std::vector<std::uint32_t> volume;   // per invisible volume: bit set of the blocks inside it
  std::vector<std::uint32_t> carrier;  // per block: bit set of the blocks its volumes hid
  friend bool operator==(const PuzzleState&, const PuzzleState&) = default;
};

// What the rules found doubtful in a move: the game's outcome depends on frame timing there.
enum TimingFlag : std::uint32_t {
  kUnequalSlides = 1,    // invisible-trigger events between blocks whose slides last differently
  kMapGapInMove = 2,     // a carrier's volumes all emptied and filled again within one slide
  kTurnIntoVolume = 4,   // a turning carrier's volume took a block in: its angle decides
  kMidMoveComplete = 8,  // complete only for a moment within a slide
};

struct MoveOutcome {
  bool accepted = false;
  bool complete = false;  // all goals held at some moment of the move or after it
  std::uint32_t timing = 0;
};

// The checks of a level's data: empty when the solver can take it, else one line per fault.
std::vector<std::string> CheckPuzzle(const Puzzle& puzzle);

PuzzleState StartState(const Puzzle& puzzle);
// All goals hold with everything at rest as in `state`.
bool AllGoalsHold(const Puzzle& puzzle, const PuzzleState& state);
// Plays one move on `state`; a refused move leaves it unchanged.
MoveOutcome ApplyMove(const Puzzle& puzzle, PuzzleState& state, Move move);

struct SolveOptions {
  // The sample level's whole space is 3.7 M states (545 MB); at the cap a search takes 0.5 to
  // 1 GB, most of it the moves kept for the dead-end share.
  std::size_t stateCap = 5'000'000;
  // Go on past the optimum to the whole reachable space, for the dead-end share.
  bool exploreAll = true;
  // Called now and then during the search (every few thousand states), for a progress display:
  // the states found so far and the depth (moves from the start) being expanded.
  std::function<void(std::size_t states, int depth)> progress;
};

struct SolveResult {
  enum class Outcome { Solved, Unsolvable, StateCap, BadPuzzle };
  Outcome outcome = Outcome::Unsolvable;
  int moves = -1;  // the optimum, when solved
  std::vector<Move> solution;
  std::size_t statesExplored = 0;
  // Of the states explored, the share from which no goal can be reached; -1 when the space was
  // not explored to its end.
  double deadEndShare = -1;
  std::uint32_t timing = 0;          // every TimingFlag met in the moves explored
  std::uint32_t solutionTiming = 0;  // those met along the solution
  std::string message;               // for StateCap and BadPuzzle
};

SolveResult Solve(const Puzzle& puzzle, const SolveOptions& options = {});

std::string Describe(MoveKind kind);
// The flags' names, comma separated: "unequal slides, complete mid-move".
std::string DescribeTiming(std::uint32_t flags);

}  // namespace tovel::levels
