#include "app/GameTypes.h"

#include "platform/core/Registry.h"

namespace tovel {

void RegisterAllTypes(Registry& registry) {
  // The engine's and the game's components join here as they are written.
  (void)registry;
}

}  // namespace tovel
