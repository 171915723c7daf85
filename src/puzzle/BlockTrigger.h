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
// The block above each collider in the volume is looked up once and kept (a goal hears a stay
// of every resting pair in every step). Which block a collider belongs to changes only with the
// hierarchy: a reparenting, a destroy, a Block added or removed; each of those advances the
// world's order version, and a new version empties the cache.
//
// Our own choice: a goal with no EndTrigger on its object or above it is a content error, named
// once at set-up, and such a goal never holds. A goal without _linkedBlock never holds either.

#include <array>
#include <cstddef>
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
  // GetComponentInParent<Block> of the collider's object, through the cache.
  Block* BlockOf(BoxCollider& other);

  struct OwnerEntry {
    const BoxCollider* collider = nullptr;
    Block* block = nullptr;
  };
  // A goal's volume holds a few colliders at once (a block's parts and marker); four entries
  // keep them all without a search structure.
  std::array<OwnerEntry, 4> _owners{};
  std::size_t _nextOwner = 0;
  std::uint64_t _ownersVersion = 0;
  bool _ownersValid = false;
};

}  // namespace tovel
