#pragma once
// The moves of one visit to a level. A move is one accepted one-cell drag step or one accepted
// quarter turn of the block the player touches; the pushes it causes and its partner's follow
// belong to that move and are none of their own, and a refused request is no move. The blocks
// report each move here, at the one place each request of the touched block is accepted
// (Block::DragTo and Block::Rotate, not called from the partner). The level controller puts one
// on its own object and hands it to its blocks; the HUD's counter and the script check read it.
// A retry reloads the level, and with it a history at 0.
// Main thread only.

#include <cstdint>

#include "platform/core/Component.h"

namespace tovel {

class Registry;

class MoveHistory : public Component {
 public:
  void NoteMove() { ++_moves; }
  std::int32_t Count() const { return _moves; }

  static void Register(Registry& registry);

 private:
  std::int32_t _moves = 0;
};

}  // namespace tovel
