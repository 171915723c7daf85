#pragma once
// A free camera for working on a level: the arrow keys turn the orbit rig's pitch and yaw
// pivots, W/S, D/A and Q/E move the yaw pivot along the camera's up, right and forward. It sits
// on a camera whose parent, grandparent and great-grandparent are the roll, pitch and yaw
// pivots ("CameraRoll", "CameraPitch", "CameraYaw"). Speeds are per frame, not per second, and
// held keys apply in a fixed order (up, down, right, left, W, S, D, A, Q, E) within a frame.
// A camera without that pivot chain is one content error and the component does nothing.

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace tovel {

class Object;
class Registry;

class DebugCamera : public Component {
 public:
  float rotationSpeed = 0.2f;  // degrees per frame
  float movementSpeed = 0.2f;  // world units per frame

  void Start() override;
  void Update() override;
  static void Register(Registry& registry);

 private:
  Ref<Object> yaw;
  Ref<Object> pitch;
  Ref<Object> roll;
};

}  // namespace tovel
