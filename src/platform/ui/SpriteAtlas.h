#pragma once
// The UI's sprites: one atlas page (a PNG, premultiplied on load) and the named rectangles in it,
// as the sprite-atlas host tool writes them (tools/svgatlas): a JSON file
//
//   { "page": "sprites.png", "size": [1024, 1024],
//     "sprites": { "panel": { "rect": [x, y, w, h], "border": [left, bottom, right, top] }, ... } }
//
// with rectangles in page pixels from the top-left corner and nine-slice borders in pixels
// (all 0 for a sprite that is not sliced). The page's path is relative to the JSON file.
// Asset kind "SpriteAtlas". Immutable once loaded.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/core/Asset.h"
#include "platform/render/DrawList.h"

namespace tovel {

struct Sprite {
  std::string name;
  glm::ivec4 rect{0};     // x, y, width, height in page pixels, from the top-left corner
  glm::vec4 border{0};    // nine-slice borders in pixels: left, bottom, right, top
  glm::vec2 uvMin{0.0f};  // the rectangle in 0..1 page coordinates, v down from the top row
  glm::vec2 uvMax{0.0f};

  glm::vec2 Size() const { return {float(rect.z), float(rect.w)}; }
  bool Sliced() const { return border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0; }
};

class SpriteAtlas : public Asset {
 public:
  static constexpr const char* kAssetType = "SpriteAtlas";
  // The atlas an Image uses when it names none.
  static constexpr const char* kDefaultPath = "ui/sprites.json";

  // Null when the atlas has no sprite of that name.
  const Sprite* Find(std::string_view name) const;
  const std::vector<Sprite>& Sprites() const { return _sprites; }
  // The page, ready for the draw list (Rgba8, premultiplied).
  const UiTexture& Page() const { return _page; }

  // An atlas from data already in memory (the loader's last step; tests make small ones). Fills
  // each sprite's uv rectangle from its rect and the page's size.
  static std::shared_ptr<SpriteAtlas> Make(std::vector<Sprite> sprites, UiTexture page);

  // The loader Assets uses for this kind; errors name the file and the element
  // ("ui/sprites.json: sprites.lock.rect: expected [x, y, w, h] inside the 1024 x 1024 page").
  static std::shared_ptr<Asset> LoadFile(const std::string& fullPath, std::string& error);

 private:
  std::vector<Sprite> _sprites;
  std::unordered_map<std::string, std::size_t> _byName;
  UiTexture _page;
};

}  // namespace tovel
