/*
 * Keeps `_resolved` in step with the sprite name and the atlas, through Resolve, which Start and
 * both setters call when a lookup is due.
 */
#include "platform/ui/Image.h"

#include <fmt/format.h>

#include "platform/core/ContentError.h"
#include "platform/core/MessageText.h"
#include "platform/ui/UiAssets.h"

namespace tovel {

const Sprite* Image::GetSprite() const { return _resolved; }

void Image::Start() {
  // A sprite set from code before Start has been looked up (and reported) already.
  if (!_lookedUp) Resolve();
}

void Image::SetSprite(std::string_view name) {
  _sprite = std::string(name);
  Resolve();
}

void Image::SetAtlas(std::shared_ptr<const SpriteAtlas> atlas) {
  // The path has to be read before the move empties `atlas`.
  _atlas.path = atlas ? atlas->GetPath() : std::string();
  _atlas.asset = std::move(atlas);
  // The old pointer led into the atlas just replaced.
  _resolved = nullptr;
  if (!_sprite.empty() && _atlas) Resolve();
}

void Image::Resolve() {
  _lookedUp = true;
  _resolved = nullptr;
  // An image with no sprite name returns here before any default atlas is loaded.
  if (_sprite.empty() || !LoadDefaultAsset(*this, "_atlas", _atlas)) return;
  _resolved = _atlas->Find(_sprite);
  if (!_resolved) {
    ReportContentError(*this, "_sprite",
                       fmt::format("no sprite {} in {}", QuoteText(_sprite),
                                   _atlas.path.empty() ? std::string("the atlas") : _atlas.path));
  }
}

}  // namespace tovel
