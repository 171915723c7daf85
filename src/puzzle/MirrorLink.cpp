/*
 * Makes two blocks each other's MIRROR partner, once, in Start. Both references must be set;
 * otherwise neither block is linked.
 */
#include "puzzle/MirrorLink.h"

#include "platform/core/ContentError.h"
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
    ReportContentError(*this, !_blockA ? "_blockA" : "_blockB", "not set: a link needs two blocks");
    return;
  }
  // Each side is told separately, so either block can find its partner.
  _blockA->SetLinkedBlock(_blockB.Get(), Block::MIRROR);
  _blockB->SetLinkedBlock(_blockA.Get(), Block::MIRROR);
}

}  // namespace tovel
