#pragma once
// The transform of a scene object: parent, ordered children, local position, rotation and scale.
// It is part of its object (not a separate component) and lives exactly as long as it does.
// World values are computed from the chain of local values on every call; nothing is cached, so
// a change anywhere up the hierarchy is seen at once. Systems that do cache world poses (physics)
// learn of changes from the world's change list (World::TakeTransformChanges).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"

namespace tovel {

class Object;

class Transform {
 public:
  explicit Transform(Object& owner) : _owner(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  Object& GetObject() const { return *_owner; }

  // Hierarchy.
  Transform* GetParent() const { return _parent; }
  // Moves this object under `parent` (null: to the roots, appended last). With
  // `keepWorldPose` the world position and rotation stay as they are; otherwise the local
  // values stay. Refused (returns false) when `parent` is this object or one of its descendants.
  bool SetParent(Transform* parent, bool keepWorldPose = true);
  std::size_t ChildCount() const { return _children.size(); }
  Transform& GetChild(std::size_t index) const { return *_children[index]; }
  // A direct child with this name, active or not; null when there is none.
  Transform* FindChild(std::string_view name) const;
  // Finds along a slash-separated path of child names ("Body/Part1").
  Transform* FindPath(std::string_view path) const;
  std::size_t GetSiblingIndex() const;
  Transform& GetRoot();

  // Local values, relative to the parent.
  Vec3 LocalPosition() const { return _localPosition; }
  Quat LocalRotation() const { return _localRotation; }
  Vec3 LocalScale() const { return _localScale; }
  void SetLocalPosition(Vec3 position) {
    _localPosition = position;
    NoteChange(kPoseChanged);
  }
  void SetLocalRotation(Quat rotation);  // normalised on the way in
  void SetLocalScale(Vec3 scale) {
    _localScale = scale;
    NoteChange(kPoseChanged);
  }
  Vec3 LocalEulerAngles() const { return math::ToEuler(_localRotation); }
  void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(math::Euler(degrees)); }

  // World values.
  Vec3 Position() const;
  Quat Rotation() const;
  Vec3 LossyScale() const;  // the product of the local scales up the hierarchy
  void SetPosition(Vec3 position);
  void SetRotation(Quat rotation);
  Vec3 EulerAngles() const { return math::ToEuler(Rotation()); }
  void SetEulerAngles(Vec3 degrees) { SetRotation(math::Euler(degrees)); }

  // Local point to world point, through every local transform up the hierarchy.
  Vec3 TransformPoint(Vec3 point) const;
  Vec3 InverseTransformPoint(Vec3 point) const;
  // Directions are rotated only.
  Vec3 TransformDirection(Vec3 direction) const { return Rotation() * direction; }
  Vec3 InverseTransformDirection(Vec3 direction) const;
  Vec3 Forward() const { return TransformDirection({0, 0, 1}); }
  Vec3 Right() const { return TransformDirection({1, 0, 0}); }
  Vec3 Up() const { return TransformDirection({0, 1, 0}); }

  // Turns by Euler angles about the object's own axes (local rotation times the increment).
  void RotateLocal(Vec3 eulerDegrees);

  // What changed since the world's change list was last taken: this transform's local values
  // or parent (so its whole subtree moved), or its object's layer.
  static constexpr std::uint8_t kPoseChanged = 1;
  static constexpr std::uint8_t kLayerChanged = 2;
  // Cheap when already noted: a setter in a hot loop costs one test after the first call.
  void NoteChange(std::uint8_t what) {
    if ((_changes & what) != what) QueueChange(what);
  }
  // For the taker of the change list when it has brought its own data up to date itself
  // (physics moving a body that has neither parent nor children): sets the local pose without
  // listing the change.
  void SetLocalPoseUnlisted(Vec3 position, Quat rotation) {
    _localPosition = position;
    _localRotation = rotation;
  }
  // A number the taker of the change list keeps here to find its own data for this transform
  // without a lookup (physics: where the object's colliders are); 0 for none.
  std::uint32_t ChangeTag() const { return _changeTag; }
  void SetChangeTag(std::uint32_t tag) { _changeTag = tag; }

 private:
  friend class World;
  void QueueChange(std::uint8_t what);

  Object* _owner;
  Transform* _parent = nullptr;
  std::vector<Transform*> _children;
  Vec3 _localPosition{0, 0, 0};
  Quat _localRotation{1, 0, 0, 0};
  Vec3 _localScale{1, 1, 1};
  std::uint8_t _changes = 0;  // noted since the change list was last taken
  std::uint32_t _changeTag = 0;
};

}  // namespace tovel
