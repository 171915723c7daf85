#pragma once
// A decoration that circles the world's vertical axis through the origin at `speed` degrees per
// second of game time, keeping its own orientation.

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace tovel {

class Registry;

class Rotate : public Component {
 public:
  float speed = 1.0f;  // degrees per second

  void Update() override;
  static void Register(Registry& registry);

  // `point` turned about `pivot` by the Euler angles `angles` (degrees).
  static Vec3 RotatePointAroundPivot(Vec3 point, Vec3 pivot, Vec3 angles);
};

}  // namespace tovel
