#pragma once
// Every component type the program knows, and the game's input-script commands, registered in
// one place.

#include <string>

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
}  // namespace tovel
