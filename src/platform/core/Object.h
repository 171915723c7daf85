#pragma once
// A scene object: name, own active flag, layer, transform and an ordered list of components.
// Objects are created, destroyed and activated through their World, which owns them; game code
// keeps Ref<Object> across frames, never a pointer.

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Transform.h"

namespace tovel {

class World;
class Component;

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object();

  Id GetId() const { return _id; }
  World& GetWorld() const { return *_world; }
  const std::string& GetName() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }
  // The names from the root down to this object, joined by '/': "TovelRoot/Blocks/Crate".
  std::string Path() const;
  // The scene (or prefab) file this object was built from, as messages name it
  // ("content/scenes/Level0101.json"); copies keep their original's. Empty for objects made in
  // code.
  const std::string& SourceFile() const;
  void SetSourceFile(std::shared_ptr<const std::string> file) { _sourceFile = std::move(file); }
  // Layers are 0-31; a value outside is clamped into that range.
  int GetLayer() const { return _layer; }
  void SetLayer(int layer);

  Transform& GetTransform() { return _transform; }
  const Transform& GetTransform() const { return _transform; }

  bool ActiveSelf() const { return _activeSelf; }
  // Own flag set and every ancestor's own flag set.
  bool ActiveInHierarchy() const { return _activeInHierarchy; }
  // Runs creation, enable and disable hooks of the objects whose state changes, at once.
  void SetActive(bool active);
  bool IsDestroyed() const { return _destroyed; }
  // Survives scene changes. Marks the root of this object's hierarchy.
  void MarkPersistent();
  bool IsPersistent() const;

  // Components, in their order on the object.
  std::size_t ComponentCount() const { return _components.size(); }
  Component& GetComponentAt(std::size_t index) const { return *_components[index]; }

  // The first component of type T or a type derived from it; null when there is none.
  template <class T>
  T* GetComponent() const;
  // Walks upwards from this object itself, active or not.
  template <class T>
  T* GetComponentInParent() const;
  // This object and its descendants that are active in hierarchy, in hierarchy order (this
  // object first), every matching component of each in component order.
  template <class T>
  std::vector<T*> GetComponentsInChildren() const;
  template <class T>
  std::vector<T*> GetComponents() const;

  // Creates a component of type T (constructed with `args`), appended after the others.
  template <class T, class... A>
  T& AddComponent(A&&... args);

 private:
  friend class World;
  Object(World& world, Id id, std::string name);

  World* _world;
  Id _id;
  std::string _name;
  int _layer = 0;
  bool _activeSelf = true;
  bool _activeInHierarchy = true;
  bool _destroyed = false;
  bool _pendingCreation = false;  // created by a scene activation, hooks not yet run
  Transform _transform{*this};
  std::vector<std::unique_ptr<Component>> _components;
  std::shared_ptr<const std::string> _sourceFile;  // shared by every object of one file
};

}  // namespace tovel

#include "platform/core/Component.h"
#include "platform/core/World.h"

namespace tovel {

template <class T>
T* Object::GetComponent() const {
  for (const auto& c : _components) {
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> Object::GetComponents() const {
  std::vector<T*> out;
  for (const auto& c : _components) {
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  return out;
}

template <class T>
T* Object::GetComponentInParent() const {
  for (const Transform* t = &_transform; t; t = t->GetParent()) {
    if (T* found = t->GetObject().GetComponent<T>()) return found;
  }
  return nullptr;
}

template <class T>
std::vector<T*> Object::GetComponentsInChildren() const {
  std::vector<T*> out;
  _world->VisitActiveSubtree(*this, [&out](const Object& o) {
    for (const auto& c : o._components) {
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
  });
  return out;
}

template <class T, class... A>
T& Object::AddComponent(A&&... args) {
  static_assert(std::is_base_of_v<Component, T>);
  auto owned = std::make_unique<T>(std::forward<A>(args)...);
  T& ref = *owned;
  _world->AttachComponent(*this, std::move(owned));
  return ref;
}

template <class T>
T* Component::GetComponent() const {
  return _object->GetComponent<T>();
}

template <class T>
T* Component::GetComponentInParent() const {
  return _object->GetComponentInParent<T>();
}

template <class T>
std::vector<T*> Component::GetComponentsInChildren() const {
  return _object->GetComponentsInChildren<T>();
}

}  // namespace tovel
