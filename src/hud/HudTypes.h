#pragma once
// Registers the level HUD's components.

namespace tovel {

class Registry;

void RegisterHudTypes(Registry& registry);

}  // namespace tovel
