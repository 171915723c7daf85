/*
 * Binds the ad components' class names and field names to their C++ types and members, so each
 * string here must match what scene files write.
 */
#include "services/AdsTypes.h"

#include "platform/core/Registry.h"
#include "services/AdDisplayTracker.h"
#include "services/AdManager.h"

namespace Vantor::Ads {

void RegisterAdsTypes(tovel::Registry& registry) {
  registry.Register<AdManager>("AdManager")
      .Field("AndroidAppKey", &AdManager::AndroidAppKey)
      .Field("iOSAppKey", &AdManager::iOSAppKey);
  registry.Register<AdDisplayTracker>("AdDisplayTracker")
      .Field("StartIndex", &AdDisplayTracker::StartIndex)
      .Field("EveryXLevels", &AdDisplayTracker::EveryXLevels);
}

}  // namespace Vantor::Ads
