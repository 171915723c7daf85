#pragma once
// The parameters of a block's current translation.

#include "platform/math/Math.h"

namespace tovel {

struct BlockSmoothMove {
  Vec3 _startMarker{0, 0, 0};
  Vec3 _endMarker{0, 0, 0};
  float _startTime = 0;      // game time when the translation was requested, seconds
  float _journeyLength = 0;  // straight-line distance from start to end, world units
};

// The parameters of a block's current rotation.
struct BlockSmoothRotate {
  Quat _startMarker{1, 0, 0, 0};
  Quat _endMarker{1, 0, 0, 0};
  float _startTime = 0;      // seconds
  float _journeyLength = 0;  // angle between start and end, degrees
};

}  // namespace tovel
