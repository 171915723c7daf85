#pragma once
// Links two blocks that follow each other in the same direction and sense. Set up before the
// first frame; no behaviour after that.

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace tovel {

class Block;
class Registry;

class PairLink : public Component {
 public:
  Ref<Block> _blockA;
  Ref<Block> _blockB;

  void Start() override;
  static void Register(Registry& registry);
};

}  // namespace tovel
