/*
 * Gives a text its font, through LoadDefaultAsset at Start or from code with SetFont, which
 * advances the version so cached layouts go stale.
 */
#include "platform/ui/Text.h"

#include "platform/ui/UiAssets.h"

namespace tovel {

void Text::Start() { LoadDefaultAsset(*this, "_font", _font); }

void Text::SetFont(std::shared_ptr<const FontAtlas> font) {
  _font.path = font ? font->GetPath() : std::string();
  _font.asset = std::move(font);
  ++_version;
}

}  // namespace tovel
