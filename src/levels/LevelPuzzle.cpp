/*
 * Turns a parsed level into the integer model the solver searches, and carries moves across in
 * both directions. Block names become indices: blocks are appended in file order, one for one, so
 * a position in the level's list is also the position in the puzzle's, and links, goals, triggers
 * and moves rely on that. Conversion stops at the first thing it refuses, with one message and a
 * false return. A last pass through CheckPuzzle catches what the earlier checks do not cover.
 */
#include "levels/LevelPuzzle.h"

#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

namespace tovel::levels {

namespace {

constexpr int kMaxBlocks = 32;  // the solver keeps hidden blocks as bits of 32
// Matches the cube limit of 16 in CheckPuzzle; checked here first so that the message can name the
// line.
constexpr int kMaxPartOffset = 16;
constexpr float kTriggerSize = 0.9f;  // the volume prefab's, on which the model's overlaps rest

// Returns false in every case, so a caller can report and leave in one statement.
bool Fail(const LevelFile& level, std::int32_t line, const std::string& element,
          const std::string& what, std::string& error) {
  error = fmt::format("{}:{}: {}: {}", level.file, line, element, what);
  return false;
}

// The first entry of that name wins; an empty or unknown name gives -1, which is not treated as a
// fault.
int PaletteIndex(const LevelFile& level, const std::string& name) {
  for (std::size_t i = 0; i < level.palette.size(); ++i)
    if (level.palette[i].name == name) return static_cast<int>(i);
  return -1;
}

// Callers must test for -1 before storing the result, since the solver indexes its arrays with it.
int BlockIndex(const LevelFile& level, const std::string& name) {
  for (std::size_t i = 0; i < level.blocks.size(); ++i)
    if (level.blocks[i].name == name) return static_cast<int>(i);
  return -1;
}

bool AddBlocks(const LevelFile& level, Puzzle& out, std::string& error) {
  for (std::size_t i = 0; i < level.blocks.size(); ++i) {
    const LevelBlock& b = level.blocks[i];
    const std::string element = fmt::format("block \"{}\"", b.name);
    // Indices run from 0 to 31, so the 33rd block is the first refused.
    if (static_cast<int>(i) >= kMaxBlocks)
      return Fail(level, b.line, element,
                  fmt::format("the solver takes at most {} blocks a level", kMaxBlocks), error);
    PuzzleBlock block;
    block.name = b.name;
    block.start = {b.at.x, b.height, b.at.z};
    block.turns = b.turns & 3;
    // A new PuzzleBlock already holds one cube at the root; without clearing, the root part from
    // the file would be there twice.
    block.cubes.clear();
    for (const LevelCell& part : b.parts) {
      if (std::abs(part.x) > kMaxPartOffset || std::abs(part.z) > kMaxPartOffset)
        return Fail(level, b.line, element,
                    fmt::format("part {} {} lies more than {} cells from the root", part.x, part.z,
                                kMaxPartOffset),
                    error);
      block.cubes.push_back({part.x, 0, part.z});
    }
    // Has to follow the loop above, because the marker is computed from the finished cubes.
    CentreMarker(block);
    block.colour = PaletteIndex(level, b.color);
    block.canMove = b.canMove;
    block.canTurn = b.canRotate;
    block.pushable = b.canPushed;
    block.zOrder = b.zOrder;
    out.blocks.push_back(std::move(block));
  }
  return true;
}

bool AddTriggers(const LevelFile& level, Puzzle& out, std::string& error) {
  for (const LevelTrigger& t : level.triggers) {
    const std::string element = fmt::format("trigger \"{}\"", t.name);
    const int carrier = BlockIndex(level, t.block);
    if (carrier < 0)
      return Fail(level, t.line, element, fmt::format("no block \"{}\"", t.block), error);
    int offset[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      const float v = t.offset[k];
      // Tested before the cast below, which would silently cut 1.5 down to 1. A NaN is refused
      // too, as it differs from everything.
      if (v != std::round(v) || std::abs(v) > kMaxPartOffset)
        return Fail(level, t.line, element,
                    fmt::format("offset {} {} {}: the solver takes whole block sizes only, within "
                                "{} of the root",
                                t.offset[0], t.offset[1], t.offset[2], kMaxPartOffset),
                    error);
      offset[k] = static_cast<int>(v);
    }
    // An exact float comparison works for the default size, which is the same 0.9f literal.
    if (t.size != kTriggerSize)
      return Fail(level, t.line, element,
                  fmt::format("size {}: the solver takes the volume's own size {} only", t.size,
                              kTriggerSize),
                  error);
    // The closing 0 is the volume's own turn, so it counts as unturned exactly when its carrier is
    // at turn 0.
    out.invisibles.push_back({carrier, {offset[0], offset[1], offset[2]}, 0});
  }
  return true;
}

}  // namespace

// `out` is reset first and filled as the checks go, so after a false return it holds only part of
// a level.
bool MakePuzzle(const LevelFile& level, Puzzle& out, std::string& error) {
  out = Puzzle{};
  for (std::int32_t z = 0; z < level.depth; ++z) {
    for (std::int32_t x = 0; x < level.width; ++x) {
      const std::int32_t h = level.HeightAt({x, z});
      // A hole gets no floor, and the solver refuses a drag onto a column without one.
      if (h < 0) continue;
      out.floors.push_back({x, z, h});
      // Height 2 gives solid cubes at y 0 and 1 under a floor at y 2; height 0 adds none.
      for (std::int32_t y = 0; y < h; ++y) out.obstacles.push_back({x, y, z});
    }
  }
  for (const LevelObstacle& o : level.obstacles)
    out.obstacles.push_back({o.at.x, o.height, o.at.z});
  if (!AddBlocks(level, out, error)) return false;
  for (const LevelLink& l : level.links) {
    const int a = BlockIndex(level, l.blockA);
    const int b = BlockIndex(level, l.blockB);
    if (a < 0 || b < 0)
      return Fail(level, l.line, "link",
                  fmt::format("no block \"{}\"", a < 0 ? l.blockA : l.blockB), error);
    out.links.push_back(
        {a, b, l.kind == LevelLinkKind::Mirror ? LinkKind::Mirror : LinkKind::Pair});
  }
  for (const LevelGoal& g : level.goals) {
    const int b = BlockIndex(level, g.block);
    if (b < 0)
      return Fail(level, g.line, fmt::format("goal \"{}\"", g.name),
                  fmt::format("no block \"{}\"", g.block), error);
    std::vector<Cell> cells;
    for (const LevelCell& c : g.cells) cells.push_back({c.x, g.height, c.z});
    // Cells (2, 3) and (3, 3) at height 1 give the doubled point (5, 2, 6). The mask keeps just
    // the four turn bits before narrowing.
    out.goals.push_back(
        {g.name, b, CentreOf(cells), static_cast<std::uint8_t>(g.orientations & 15)});
  }
  if (!AddTriggers(level, out, error)) return false;
  // Anything else the search cannot take; the checks above name the usual ones with their line.
  const std::vector<std::string> faults = CheckPuzzle(out);
  if (!faults.empty()) {
    error = fmt::format("{}: the solver cannot take this level: {}", level.file, faults.front());
    return false;
  }
  return true;
}

// Translates only: whether a block may really make the move is left to the solver. On failure
// `out` keeps the moves before the faulty one.
bool MakeMoves(const LevelFile& level, const std::vector<LevelMove>& moves, std::vector<Move>& out,
               std::string& error) {
  out.clear();
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const LevelMove& m = moves[i];
    const std::string element = fmt::format("move {} \"{}\"", i + 1, DescribeMove(m));
    const int b = BlockIndex(level, m.block);
    if (b < 0) {
      error = fmt::format("{}: {}: no block \"{}\"", level.file, element, m.block);
      return false;
    }
    // Starts as a turn, so dx and dz are read for drags alone.
    Move move{b, MoveKind::Turn};
    if (m.kind == LevelMoveKind::Drag) {
      if (m.dx == 1 && m.dz == 0) {
        move.kind = MoveKind::PlusX;
      } else if (m.dx == -1 && m.dz == 0) {
        move.kind = MoveKind::MinusX;
      } else if (m.dx == 0 && m.dz == 1) {
        move.kind = MoveKind::PlusZ;
      } else if (m.dx == 0 && m.dz == -1) {
        move.kind = MoveKind::MinusZ;
      } else {
        error = fmt::format("{}: {}: a drag is one cell along x or z", level.file, element);
        return false;
      }
    }
    out.push_back(move);
  }
  return true;
}

// The index must come from a puzzle made from this same level; one out of range leaves the name
// empty.
LevelMove ToLevelMove(const LevelFile& level, const Move& move) {
  LevelMove m;
  if (move.block >= 0 && move.block < static_cast<int>(level.blocks.size()))
    m.block = level.blocks[static_cast<std::size_t>(move.block)].name;
  switch (move.kind) {
    case MoveKind::PlusX:
      m.dx = 1;
      break;
    case MoveKind::MinusX:
      m.dx = -1;
      break;
    case MoveKind::PlusZ:
      m.dz = 1;
      break;
    case MoveKind::MinusZ:
      m.dz = -1;
      break;
    case MoveKind::Turn:
      m.kind = LevelMoveKind::Turn;
      break;
  }
  return m;
}

std::string DescribeMove(const LevelMove& move) {
  if (move.kind == LevelMoveKind::Turn) return move.block + " turn";
  if (move.dx != 0 && move.dz == 0) return move.block + (move.dx > 0 ? " +x" : " -x");
  if (move.dz != 0 && move.dx == 0) return move.block + (move.dz > 0 ? " +z" : " -z");
  // Reached when both or neither of dx and dz are set, as in "A 1 1"; MakeMoves builds this text
  // before it refuses such a drag.
  return fmt::format("{} {} {}", move.block, move.dx, move.dz);
}

}  // namespace tovel::levels
