/*
 * Registers a component type that adds no behaviour of its own.
 */
#include "puzzle/ValidBlockPosition.h"

#include "platform/core/Registry.h"

namespace tovel {

void ValidBlockPosition::Register(Registry& registry) {
  registry.Register<ValidBlockPosition>("ValidBlockPosition");
}

}  // namespace tovel
