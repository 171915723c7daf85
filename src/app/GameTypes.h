#pragma once
// Every component type the program knows, registered in one place.

#include <string>

namespace tovel {
class Registry;
class Runtime;
// Registers the engine's own component types and the game's.
void RegisterAllTypes(Registry& registry);
// The game's start-up once the runtime's services exist: its configuration from content/.
bool StartGame(Runtime& runtime, std::string& error);
}  // namespace tovel
