/*
 * Turns the physics callbacks on a goal's volume into -1 and +1 reports to its EndTrigger. While
 * the goal is free, enter and stay both lead to Test; while it holds, stay and exit can lead to
 * StopHolding. The _triggered flag separates the two states, so one hold is reported once however
 * many colliders touch the volume. Until Start has built the orientation mask and found the
 * EndTrigger, Test turns every block away.
 */
#include "puzzle/BlockTrigger.h"

#include "platform/core/ContentError.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/physics/BoxCollider.h"
#include "puzzle/Block.h"
#include "puzzle/EndTrigger.h"
#include "puzzle/ValidBlockPosition.h"

namespace tovel {

void BlockTrigger::Register(Registry& registry) {
  using B = BlockTrigger;
  registry.Register<B>("BlockTrigger")
      .Field("_triggerOn0", &B::_triggerOn0)
      .Field("_triggerOn90", &B::_triggerOn90)
      .Field("_triggerOn180", &B::_triggerOn180)
      .Field("_triggerOn270", &B::_triggerOn270)
      .Field("_linkedBlock", &B::_linkedBlock);
}

void BlockTrigger::Start() {
  _rotationType = 0;
  if (_triggerOn0) _rotationType |= ROTATION_0;
  if (_triggerOn90) _rotationType |= ROTATION_90;
  if (_triggerOn180) _rotationType |= ROTATION_180;
  if (_triggerOn270) _rotationType |= ROTATION_270;
  _triggered = false;
  _blockTriggered = nullptr;
  _endTrigger = GetComponentInParent<EndTrigger>();
  if (!_endTrigger) {
    ReportContentError(*this, "_endTrigger",
                       "no EndTrigger on the goal or above it: the goal can never hold");
  }
}

bool BlockTrigger::Accepts(const Block& block) const {
  // Both sides are bit masks: a goal accepting 0 and 180 has 1 | 4 = 5, so a block of type 4
  // passes (5 & 4 = 4) and one of type 2 fails (5 & 2 = 0).
  return (_rotationType & block.GetRotationType()) != 0;
}

void BlockTrigger::Test(BoxCollider& other, Block& block) {
  if (!_endTrigger || _linkedBlock.Get() != &block || !Accepts(block)) return;
  Object& marked = other.GetObject();
  if (!marked.GetComponent<ValidBlockPosition>()) return;
  BoxCollider* volume = GetComponent<BoxCollider>();
  if (!volume || !other.WorldBounds().Intersects(volume->WorldBounds())) return;
  if (!block.isValidInvisibleTrigger()) return;
  StartHolding(block);
}

void BlockTrigger::StartHolding(Block& block) {
  _triggered = true;
  _blockTriggered = &block;
  // Needs no null check because Test, the only caller, has already returned when _endTrigger is
  // unset.
  _endTrigger->AddTriggeredBlock(-1);
  Log::Line("Switch trigger true " + GetObject().GetName());
}

void BlockTrigger::StopHolding() {
  _triggered = false;
  if (EndTrigger* end = _endTrigger.Get()) end->AddTriggeredBlock(1);
  Log::Line("Switch trigger false " + GetObject().GetName());
}

Block* BlockTrigger::BlockOf(BoxCollider& other) {
  const std::uint64_t version = GetObject().GetWorld().OrderVersion();
  if (!_ownersValid || version != _ownersVersion) {
    _owners = {};
    _nextOwner = 0;
    _ownersVersion = version;
    _ownersValid = true;
  }
  for (const OwnerEntry& e : _owners) {
    if (e.collider == &other) return e.block;
  }
  Block* block = other.GetObject().GetComponentInParent<Block>();
  // A null block is cached too, so colliders without one are not looked up again. A fifth collider
  // overwrites slot 0.
  _owners[_nextOwner] = OwnerEntry{&other, block};
  _nextOwner = (_nextOwner + 1) % _owners.size();
  return block;
}

void BlockTrigger::OnTriggerEnter(BoxCollider& other) {
  Block* block = BlockOf(other);
  if (!block || _triggered) return;
  Test(other, *block);
}

void BlockTrigger::OnTriggerStay(BoxCollider& other) {
  Block* block = BlockOf(other);
  if (!block) return;
  if (!_triggered) {
    Test(other, *block);
    return;
  }
  // Stays from other blocks must not end the hold.
  if (_blockTriggered.Get() == block && (!Accepts(*block) || !block->isValidInvisibleTrigger())) {
    StopHolding();
  }
}

void BlockTrigger::OnTriggerExit(BoxCollider& other) {
  Block* block = BlockOf(other);
  if (!block || !_triggered || _blockTriggered.Get() != block) return;
  StopHolding();
  _blockTriggered = nullptr;
}

}  // namespace tovel
