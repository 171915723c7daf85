/*
 * Registers a component type that adds no behaviour of its own.
 */
#include "scenes/GameplayStaticDestroy.h"

#include "platform/core/Registry.h"

namespace tovel {

void GameplayStaticDestroy::Register(Registry& registry) {
  registry.Register<GameplayStaticDestroy>("GameplayStaticDestroy");
}

}  // namespace tovel
