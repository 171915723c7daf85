#pragma once
// Every component type the program knows, and the game's input-script commands, registered in
// one place.

#include <string>
#include <vector>

#include "platform/render/DebugBoxClass.h"

namespace tovel {
class Registry;
class Runtime;
class ScriptExtensions;
// Registers the engine's own component types and the game's.
void RegisterAllTypes(Registry& registry);
// The game's pick layer and its own script commands and checks (drag, turns, block).
void RegisterGameScriptCommands(ScriptExtensions& extensions);
// The game's start-up once the runtime's services exist: its configuration from content/.
bool StartGame(Runtime& runtime, std::string& error);
// The debug overlay's box classes: grid cells blue, then the engine's own (triggers green,
// everything else orange).
std::vector<DebugBoxClass> GameDebugBoxClasses();
}  // namespace tovel
