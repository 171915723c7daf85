/*
 * Makes two blocks each other's PAIR partner, once, in Start. Both references must be set;
 * otherwise neither block is linked.
 */
#include "puzzle/PairLink.h"

#include "platform/core/ContentError.h"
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
    ReportContentError(*this, !_blockA ? "_blockA" : "_blockB", "not set: a link needs two blocks");
    return;
  }
  // Each side is told separately, so either block can find its partner.
  _blockA->SetLinkedBlock(_blockB.Get(), Block::PAIR);
  _blockB->SetLinkedBlock(_blockA.Get(), Block::PAIR);
}

}  // namespace tovel
