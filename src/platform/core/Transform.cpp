/*
 * Derives world values by recursion through the parents, and turns world values back into the
 * parent's space before storing them. The pose setters then note the change, which puts the
 * transform on the world's change list once until that list is taken. Reparenting is left to the
 * world, which also has to update the roots, the order and the active state.
 */
#include "platform/core/Transform.h"

#include "platform/core/Object.h"

namespace tovel {

bool Transform::SetParent(Transform* parent, bool keepWorldPose) {
  return _owner->GetWorld().SetParent(*this, parent, keepWorldPose);
}

Transform* Transform::FindChild(std::string_view name) const {
  for (Transform* child : _children) {
    if (child->GetObject().GetName() == name) return child;
  }
  return nullptr;
}

// "Body/Part1" is cut into "Body", then "Part1", each looked up among direct children. An empty
// path gives this transform, and a trailing slash changes nothing.
Transform* Transform::FindPath(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    at = at->FindChild(part);
    if (!at) return nullptr;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return const_cast<Transform*>(at);
}

std::size_t Transform::GetSiblingIndex() const {
  if (!_parent) return 0;
  for (std::size_t i = 0; i < _parent->_children.size(); ++i) {
    if (_parent->_children[i] == this) return i;
  }
  return 0;
}

Transform& Transform::GetRoot() {
  Transform* t = this;
  while (t->_parent) t = t->_parent;
  return *t;
}

void Transform::QueueChange(std::uint8_t what) {
  // Bits already set mean the transform is on the list, so a layer change after a pose change does
  // not list it twice.
  const bool listed = _changes != 0;
  _changes |= what;
  if (!listed) _owner->GetWorld().ListTransformChange(*this);
}

void Transform::SetLocalRotation(Quat rotation) {
  _localRotation = glm::normalize(rotation);
  NoteChange(kPoseChanged);
}

Vec3 Transform::Position() const {
  return _parent ? _parent->TransformPoint(_localPosition) : _localPosition;
}

Quat Transform::Rotation() const {
  return _parent ? _parent->Rotation() * _localRotation : _localRotation;
}

// Multiplied axis by axis, without regard to rotations in between: 2 above 3 on x gives 6.
Vec3 Transform::LossyScale() const {
  return _parent ? _parent->LossyScale() * _localScale : _localScale;
}

void Transform::SetPosition(Vec3 position) {
  _localPosition = _parent ? _parent->InverseTransformPoint(position) : position;
  NoteChange(kPoseChanged);
}

void Transform::SetRotation(Quat rotation) {
  rotation = glm::normalize(rotation);
  // Rotation() is parent times local, so the local part is the parent's inverse times the wanted
  // rotation.
  _localRotation =
      _parent ? glm::normalize(glm::inverse(_parent->Rotation()) * rotation) : rotation;
  NoteChange(kPoseChanged);
}

Vec3 Transform::TransformPoint(Vec3 point) const {
  Vec3 local = math::TransformPoint(_localPosition, _localRotation, _localScale, point);
  return _parent ? _parent->TransformPoint(local) : local;
}

Vec3 Transform::InverseTransformPoint(Vec3 point) const {
  // The ancestors are undone first, from the root down, the reverse of TransformPoint.
  Vec3 inParent = _parent ? _parent->InverseTransformPoint(point) : point;
  return math::InverseTransformPoint(_localPosition, _localRotation, _localScale, inParent);
}

Vec3 Transform::InverseTransformDirection(Vec3 direction) const {
  return glm::inverse(Rotation()) * direction;
}

void Transform::RotateLocal(Vec3 eulerDegrees) {
  SetLocalRotation(_localRotation * math::Euler(eulerDegrees));
}

}  // namespace tovel
