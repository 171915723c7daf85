#pragma once
// What must hold of a level's blocks after every frame, whatever the player does:
//
// - No two blocks claim one cell. A block claims the cells of its solid boxes (a box's cell is
//   its world centre rounded to whole units; the game's cells are unit cells at whole
//   coordinates) where its running translation and turn end, which is where it is when it is
//   at rest. So a block may slide through a cell another is leaving, but its destination is
//   never another block's destination or resting place. A block's own boxes never conflict.
// - A block at rest (neither translating nor turning) stands on a quarter turn: its local
//   rotation is within 0.01 degrees of its _rotation quarter turns about the vertical, and so
//   nothing tilts it either.
//
// Only blocks active in hierarchy count: a switched-off variant of the level keeps blocks of
// its own in the same cells. The random-input tool checks this after every frame; the
// input-script check `block-invariants` checks it where a script says.
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Handle.h"

namespace tovel {

class Block;
class World;

class BlockInvariants {
 public:
  // The active blocks of `world`, in hierarchy order. The list of blocks is read again only
  // when the hierarchy has changed.
  std::vector<Block*> Blocks(World& world);

  // Checks every active block of `world` as the game's frame `frame` left it; false with
  // `failure` (one line, naming the frame, the blocks by path, their cells, poses and flags)
  // for the first fault found.
  bool Check(World& world, std::uint64_t frame, std::string& failure);

  // The same on a list of blocks, for callers that have their own.
  static bool Check(const std::vector<Block*>& blocks, std::uint64_t frame, std::string& failure);

 private:
  std::uint64_t _orderVersion = ~std::uint64_t{0};
  std::vector<Ref<Block>> _blocks;
};

}  // namespace tovel
