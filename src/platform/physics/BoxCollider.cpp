/*
 * Passes a box collider's field changes and lifecycle events to the physics that caches its box,
 * and works out the world box afresh on request. Awake registers the collider as not yet live,
 * OnEnable makes it live, OnDisable reverses that and OnDestroy unregisters it. _physics stays
 * null until registration succeeds, so the calls that use it test it first.
 */
#include "platform/physics/BoxCollider.h"

#include "platform/core/Object.h"
#include "platform/physics/BoxMath.h"
#include "platform/physics/PhysicsImpl.h"
#include "platform/physics/Rigidbody.h"

namespace tovel {

void BoxCollider::SetCenter(Vec3 center) {
  _center = center;
  FieldsChanged();
}

void BoxCollider::SetSize(Vec3 size) {
  _size = size;
  FieldsChanged();
}

void BoxCollider::SetIsTrigger(bool isTrigger) {
  _isTrigger = isTrigger;
  FieldsChanged();
}

void BoxCollider::FieldsChanged() {
  if (_physics) _physics->MarkStale(_slot, physics_detail::kStalePose);
}

OrientedBox BoxCollider::WorldBox() const {
  const Transform& t = GetTransform();
  OrientedBox box;
  box.center = t.TransformPoint(_center);
  // The absolute value keeps extents non-negative under a mirroring scale: scale -2 and size 3
  // give 3.
  box.halfExtents = glm::abs(t.LossyScale() * _size) * 0.5f;
  box.orientation = t.Rotation();
  return box;
}

Bounds BoxCollider::WorldBounds() const {
  const OrientedBox w = WorldBox();
  boxmath::Box b;
  b.center = w.center;
  b.half = w.halfExtents;
  boxmath::SetAxes(b, w.orientation);
  const boxmath::Aabb a = boxmath::BoundsOf(b);
  return {a.min, a.max};
}

Rigidbody* BoxCollider::AttachedRigidbody() const { return GetComponentInParent<Rigidbody>(); }

void BoxCollider::Awake() {
  if (Physics::Impl* p = Physics::CurrentImpl()) p->Register(*this, false);
}

void BoxCollider::OnEnable() {
  // Covers a collider that found no current physics in Awake.
  if (!_physics) {
    if (Physics::Impl* p = Physics::CurrentImpl()) p->Register(*this, true);
  }
  if (_physics) _physics->SetLive(*this, true);
}

void BoxCollider::OnDisable() {
  if (_physics) _physics->SetLive(*this, false);
}

void BoxCollider::OnDestroy() {
  if (_physics) _physics->Unregister(*this);
}

}  // namespace tovel
