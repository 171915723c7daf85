#pragma once
// A level as the solver sees it: plain data on an integer grid, one unit per cell, y up. Blocks
// stand with their root on a cell; their cubes are offsets from the root, turned with the block.
// Everything is decided with the game's own rules (see Solver.h), at rest between moves.
//
// Units: cells are whole units. A goal's point and a block's marker are in half units (doubled
// coordinates), since a two-cube block's marker sits between its cubes.

#include <cstdint>
#include <string>
#include <vector>

namespace tovel::levels {

struct Cell {
  int x = 0;
  int y = 0;
  int z = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

inline Cell operator+(Cell a, Cell b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Cell operator-(Cell a, Cell b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// A quarter turn is clockwise seen from above (+z goes to +x), as the blocks turn in the game.
inline Cell Turned(Cell c, int turns) {
  switch (((turns % 4) + 4) % 4) {
    case 1:
      return {c.z, c.y, -c.x};
    case 2:
      return {-c.x, c.y, -c.z};
    case 3:
      return {-c.z, c.y, c.x};
    default:
      return c;
  }
}

// One column of the board: a block stepping over (x, z) lands at height y, whatever height it
// comes from. A column holds one cell (the highest, which is the one a drag finds).
struct Floor {
  int x = 0;
  int z = 0;
  int y = 0;
};

enum class LinkKind : std::int8_t { Mirror = -1, Pair = 1 };

struct Link {
  int a = 0;  // block indices
  int b = 0;
  LinkKind kind = LinkKind::Pair;
};

struct PuzzleBlock {
  std::string name;
  Cell start;                       // the root's cell
  int turns = 0;                    // quarter turns, 0 to 3
  std::vector<Cell> cubes{Cell{}};  // offsets from the root at turn 0
  Cell marker2;                     // the goal marker's offset from the root, half units, turn 0
  int colour = 0;
  bool canMove = true;
  bool canTurn = true;
  bool pushable = false;
  int zOrder = 0;
};

// Bits of the accepted orientations, as the game's goals count them.
enum : std::uint8_t { kTurn0 = 1, kTurn90 = 2, kTurn180 = 4, kTurn270 = 8, kAnyTurn = 15 };

struct Goal {
  std::string name;
  int block = 0;
  Cell at2;                       // the volume's centre, half units
  std::uint8_t turns = kAnyTurn;  // accepted orientations
};

// An invisible-trigger volume carried by a block, one cell in size: a block of another body
// inside it is hidden while the volume stands unturned.
struct Invisible {
  int block = 0;  // the carrier
  Cell offset;    // from the carrier's root, at turn 0
  int turns = 0;  // the volume's own quarter turns on its carrier
};

struct Puzzle {
  std::vector<Floor> floors;
  std::vector<Cell> obstacles;
  std::vector<PuzzleBlock> blocks;
  std::vector<Link> links;  // in set-up order: a block named twice follows the last link
  std::vector<Goal> goals;
  std::vector<Invisible> invisibles;
};

// The centre of `cells` in half units: the goal point over which a block covering exactly those
// cells, with its marker at the centre of its cubes, holds the goal.
Cell CentreOf(const std::vector<Cell>& cells);
// Sets the block's marker to the centre of its cubes (as the game's block prefabs place it).
void CentreMarker(PuzzleBlock& block);

}  // namespace tovel::levels
