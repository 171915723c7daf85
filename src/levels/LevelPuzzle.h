#pragma once
// A read level file as the solver's model, and moves between the file's words and the solver's.
//
// How the board becomes the model (see Puzzle.h for its units):
// - A cell of height h at (x, z) is a floor at (x, h, z), with the terrace's solid cubes at
//   (x, 0..h-1, z) beneath it: a push at a lower height meets them, a drag climbs onto the top.
// - An obstacle stands at (x, h, z) on its cell, a block's root at (x, h, z) on its own.
// - A block keeps its parts as cubes, its start turns, flags and z-order; its colour is its
//   palette entry's index (-1 for none). Its goal marker is at the centre of its cubes, as the
//   block prefabs place it (a one-part block's at its cube, a two-part block's between them).
// - A goal's point is the centre of its cells at their height, its accepted turns as written.
// - An invisible trigger is a volume of one cell: its offset must be whole block sizes and its
//   size the prefab's 0.9, since the model decides overlaps on whole cells with that size.
// Blocks, links, goals and triggers keep the file's order, so indices match the file's.
// Whatever the model cannot represent exactly is refused with one message naming the file, the
// line and the element, as the reader's messages do.

#include <string>
#include <vector>

#include "levels/LevelFile.h"
#include "levels/Puzzle.h"
#include "levels/Solver.h"

namespace tovel::levels {

// The solver's model of a read level: blocks, goals, invisible volumes in file order.
bool MakePuzzle(const tovel::LevelFile& level, Puzzle& out, std::string& error);

// A stage's (or any list's) moves as solver moves; error names the move.
bool MakeMoves(const tovel::LevelFile& level, const std::vector<tovel::LevelMove>& moves,
               std::vector<Move>& out, std::string& error);

// The reverse, for writing a solution back into a file.
tovel::LevelMove ToLevelMove(const tovel::LevelFile& level, const Move& move);

// The move as a stage line writes it: "TwinB +z", "Long turn".
std::string DescribeMove(const tovel::LevelMove& move);

}  // namespace tovel::levels
