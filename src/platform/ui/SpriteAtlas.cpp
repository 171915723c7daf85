#include "platform/ui/SpriteAtlas.h"

namespace tovel {

const Sprite* SpriteAtlas::Find(std::string_view name) const {
  auto it = _byName.find(std::string(name));
  return it == _byName.end() ? nullptr : &_sprites[it->second];
}

std::shared_ptr<SpriteAtlas> SpriteAtlas::Make(std::vector<Sprite> sprites, UiTexture page) {
  auto atlas = std::make_shared<SpriteAtlas>();
  const glm::vec2 pageSize(std::max(page.size.x, 1), std::max(page.size.y, 1));
  for (Sprite& sprite : sprites) {
    sprite.uvMin = glm::vec2(sprite.rect.x, sprite.rect.y) / pageSize;
    sprite.uvMax =
        glm::vec2(sprite.rect.x + sprite.rect.z, sprite.rect.y + sprite.rect.w) / pageSize;
    atlas->_byName[sprite.name] = atlas->_sprites.size();
    atlas->_sprites.push_back(std::move(sprite));
  }
  atlas->_page = std::move(page);
  return atlas;
}

}  // namespace tovel
