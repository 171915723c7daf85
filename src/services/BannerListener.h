#pragma once
// One banner: constructing it asks the ad service to load a banner of the given size at the
// given position for the placement, and listens to the service's banner events until Dispose
// (or the destructor). Like the video listener, it hears every banner event. Main thread only.

#include "platform/services/AdService.h"
#include "services/AdEventListener.h"
#include "services/PlacementID.h"
#include "services/SubscriberList.h"

namespace Vantor::Ads {

class BannerListener : public AdEventListener {
 public:
  BannerListener(PlacementID id, const tovel::BannerSize& size, tovel::BannerPosition position);
  ~BannerListener() override;

  SubscriberList<> OnBannerAdClicked;
  SubscriberList<> OnBannerAdLoaded;
  SubscriberList<tovel::AdError> OnBannerAdLoadFailed;

  void Dispose() override;
  bool IsDisposed() const { return _disposed; }

 private:
  tovel::AdEvent<>::Token _clicked = 0;
  tovel::AdEvent<>::Token _loaded = 0;
  tovel::AdEvent<>::Token _loadFailed = 0;
  bool _disposed = false;
};

}  // namespace Vantor::Ads
