/*
 * Holds the one set of ad events that the whole process shares and looks up the ad service of the
 * current runtime.
 */
#include "platform/services/AdService.h"

#include "platform/core/Runtime.h"

namespace tovel {

AdServiceEvents& AdEvents() {
  // Built on the first call and kept across runtimes, so handlers stay subscribed until removed.
  static AdServiceEvents events;
  return events;
}

AdService* CurrentAdService() {
  Runtime* runtime = Runtime::Current();
  return runtime ? runtime->Services().ads : nullptr;
}

namespace services_detail {

void ResetAdEventsForTesting() {
  AdServiceEvents& events = AdEvents();
  events.rewardedVideoAdClicked.Clear();
  events.rewardedVideoAdRewarded.Clear();
  events.rewardedVideoAdShowFailed.Clear();
  events.rewardedVideoAdOpened.Clear();
  events.rewardedVideoAdClosed.Clear();
  events.bannerAdClicked.Clear();
  events.bannerAdLoaded.Clear();
  events.bannerAdLoadFailed.Clear();
}

}  // namespace services_detail

}  // namespace tovel
