#pragma once
// Registration of the rendering components (scene fields) and the "Material" asset kind.

namespace tovel {

class Assets;
class Registry;

// MeshRenderer, OutlineMarker, OutlineEffect, Camera, Light.
void RegisterRenderTypes(Registry& registry);
void RegisterRenderAssetKinds(Assets& assets);

}  // namespace tovel
