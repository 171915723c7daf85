#pragma once
// Registers the menus' components: the save's first-run component, the toggles, the play
// button, the main menu with its carousel and level grid pieces, and the cinematic. Call after
// RegisterScenesTypes: the controllers derive from MenuController.

namespace tovel {

class Registry;

void RegisterMenusTypes(Registry& registry);

}  // namespace tovel
