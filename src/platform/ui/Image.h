#pragma once
// A picture on a UI rectangle: a sprite of a sprite atlas (SpriteAtlas.h) drawn over the
// rectangle in a colour (multiplied with the sprite; alpha included), or a flat colour when it
// names no sprite. Sliced images keep the sprite's nine-slice borders unstretched (corners at
// their pixel size in canvas units, scaled down together when the rectangle is smaller than the
// borders); a simple image with preserve-aspect is fitted inside the rectangle, centred. A
// disabled image is not drawn.
//
// An image that names a sprite but no atlas takes SpriteAtlas::kDefaultPath, loaded through the
// runtime's Assets at Start (or at the first SetSprite before that). An atlas that does not load
// and a sprite name the atlas lacks are one content error each, naming the field; the image then
// draws as a flat colour. Main thread only.

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Asset.h"
#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/ui/SpriteAtlas.h"

namespace tovel {

enum class ImageType { Simple, Sliced };

class Image : public Component {
 public:
  // The sprite's name in the atlas ("" for a flat colour) and the sprite it names in the atlas
  // (null when there is none: the image draws as a flat colour, after one content error).
  const std::string& SpriteName() const { return _sprite; }
  const Sprite* GetSprite() const;
  // The sprite atlas (SpriteAtlas::kDefaultPath when the scene names none).
  const SpriteAtlas* Atlas() const { return _atlas.Get(); }
  // Swaps the sprite by name; a name the atlas lacks is one content error naming the object.
  void SetSprite(std::string_view name);
  // Sets the atlas from code (tests and tools make small ones); set it before the sprite.
  void SetAtlas(std::shared_ptr<const SpriteAtlas> atlas);

  Color GetColor() const { return _color; }
  void SetColor(Color color) { _color = color; }
  void SetAlpha(float alpha) { _color.a = alpha; }

  // A tint multiplied into the colour when drawn, not a scene value: a Button sets it to show its
  // normal, pressed and disabled states, so curves and code that set the colour keep working.
  Color Tint() const { return _tint; }
  void SetTint(Color tint) { _tint = tint; }
  Color DrawColor() const {
    return {_color.r * _tint.r, _color.g * _tint.g, _color.b * _tint.b, _color.a * _tint.a};
  }

  ImageType Type() const { return _type; }
  bool PreserveAspect() const { return _preserveAspect; }

  void Start() override;

 private:
  friend void RegisterUiTypes(class Registry& registry);
  friend struct UiTestAccess;  // tests and benchmarks build images and texts in code

  // Finds the sprite in the atlas, loading the default atlas first when there is none; reports
  // what is missing.
  void Resolve();

  std::string _sprite;
  AssetRef<SpriteAtlas> _atlas;
  Color _color;
  ImageType _type = ImageType::Simple;
  bool _preserveAspect = false;
  Color _tint;
  const Sprite* _resolved = nullptr;  // in _atlas, which keeps it alive
  bool _lookedUp = false;             // Resolve ran, so Start need not report again
};

}  // namespace tovel
