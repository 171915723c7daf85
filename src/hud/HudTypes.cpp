#include "hud/HudTypes.h"

#include "hud/GameMenuController.h"

namespace tovel {

void RegisterHudTypes(Registry& registry) { GameMenuController::Register(registry); }

}  // namespace tovel
