#pragma once
// Registration of the scene-flow components (src/scenes) with their fields and operations.

namespace tovel {

class Registry;

// After the engine's types (RegisterEngineTypes): the fields refer to them.
void RegisterScenesTypes(Registry& registry);

}  // namespace tovel
