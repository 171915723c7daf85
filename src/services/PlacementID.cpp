/*
 * Turns an ad placement into the name sent to the ad service.
 */
#include "services/PlacementID.h"

namespace Vantor::Ads {

const char* PlacementIDName(PlacementID id) {
  switch (id) {
    case PlacementID::DefaultRewardedVideo:
      return "DefaultRewardedVideo";
  }
  return "unknown placement";
}

}  // namespace Vantor::Ads
