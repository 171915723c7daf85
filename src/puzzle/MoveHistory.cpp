#include "puzzle/MoveHistory.h"

#include "platform/core/Registry.h"

namespace tovel {

void MoveHistory::Register(Registry& registry) { registry.Register<MoveHistory>("MoveHistory"); }

}  // namespace tovel
