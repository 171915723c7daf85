#pragma once
// Every component type the program knows, registered in one place.

#include <string>
#include <vector>

#include "platform/render/DebugBoxClass.h"

namespace tovel {
class Registry;
class Runtime;
// Registers the engine's own component types and the game's.
void RegisterAllTypes(Registry& registry);
// The game's start-up once the runtime's services exist: its configuration from content/.
bool StartGame(Runtime& runtime, std::string& error);
// The debug overlay's box classes: grid cells blue, then the engine's own (triggers green,
// everything else orange).
std::vector<DebugBoxClass> GameDebugBoxClasses();
}  // namespace tovel
