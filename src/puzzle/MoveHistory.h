#pragma once
// The moves of one visit to a level, each with the state every block was in just before it, so
// that the last can be taken back exactly. A move is one accepted one-cell drag step or one
// accepted quarter turn of the block the player touches; the pushes it causes and its partner's
// follow belong to that move and are none of their own, and a refused request is no move. The
// blocks record each move here, at the one place each request of the touched block is accepted
// (Block::DragTo and Block::Rotate, not called from the partner). The level controller puts one
// on its own object and hands it its blocks; the HUD's counter, its undo control and the
// script check read it. A retry reloads the level, and with it an empty history.
//
// Our own choices:
// - A block caught in a slide or a turn when a move is recorded counts where that slide or
//   turn ends: that is where every request sees it (Block::MoveDestination).
// - The hidden-block maps (the carrier's and each volume's) are recorded as they stand then;
//   an undo puts them back, and the physics steps that follow re-judge the goals and the
//   volumes from the restored places: a goal that held before the move holds again, one that
//   did not stops, a shadow hidden by the move comes back.
// - An undo snaps the blocks back at once (no slide) and clears their outlines; it is refused
//   while any block slides or turns and when there is nothing to undo.
// Main thread only.

#include <cstdint>
#include <map>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/math/Math.h"

namespace tovel {

class Block;
class Registry;

class MoveHistory : public Component {
 public:
  using HiddenBlocks = std::map<Id, Ref<Block>>;

  // One block as it stood.
  struct BlockState {
    Ref<Block> block;
    Vec3 position{0.0f};
    Quat rotation{1, 0, 0, 0};
    std::int32_t quarterTurns = 0;
    HiddenBlocks hidden;                // the block's own map
    std::vector<HiddenBlocks> volumes;  // each invisible trigger's, in the block's order
  };
  using LevelState = std::vector<BlockState>;

  // The blocks recorded, in the level controller's order.
  void SetBlocks(std::vector<Ref<Block>> blocks) { _blocks = std::move(blocks); }
  // Every block as it stands now.
  LevelState Capture() const;
  // One move, made from `before` (a Capture taken before it started).
  void Push(LevelState before) { _moves.push_back(std::move(before)); }
  std::int32_t Count() const { return static_cast<std::int32_t>(_moves.size()); }
  // Whether any block is sliding or turning.
  bool AnyMoving() const;
  bool CanUndo() const { return !_moves.empty() && !AnyMoving(); }
  // Puts every block back as it stood before the last move and forgets that move; false, and
  // nothing changes, when CanUndo is false.
  bool Undo();

  static void Register(Registry& registry);

 private:
  std::vector<Ref<Block>> _blocks;
  std::vector<LevelState> _moves;
};

}  // namespace tovel
