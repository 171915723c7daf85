/*
 * Keeps snapshots of the blocks and restores the newest on request. A caller takes a Capture
 * before a move and hands it to Push; Undo removes that entry and writes it back block by block.
 * Null references are skipped both ways.
 */
#include "puzzle/MoveHistory.h"

#include "platform/core/Registry.h"
#include "puzzle/Block.h"
#include "puzzle/InvisibleTrigger.h"

namespace tovel {

void MoveHistory::Register(Registry& registry) { registry.Register<MoveHistory>("MoveHistory"); }

MoveHistory::LevelState MoveHistory::Capture() const {
  LevelState state;
  for (const Ref<Block>& ref : _blocks) {
    const Block* block = ref.Get();
    if (!block) continue;
    BlockState s;
    s.block = ref;
    s.position = block->MoveDestination();
    s.rotation = block->TurnDestination();
    s.quarterTurns = block->GetRotation();
    s.hidden = block->_disabledShadowBlock;
    for (const Ref<InvisibleTrigger>& volume : block->_invisibleTriggers) {
      // An empty map holds the place of a missing volume, so index i still means the same trigger
      // when Undo walks both lists.
      s.volumes.push_back(volume ? volume->_disabledShadowBlock : HiddenBlocks());
    }
    state.push_back(std::move(s));
  }
  return state;
}

bool MoveHistory::AnyMoving() const {
  for (const Ref<Block>& ref : _blocks) {
    const Block* block = ref.Get();
    if (block && (block->_tranformFlag & (Block::TRANSLATION | Block::ROTATION))) return true;
  }
  return false;
}

bool MoveHistory::Undo() {
  if (!CanUndo()) return false;
  const LevelState before = std::move(_moves.back());
  _moves.pop_back();
  for (const BlockState& s : before) {
    Block* block = s.block.Get();
    if (!block) continue;
    block->SnapTo(s.position, s.rotation, s.quarterTurns);
    block->_disabledShadowBlock = s.hidden;
    // Both bounds are tested because the block's trigger list may differ in length from the
    // recorded one.
    for (std::size_t i = 0; i < s.volumes.size() && i < block->_invisibleTriggers.size(); ++i) {
      if (InvisibleTrigger* volume = block->_invisibleTriggers[i].Get()) {
        volume->_disabledShadowBlock = s.volumes[i];
      }
    }
  }
  return true;
}

}  // namespace tovel
