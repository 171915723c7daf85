#pragma once
// Links two blocks that follow each other mirrored: opposite direction, opposite sense. Set up
// before the first frame; no behaviour after that.

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace tovel {

class Block;
class Registry;

class MirrorLink : public Component {
 public:
  Ref<Block> _blockA;
  Ref<Block> _blockB;

  void Start() override;
  static void Register(Registry& registry);
};

}  // namespace tovel
