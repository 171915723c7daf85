/*
 * Turns shadow casting off for renderers that enter the volume and on again for those that leave.
 * Entering blocks are also stored by object id, in the volume's own map and in that of the block
 * found by Start, so Start has to run before that second map can fill.
 */
#include "puzzle/InvisibleTrigger.h"

#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/MeshRenderer.h"
#include "puzzle/Block.h"

namespace tovel {

void InvisibleTrigger::Register(Registry& registry) {
  registry.Register<InvisibleTrigger>("InvisibleTrigger");
}

void InvisibleTrigger::Start() { _parentInvisibleBlock = GetComponentInParent<Block>(); }

void InvisibleTrigger::OnTriggerEnter(BoxCollider& other) {
  // Only an unturned volume takes things in; 315 degrees and more rounds to four turns too.
  if (math::RoundToEvenInt(GetTransform().EulerAngles().y / 90.0f) > 0) return;
  Object& object = other.GetObject();
  if (MeshRenderer* renderer = object.GetComponentInParent<MeshRenderer>()) {
    renderer->_castShadows = false;
  }
  if (Block* block = object.GetComponentInParent<Block>()) {
    Id id = block->GetObject().GetId();
    _disabledShadowBlock[id] = block;
    // OnTriggerExit erases from the volume's map alone, so this entry outlives the contact.
    if (_parentInvisibleBlock) _parentInvisibleBlock->_disabledShadowBlock[id] = block;
  }
}

void InvisibleTrigger::OnTriggerExit(BoxCollider& other) {
  Object& object = other.GetObject();
  if (MeshRenderer* renderer = object.GetComponentInParent<MeshRenderer>()) {
    renderer->_castShadows = true;
  }
  if (Block* block = object.GetComponentInParent<Block>()) {
    // Erasing an id that was refused on entry changes nothing.
    _disabledShadowBlock.erase(block->GetObject().GetId());
  }
}

}  // namespace tovel
