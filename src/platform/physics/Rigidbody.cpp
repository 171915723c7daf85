/*
 * Holds move commands as pending targets and queues the body for the step, so its transform stays
 * put until they are applied.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/core/Object.h"
#include "platform/physics/PhysicsImpl.h"

namespace tovel {

Vec3 Rigidbody::Position() const { return GetTransform().Position(); }
Quat Rigidbody::Rotation() const { return GetTransform().Rotation(); }

void Rigidbody::MovePosition(Vec3 position) {
  _targetPosition = position;
  Queue();
}

void Rigidbody::MoveRotation(Quat rotation) {
  _targetRotation = math::Normalize(rotation);
  Queue();
}

void Rigidbody::Queue() {
  // MovePosition then MoveRotation before a step makes one entry, not two; with no physics the
  // target is kept but nothing is queued.
  if (_physics && !_queued) {
    _queued = true;
    _physics->QueueBody(*this);
  }
}

void Rigidbody::ApplyCommands() { Physics::Impl::Apply(*this); }

void Rigidbody::Awake() {
  if (Physics::Impl* p = Physics::CurrentImpl()) p->RegisterBody(*this);
}

void Rigidbody::OnDestroy() {
  if (_physics) _physics->UnregisterBody(*this);
}

}  // namespace tovel
