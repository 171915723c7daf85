#pragma once
// One rewarded-video request. Construct it with the placement, add handlers to its lists, ask
// AdManager::ShowRewardedVideo, and Dispose it when the video has closed or failed to show.
//
// The listener hears every rewarded-video event of the ad service, whoever asked for the video:
// two listeners alive at once both get everything, so each request disposes its own. Its own
// timer handlers are the first in the opened and closed lists, so a caller's closed handler
// reads the TimeElapsed of the video that has just closed. After Dispose nothing reaches the
// lists again. The destructor disposes a listener that was not disposed. Main thread only.

#include <cstdint>

#include "platform/services/AdService.h"
#include "services/AdEventListener.h"
#include "services/PlacementID.h"
#include "services/SubscriberList.h"

namespace Vantor::Ads {

class RewardedVideoListener : public AdEventListener {
 public:
  explicit RewardedVideoListener(PlacementID id);
  ~RewardedVideoListener() override;

  // Seconds of unscaled time from the video's opening to its closing.
  float TimeElapsed() const { return _timeElapsed; }

  SubscriberList<tovel::AdPlacement> OnRewardedVideoAdClicked;
  SubscriberList<tovel::AdPlacement> OnRewardedVideoAdRewarded;
  SubscriberList<tovel::AdError> OnRewardedVideoAdShowFailed;
  SubscriberList<> OnRewardedVideoAdOpened;
  SubscriberList<> OnRewardedVideoAdClosed;

  void Dispose() override;
  bool IsDisposed() const { return _disposed; }

  void Editor_InvokeSuccess() {}

 private:
  void _StartTimer();
  void _EndTimer();

  float _timeElapsed = 0.0f;
  // The unscaled time at which the video opened; 0 when not timing.
  float m_timer = 0.0f;

  tovel::AdEvent<>::Token _clicked = 0;
  tovel::AdEvent<>::Token _rewarded = 0;
  tovel::AdEvent<>::Token _showFailed = 0;
  tovel::AdEvent<>::Token _opened = 0;
  tovel::AdEvent<>::Token _closed = 0;
  bool _disposed = false;
};

}  // namespace Vantor::Ads
