#include "puzzle/MirrorLink.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "puzzle/Block.h"

namespace tovel {

void MirrorLink::Register(Registry& registry) {
  registry.Register<MirrorLink>("MirrorLink")
      .Field("_blockA", &MirrorLink::_blockA)
      .Field("_blockB", &MirrorLink::_blockB);
}

void MirrorLink::Start() {
  if (!_blockA || !_blockB) {
    Log::Format("level data: MirrorLink on \"{}\" needs two blocks", GetObject().GetName());
    return;
  }
  _blockA->SetLinkedBlock(_blockB.Get(), Block::MIRROR);
  _blockB->SetLinkedBlock(_blockA.Get(), Block::MIRROR);
}

}  // namespace tovel
