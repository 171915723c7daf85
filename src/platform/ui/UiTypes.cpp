/*
 * Binds the names of the UI's components, fields, enum values and operations to the C++ members
 * behind them, and each atlas's asset type to the function that loads it. The names are string
 * literals, so renaming a member leaves its registered name alone, while changing a string breaks
 * whatever refers to the old one.
 */
#include "platform/ui/UiTypes.h"

#include "platform/assets/Assets.h"
#include "platform/core/Registry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/DragEvents.h"
#include "platform/ui/FontAtlas.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollStrip.h"
#include "platform/ui/SpriteAtlas.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"

namespace tovel {

// Private members such as UiRect's can be named here because the class declares this function a
// friend; a component with private fields needs the same.
void RegisterUiTypes(Registry& registry) {
  registry.Register<Canvas>("Canvas").Field("_sortOrder", &Canvas::_sortOrder);
  registry.Register<CanvasScaler>("CanvasScaler")
      .Field("_referenceResolution", &CanvasScaler::_referenceResolution)
      .Field("_matchWidthOrHeight", &CanvasScaler::_matchWidthOrHeight);
  // These bind the members, not the setters, so a write through them does not advance `_version`.
  // A new UiRect counts as not laid out anyway, with `_version` at 1 and `_laidVersion` at 0. That
  // bookkeeping is left unregistered.
  registry.Register<UiRect>("UiRect")
      .Field("_anchorMin", &UiRect::_anchorMin)
      .Field("_anchorMax", &UiRect::_anchorMax)
      .Field("_pivot", &UiRect::_pivot)
      .Field("_anchoredPosition", &UiRect::_anchoredPosition)
      .Field("_sizeDelta", &UiRect::_sizeDelta)
      .Field("_raycastTarget", &UiRect::_raycastTarget);

  // A value added to ImageType needs its own pair here to have a name.
  registry.RegisterEnum<ImageType>("ImageType",
                                   {{"Simple", ImageType::Simple}, {"Sliced", ImageType::Sliced}});
  registry.Register<Image>("Image")
      .Field("_sprite", &Image::_sprite)
      .Field("_atlas", &Image::_atlas)
      .Field("_color", &Image::_color)
      .Field("_type", &Image::_type)
      .Field("_preserveAspect", &Image::_preserveAspect);

  // Each name is paired with its value by hand; a crossed pair would still compile and align text
  // wrongly without an error.
  registry.RegisterEnum<TextAlignment>("TextAlignment",
                                       {{"UpperLeft", TextAlignment::UpperLeft},
                                        {"UpperCenter", TextAlignment::UpperCenter},
                                        {"UpperRight", TextAlignment::UpperRight},
                                        {"MiddleLeft", TextAlignment::MiddleLeft},
                                        {"MiddleCenter", TextAlignment::MiddleCenter},
                                        {"MiddleRight", TextAlignment::MiddleRight},
                                        {"LowerLeft", TextAlignment::LowerLeft},
                                        {"LowerCenter", TextAlignment::LowerCenter},
                                        {"LowerRight", TextAlignment::LowerRight}});
  registry.Register<Text>("Text")
      .Field("_text", &Text::_text)
      .Field("_font", &Text::_font)
      .Field("_fontSize", &Text::_fontSize)
      .Field("_color", &Text::_color)
      .Field("_alignment", &Text::_alignment)
      .Field("_wrap", &Text::_wrap)
      .Field("_lineSpacing", &Text::_lineSpacing)
      // A button or an event can put a fixed string on a text (a status line, a caption).
      .Operation("SetText", &Text::SetText);

  // `_onClick` is registered beside the tints, so what a click calls is part of the button's data.
  registry.Register<Button>("Button")
      .Field("_interactable", &Button::_interactable)
      .Field("_normalTint", &Button::_normalTint)
      .Field("_pressedTint", &Button::_pressedTint)
      .Field("_disabledTint", &Button::_disabledTint)
      .Field("_onClick", &Button::_onClick);
  registry.Register<DragEvents>("DragEvents")
      .Field("_onBeginDrag", &DragEvents::_onBeginDrag)
      .Field("_onEndDrag", &DragEvents::_onEndDrag);
  registry.Register<ScrollStrip>("ScrollStrip")
      .Field("_viewport", &ScrollStrip::_viewport)
      .Field("_content", &ScrollStrip::_content);
}

// Hands over the loader functions, not loaded atlases. The kind strings come from the atlas
// classes, so they are not repeated here.
void RegisterUiAssetKinds(Assets& assets) {
  assets.RegisterKind(SpriteAtlas::kAssetType, &SpriteAtlas::LoadFile);
  assets.RegisterKind(FontAtlas::kAssetType, &FontAtlas::LoadFile);
}

}  // namespace tovel
