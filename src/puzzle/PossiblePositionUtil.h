#pragma once
// Turns the point a finger designates into a one-cell drag direction for a block.

#include "platform/math/Math.h"

namespace tovel {

class Object;

class PossiblePositionUtil {
 public:
  // One of (0, 0, 0), (1, 0, 0), (-1, 0, 0), (0, 0, 1), (0, 0, -1): the candidate whose point
  // (the block's world position plus the candidate scaled by the block's world scale) lies
  // nearest `positionToGo`; ties go to the earlier candidate, so staying wins a tie.
  static Vec3 DirectionToChoose(const Object& block, Vec3 positionToGo);
};

}  // namespace tovel
