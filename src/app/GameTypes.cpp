#include "app/GameTypes.h"

#include "level/GameValue.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"

namespace tovel {

void RegisterAllTypes(Registry& registry) {
  // The engine's and the game's components join here as they are written.
  (void)registry;
}

bool StartGame(Runtime& runtime, std::string& error) {
  Assets* assets = runtime.Services().assets;
  if (!assets) {
    error = "the game needs its content";
    return false;
  }
  return GameValue::LoadIdentifiers(*assets, error);
}

}  // namespace tovel
