/*
 * Turns a sprite atlas's JSON into a SpriteAtlas that finds sprites by name. LoadFile reads the
 * page first, because each sprite's rectangle is read against the page's size, then passes the
 * sprites to Make, which adds their uv rectangles and the name index. One bad sprite fails the
 * whole load with null.
 */
#include "platform/ui/SpriteAtlas.h"

#include <array>

#include <fmt/format.h>

#include "platform/assets/JsonFile.h"
#include "platform/ui/AtlasFile.h"

namespace tovel {

namespace {

bool ReadSprite(const std::string& name, const nlohmann::json& value, glm::ivec2 pageSize,
                Sprite& sprite, std::string& error) {
  const std::string path = JsonMemberPath("sprites", name);
  if (!value.is_object()) {
    error = JsonAt(path, JsonExpected("an object with a rect", value));
    return false;
  }
  sprite.name = name;
  if (!atlas_file::ReadRect(value, path, "rect", pageSize, 1, sprite.rect, error)) return false;

  auto border = value.find("border");
  // The border is optional; without it the sprite keeps its zero border and counts as not sliced.
  if (border == value.end()) return true;
  const std::string borderPath = JsonMemberPath(path, "border");
  std::array<float, 4> b{};
  if (!atlas_file::ReadNumbers(*border, borderPath, "[left, bottom, right, top]", b, error))
    return false;
  // Opposite borders may meet but not overlap: on a sprite 20 wide, left 12 and right 8 pass,
  // while left 12 and right 9 make 21 and are refused.
  if (b[0] < 0 || b[1] < 0 || b[2] < 0 || b[3] < 0 || b[0] + b[2] > float(sprite.rect.z) ||
      b[1] + b[3] > float(sprite.rect.w)) {
    error =
        JsonAt(borderPath, fmt::format("expects borders of 0 or more that fit the {} x {} sprite "
                                       "(left + right, bottom + top), got {}",
                                       sprite.rect.z, sprite.rect.w, ShowJson(*border)));
    return false;
  }
  sprite.border = {b[0], b[1], b[2], b[3]};
  return true;
}

}  // namespace

// The map is keyed by std::string, hence the temporary. The pointer goes into `_sprites`, so it is
// good only while the atlas lives.
const Sprite* SpriteAtlas::Find(std::string_view name) const {
  auto it = _byName.find(std::string(name));
  return it == _byName.end() ? nullptr : &_sprites[it->second];
}

std::shared_ptr<SpriteAtlas> SpriteAtlas::Make(std::vector<Sprite> sprites, UiTexture page) {
  auto atlas = std::make_shared<SpriteAtlas>();
  for (Sprite& sprite : sprites) {
    atlas_file::RectUv(sprite.rect, page.size, sprite.uvMin, sprite.uvMax);
    // The size before the push is the index the sprite is about to take, and its name must be read
    // before the move below. With a repeated name both sprites stay in the list, but Find gives
    // the later one.
    atlas->_byName[sprite.name] = atlas->_sprites.size();
    atlas->_sprites.push_back(std::move(sprite));
  }
  atlas->_page = std::move(page);
  return atlas;
}

std::shared_ptr<Asset> SpriteAtlas::LoadFile(const std::string& fullPath, std::string& error) {
  nlohmann::json document;
  if (!atlas_file::ReadDocument(fullPath, document, error)) return nullptr;
  UiTexture page;
  page.format = UiTexture::Format::Rgba8;
  if (!atlas_file::ReadPage(fullPath, document, 4, page, error)) return nullptr;
  auto table = document.find("sprites");
  if (table == document.end() || !table->is_object()) {
    error = JsonAt("sprites", table == document.end()
                                  ? std::string("missing; expects an object of sprites by name")
                                  : JsonExpected("an object of sprites by name", *table));
    return nullptr;
  }
  std::vector<Sprite> sprites;
  sprites.reserve(table->size());
  for (auto it = table->begin(); it != table->end(); ++it) {
    Sprite sprite;
    if (!ReadSprite(it.key(), it.value(), page.size, sprite, error)) return nullptr;
    sprites.push_back(std::move(sprite));
  }
  return Make(std::move(sprites), std::move(page));
}

}  // namespace tovel
