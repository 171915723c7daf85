#pragma once
// Registers the UI's components and their scene fields.

namespace tovel {

class Registry;

void RegisterUiTypes(Registry& registry);

}  // namespace tovel
