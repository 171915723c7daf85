/*
 * Sizes the banner's band, pins it to the top or bottom edge, and posts a press to the runtime's
 * queue as the clicked event.
 */
#include "platform/services/AdBannerStrip.h"

#include "platform/core/ContentError.h"
#include "platform/core/Runtime.h"

namespace tovel {

void AdBannerStrip::Start() {
  if (!_band) ReportContentError(*this, "_band", "is not set: the banner has no band to show");
}

void AdBannerStrip::Place(const BannerSize& size, BannerPosition position) {
  UiRect* band = _band.Get();
  if (!band) return;
  const float edge = position == BannerPosition::Top ? 1.0f : 0.0f;
  band->SetAnchors(Vec2(0.5f, edge), Vec2(0.5f, edge));
  band->SetPivot(Vec2(0.5f, edge));
  band->SetAnchoredPosition(Vec2(0.0f, 0.0f));
  // The default 320 by 50 banner becomes 960 by 150 canvas units at three units a point.
  band->SetSizeDelta(Vec2(static_cast<float>(size.width) * kCanvasUnitsPerPoint,
                          static_cast<float>(size.height) * kCanvasUnitsPerPoint));
}

void AdBannerStrip::Click() {
  // Without a runtime there is no queue, and the press is dropped.
  if (Runtime* runtime = Runtime::Current()) {
    runtime->GetQueue().Post([] { AdEvents().bannerAdClicked.Raise(); });
  }
}

}  // namespace tovel
