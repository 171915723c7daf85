#pragma once
// A trigger volume beneath a block's root. While the volume is unturned (0 to 45 degrees about
// Y), every renderer that enters it stops casting shadows and every block that enters it is
// remembered by the volume and by the carrying block; whatever leaves casts shadows again and
// is forgotten by the volume.

#include <map>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace tovel {

class Block;
class Registry;

class InvisibleTrigger : public Component {
 public:
  Ref<Block> _parentInvisibleBlock;
  std::map<Id, Ref<Block>> _disabledShadowBlock;

  // Whether the volume holds any block.
  bool IsTriggeredAny() const { return !_disabledShadowBlock.empty(); }

  void Start() override;
  void OnTriggerEnter(BoxCollider& other) override;
  void OnTriggerExit(BoxCollider& other) override;

  static void Register(Registry& registry);
};

}  // namespace tovel
