#pragma once
// A goal: a trigger volume that wants one block (_linkedBlock), turned in one of the
// orientations it accepts, with the block's marked collider (ValidBlockPosition) inside the
// volume and the block keeping the invisible-trigger rule. It is judged only in the trigger
// callbacks, and tells the EndTrigger on its object or above it each time it starts (-1) or
// stops (+1) holding, with the lines "Switch trigger true <goal>" and "Switch trigger false
// <goal>".
//
// While it holds, the marker's box is not looked at again: a turn to an orientation it does not
// accept, or the invisible-trigger rule broken, stops it at the next physics step (the block is
// still remembered); any collider of the held block leaving the volume stops it and forgets the
// block, and the next physics step may make it hold again.
//
// Our own choice: a goal with no EndTrigger on its object or above it is a content error, named
// once at set-up, and such a goal never holds. A goal without _linkedBlock never holds either.

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace tovel {

class Block;
class EndTrigger;
class Registry;

class BlockTrigger : public Component {
 public:
  enum ROTATION_CHECK : std::int32_t {
    ROTATION_0 = 1,
    ROTATION_90 = 2,
    ROTATION_180 = 4,
    ROTATION_270 = 8,
  };

  bool _triggerOn0 = true;
  bool _triggerOn90 = false;
  bool _triggerOn180 = false;
  bool _triggerOn270 = false;
  Ref<Block> _linkedBlock;
  std::int32_t _rotationType = 0;
  bool _triggered = false;
  Ref<Block> _blockTriggered;
  Ref<EndTrigger> _endTrigger;

  void Start() override;
  void OnTriggerEnter(BoxCollider& other) override;
  void OnTriggerStay(BoxCollider& other) override;
  void OnTriggerExit(BoxCollider& other) override;

  static void Register(Registry& registry);

 private:
  bool Accepts(const Block& block) const;
  // Starts holding for `block` when every condition is met.
  void Test(BoxCollider& other, Block& block);
  void StartHolding(Block& block);
  void StopHolding();
};

}  // namespace tovel
