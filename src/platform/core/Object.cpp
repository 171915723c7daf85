/*
 * Passes a layer change to the transform and leaves activation and persistence to the world; paths
 * come from walking the parent transforms.
 */
#include "platform/core/Object.h"

#include <algorithm>

namespace tovel {

Object::Object(World& world, Id id, std::string name)
    : _world(&world), _id(id), _name(std::move(name)) {}

Object::~Object() = default;

void Object::SetLayer(int layer) {
  layer = std::clamp(layer, 0, 31);
  // Compared after clamping, so asking for 40 on layer 31 notes no change.
  if (layer == _layer) return;
  _layer = layer;
  _transform.NoteChange(Transform::kLayerChanged);
}
std::string Object::Path() const {
  std::string path = _name;
  for (const Transform* t = _transform.GetParent(); t; t = t->GetParent()) {
    path.insert(0, t->GetObject().GetName() + "/");
  }
  return path;
}

const std::string& Object::SourceFile() const {
  // Static because the method returns a reference, which must outlive the call.
  static const std::string none;
  return _sourceFile ? *_sourceFile : none;
}

void Object::SetActive(bool active) { _world->SetActive(*this, active); }
void Object::MarkPersistent() { _world->MarkPersistent(*this); }

}  // namespace tovel
