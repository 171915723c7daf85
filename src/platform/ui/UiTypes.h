#pragma once
// Registers the UI's components and their scene fields, and the UI's asset kinds.

namespace tovel {

class Assets;
class Registry;

void RegisterUiTypes(Registry& registry);
// "SpriteAtlas" and "FontAtlas": the atlases tools/svgatlas and tools/fontbake write.
void RegisterUiAssetKinds(Assets& assets);

}  // namespace tovel
