/*
 * Relays the ad service's five rewarded-video events to the listener's own handler lists and times
 * the video through two handlers on those same lists. The constructor adds the timer handlers
 * first and subscribes afterwards, so an event goes from the service through a relay lambda to its
 * list, and from there to the handlers in order. Dispose takes both ends apart.
 */
#include "services/RewardedVideoListener.h"

#include "platform/core/Runtime.h"

namespace Vantor::Ads {

using tovel::AdError;
using tovel::AdPlacement;

RewardedVideoListener::RewardedVideoListener(PlacementID id) {
  _placementName = PlacementIDName(id);
  OnRewardedVideoAdOpened.Add([this] { _StartTimer(); });
  OnRewardedVideoAdClosed.Add([this] { _EndTimer(); });

  tovel::AdServiceEvents& events = tovel::AdEvents();
  _clicked = events.rewardedVideoAdClicked.Subscribe([this](const AdPlacement& placement) {
    if (!OnRewardedVideoAdClicked.Empty()) OnRewardedVideoAdClicked.Raise(placement);
  });
  _rewarded = events.rewardedVideoAdRewarded.Subscribe([this](const AdPlacement& placement) {
    if (!OnRewardedVideoAdRewarded.Empty()) OnRewardedVideoAdRewarded.Raise(placement);
  });
  _showFailed = events.rewardedVideoAdShowFailed.Subscribe([this](const AdError& error) {
    if (!OnRewardedVideoAdShowFailed.Empty()) OnRewardedVideoAdShowFailed.Raise(error);
  });
  _opened = events.rewardedVideoAdOpened.Subscribe([this] {
    if (!OnRewardedVideoAdOpened.Empty()) OnRewardedVideoAdOpened.Raise();
  });
  _closed = events.rewardedVideoAdClosed.Subscribe([this] {
    if (!OnRewardedVideoAdClosed.Empty()) OnRewardedVideoAdClosed.Raise();
  });
}

RewardedVideoListener::~RewardedVideoListener() {
  // The relays hold this object's address, so they must be unsubscribed before it goes.
  if (!_disposed) Dispose();
}

void RewardedVideoListener::Dispose() {
  // The timer handlers go too, so TimeElapsed keeps the value it has at this point.
  OnRewardedVideoAdClicked.Clear();
  OnRewardedVideoAdRewarded.Clear();
  OnRewardedVideoAdShowFailed.Clear();
  OnRewardedVideoAdOpened.Clear();
  OnRewardedVideoAdClosed.Clear();
  tovel::AdServiceEvents& events = tovel::AdEvents();
  events.rewardedVideoAdClicked.Unsubscribe(_clicked);
  events.rewardedVideoAdRewarded.Unsubscribe(_rewarded);
  events.rewardedVideoAdShowFailed.Unsubscribe(_showFailed);
  events.rewardedVideoAdOpened.Unsubscribe(_opened);
  events.rewardedVideoAdClosed.Unsubscribe(_closed);
  _disposed = true;
}

void RewardedVideoListener::_StartTimer() {
  _timeElapsed = 0.0f;
  m_timer = tovel::Time::unscaledTime();
}

void RewardedVideoListener::_EndTimer() {
  // Opened at 12.0 and closed at 42.5 gives 30.5.
  _timeElapsed = tovel::Time::unscaledTime() - m_timer;
  m_timer = 0.0f;
}

}  // namespace Vantor::Ads
