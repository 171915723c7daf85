/*
 * Picks the nearest of five points around a block.
 */
#include "puzzle/PossiblePositionUtil.h"

#include "platform/core/Object.h"

namespace tovel {

Vec3 PossiblePositionUtil::DirectionToChoose(const Object& block, Vec3 positionToGo) {
  static const Vec3 candidates[] = {{0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
  const Transform& t = block.GetTransform();
  const Vec3 position = t.Position();
  const Vec3 scale = t.LossyScale();
  Vec3 best = candidates[0];
  float bestDistance = glm::distance(positionToGo, position + candidates[0] * scale);
  for (int i = 1; i < 5; ++i) {
    // With the block at the origin and scale 2, the point (1.5, 0, 0) is 1.5 from staying and 0.5
    // from (2, 0, 0), so (1, 0, 0) wins.
    float distance = glm::distance(positionToGo, position + candidates[i] * scale);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = candidates[i];
    }
  }
  return best;
}

}  // namespace tovel
