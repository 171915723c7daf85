#pragma once
// The engine's own component types and asset kinds, each folder's registration in one call, so
// a program (or a test) that wants the whole engine makes two calls and no list to keep up.

namespace tovel {

class Assets;
class Registry;

// Physics, rendering, audio, UI and animator components, and the outside services' screens.
void RegisterEngineTypes(Registry& registry);
// Materials, audio clips, sprite and font atlases, and animator controllers.
void RegisterEngineAssetKinds(Assets& assets);

}  // namespace tovel
