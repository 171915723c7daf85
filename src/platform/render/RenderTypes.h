#pragma once
// Registration of the rendering components (scene fields) and the "Material" asset kind, and
// the one call the program makes for rendering and audio together.

namespace tovel {

class Assets;
class Registry;

// MeshRenderer, OutlineMarker, OutlineEffect, Camera, Light.
void RegisterRenderTypes(Registry& registry);
void RegisterRenderAssetKinds(Assets& assets);

// The render and audio components / asset kinds (see platform/audio/AudioTypes.h).
void RegisterRenderAndAudioTypes(Registry& registry);
void RegisterRenderAndAudioAssetKinds(Assets& assets);

}  // namespace tovel
