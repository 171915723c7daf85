#include "platform/ui/UiTypes.h"

#include "platform/assets/Assets.h"
#include "platform/core/Registry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/FontAtlas.h"
#include "platform/ui/SpriteAtlas.h"
#include "platform/ui/UiRect.h"

namespace tovel {

void RegisterUiTypes(Registry& registry) {
  registry.Register<Canvas>("Canvas").Field("_sortOrder", &Canvas::_sortOrder);
  registry.Register<CanvasScaler>("CanvasScaler")
      .Field("_referenceResolution", &CanvasScaler::_referenceResolution)
      .Field("_matchWidthOrHeight", &CanvasScaler::_matchWidthOrHeight);
  registry.Register<UiRect>("UiRect")
      .Field("_anchorMin", &UiRect::_anchorMin)
      .Field("_anchorMax", &UiRect::_anchorMax)
      .Field("_pivot", &UiRect::_pivot)
      .Field("_anchoredPosition", &UiRect::_anchoredPosition)
      .Field("_sizeDelta", &UiRect::_sizeDelta)
      .Field("_raycastTarget", &UiRect::_raycastTarget);
}

void RegisterUiAssetKinds(Assets& assets) {
  assets.RegisterKind(SpriteAtlas::kAssetType, &SpriteAtlas::LoadFile);
  assets.RegisterKind(FontAtlas::kAssetType, &FontAtlas::LoadFile);
}

}  // namespace tovel
