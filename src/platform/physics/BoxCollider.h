#pragma once
// A box collider: centre and size in its object's local space, on its object's layer. Counts
// only while the component is enabled and its object active in hierarchy. A trigger collider
// is a volume: it reports what enters, stays in and leaves it.
//
// The physics caches each collider's world box and refreshes it when the collider is enabled,
// or its transform (or an ancestor's) or its object's layer changes. The fields are read at
// those refreshes: set them directly while building (before the next query or step), and
// through the setters afterwards.

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsTypes.h"

namespace tovel {

class Rigidbody;

class BoxCollider : public Component {
 public:
  Vec3 _center{0, 0, 0};
  Vec3 _size{1, 1, 1};
  bool _isTrigger = false;

  void SetCenter(Vec3 center);
  void SetSize(Vec3 size);
  void SetIsTrigger(bool isTrigger);

  // The world box: the object's transform applied, lossy scale included.
  OrientedBox WorldBox() const;
  // The axis-aligned box around the world box.
  Bounds WorldBounds() const;
  // The rigid body on this object or its nearest ancestor; null when there is none.
  Rigidbody* AttachedRigidbody() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend struct Physics::Impl;
  void FieldsChanged();

  Physics::Impl* _physics = nullptr;  // the physics that knows this collider
  std::uint32_t _slot = 0;            // its place in that physics' arrays
};

}  // namespace tovel
