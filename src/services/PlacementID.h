#pragma once
// The ad placements the game asks for. A request's placement name is the enumerator's name, so
// the ad service must know a placement called "DefaultRewardedVideo".

#include <cstdint>

namespace Vantor::Ads {

enum class PlacementID : std::int32_t { DefaultRewardedVideo = 0 };

// "DefaultRewardedVideo"; a value outside the enumeration gives "unknown placement".
const char* PlacementIDName(PlacementID id);

}  // namespace Vantor::Ads
