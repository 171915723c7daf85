#pragma once
// A kinematic rigid body. Its pose is read back as position and rotation; move commands are
// applied at the physics step (after the every-physics-step hooks) and the object's transform
// follows the body. Reading the pose in the hook that commanded a move still gives the old pose.
// The colliders on its object and below (down to another body) belong to it; it counts whether
// enabled or not, as long as it exists.

#include <optional>

#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/physics/Physics.h"

namespace tovel {

class Rigidbody : public Component {
 public:
  Vec3 Position() const;
  Quat Rotation() const;
  // A later command before the step replaces an earlier one.
  void MovePosition(Vec3 position);
  void MoveRotation(Quat rotation);

  // Called by the physics step: applies the commanded pose to the transform.
  void ApplyCommands();

  void Awake() override;
  void OnDestroy() override;

 private:
  friend struct Physics::Impl;
  void Queue();

  std::optional<Vec3> _targetPosition;
  std::optional<Quat> _targetRotation;
  Physics::Impl* _physics = nullptr;  // the physics that knows this body
  bool _queued = false;               // in that physics' list of bodies to move at the step
};

}  // namespace tovel
