#include "puzzle/PairLink.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "puzzle/Block.h"

namespace tovel {

void PairLink::Register(Registry& registry) {
  registry.Register<PairLink>("PairLink")
      .Field("_blockA", &PairLink::_blockA)
      .Field("_blockB", &PairLink::_blockB);
}

void PairLink::Start() {
  if (!_blockA || !_blockB) {
    Log::Format("level data: PairLink on \"{}\" needs two blocks", GetObject().GetName());
    return;
  }
  _blockA->SetLinkedBlock(_blockB.Get(), Block::PAIR);
  _blockB->SetLinkedBlock(_blockA.Get(), Block::PAIR);
}

}  // namespace tovel
