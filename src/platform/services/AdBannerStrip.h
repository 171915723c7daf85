#pragma once
// The local ad service's banner: the root component of the banner prefab
// (LocalAdService::kBannerPrefab), instanced as a persistent object on its own canvas when a
// loaded banner is displayed, and kept until the program ends. Its band is our own "ad": a
// plain strip with a line of text, as large as the loaded banner size scaled to the canvas
// (kCanvasUnitsPerPoint canvas units a banner point: a phone 360 points wide is the 1080-unit
// reference width), centred at the top or the bottom of the screen.
//
// Only the band takes the pointer (the canvas's own rectangle is no raycast target), so what is
// under the rest of the screen is pressed as before. A press on the band calls "Click", which
// raises the banner's clicked event through the main-thread queue.
//
// Fields: _band (UiRect, required; unset is one content error and nothing is placed).
// Main thread only.

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/services/AdService.h"
#include "platform/ui/UiRect.h"

namespace tovel {

class Registry;

class AdBannerStrip : public Component {
 public:
  static constexpr float kCanvasUnitsPerPoint = 3.0f;

  // Sizes and anchors the band; placing again moves it.
  void Place(const BannerSize& size, BannerPosition position);
  void Click();

  void Start() override;

 private:
  friend void RegisterServiceTypes(Registry& registry);

  Ref<UiRect> _band;
};

}  // namespace tovel
