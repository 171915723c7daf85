/*
 * Requests a banner on construction and relays the ad service's shared banner events to its own
 * subscriber lists until disposed.
 */
#include "services/BannerListener.h"

namespace Vantor::Ads {

BannerListener::BannerListener(PlacementID id, const tovel::BannerSize& size,
                               tovel::BannerPosition position) {
  _placementName = PlacementIDName(id);
  // Without a current service no banner is requested, but the subscriptions below are still made.
  if (tovel::AdService* service = tovel::CurrentAdService()) {
    service->LoadBanner(size, position, _placementName);
  }
  tovel::AdServiceEvents& events = tovel::AdEvents();
  // The handlers capture this, so they must be unsubscribed before the object goes away; the
  // tokens are kept for that.
  _clicked = events.bannerAdClicked.Subscribe([this] {
    if (!OnBannerAdClicked.Empty()) OnBannerAdClicked.Raise();
  });
  _loaded = events.bannerAdLoaded.Subscribe([this] {
    if (!OnBannerAdLoaded.Empty()) OnBannerAdLoaded.Raise();
  });
  _loadFailed = events.bannerAdLoadFailed.Subscribe([this](const tovel::AdError& error) {
    if (!OnBannerAdLoadFailed.Empty()) OnBannerAdLoadFailed.Raise(error);
  });
}

BannerListener::~BannerListener() {
  // Skipped after an explicit Dispose, so the tokens are not handed back a second time.
  if (!_disposed) Dispose();
}

void BannerListener::Dispose() {
  OnBannerAdClicked.Clear();
  OnBannerAdLoaded.Clear();
  OnBannerAdLoadFailed.Clear();
  tovel::AdServiceEvents& events = tovel::AdEvents();
  events.bannerAdClicked.Unsubscribe(_clicked);
  events.bannerAdLoaded.Unsubscribe(_loaded);
  events.bannerAdLoadFailed.Unsubscribe(_loadFailed);
  _disposed = true;
}

}  // namespace Vantor::Ads
