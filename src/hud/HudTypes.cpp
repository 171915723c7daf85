/*
 * Puts the level controller and the move counter into the caller's component registry.
 */
#include "hud/HudTypes.h"

#include "hud/GameMenuController.h"
#include "hud/MoveCounter.h"

namespace tovel {

void RegisterHudTypes(Registry& registry) {
  GameMenuController::Register(registry);
  MoveCounter::Register(registry);
}

}  // namespace tovel
