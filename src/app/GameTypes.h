#pragma once
// Every component type the program knows, registered in one place.

namespace tovel {
class Registry;
// Registers the engine's own component types and the game's.
void RegisterAllTypes(Registry& registry);
}  // namespace tovel
