/*
 * Forwards calls to the current ad service, which is looked up anew each time, so no pointer to it
 * is kept. Awake initialises the service before asking it to validate. The two show calls are
 * static and need no AdManager object.
 */
#include "services/AdManager.h"

#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/services/AdService.h"
#include "services/BannerListener.h"
#include "services/RewardedVideoListener.h"

namespace Vantor::Ads {

namespace {

tovel::AdService* Service(const char* what) {
  tovel::AdService* service = tovel::CurrentAdService();
  if (!service) tovel::Log::Format("[AdManager] no ad service: {} is dropped", what);
  return service;
}

}  // namespace

void AdManager::Awake() {
  GetObject().MarkPersistent();
  tovel::AdService* service = Service("initialisation");
  if (!service) return;
  service->Init(AndroidAppKey, std::vector<std::string>{kRewardedVideoUnit});
  service->ValidateIntegration();
}

void AdManager::OnApplicationPause(bool paused) {
  // Looks the service up directly, not through Service, so a run without one logs nothing on pause
  // or resume.
  if (tovel::AdService* service = tovel::CurrentAdService()) service->OnApplicationPause(paused);
}

void AdManager::ShowRewardedVideo(RewardedVideoListener& listener) {
  if (tovel::AdService* service = Service("a rewarded video")) {
    // The service gets only the placement name, not the listener.
    service->ShowRewardedVideo(listener.PlacementName());
  }
}

void AdManager::ShowBanner(BannerListener& /*listener*/) {
  if (tovel::AdService* service = Service("a banner")) service->DisplayBanner();
}

}  // namespace Vantor::Ads
