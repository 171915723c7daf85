#pragma once
// The scene graph: owns every object and component, keeps the hierarchy order, answers the
// queries, runs the lifecycle hooks and the routines.
//
// Lifecycle, as the frame and the game rely on it:
// - Creating (CreateObject, AddComponent, Instantiate) outside a scene batch runs the creation
//   hooks (Awake) of the new components at once, then their enable hooks (OnEnable); Start runs
//   at the next Start walk. Inside a scene batch the hooks wait for RunPendingCreation.
// - Creation hooks run for every component of an object that is active in hierarchy, enabled
//   or not; an object created inactive gets them when first activated. When several objects
//   come to life together, all their creation hooks run (hierarchy order) before any of their
//   enable hooks.
// - Update, FixedUpdate and LateUpdate reach components that are enabled, on objects active in
//   hierarchy, and started.
// - Destroying takes effect at once: the subtree stops receiving hooks, its disable hooks and
//   destroy hooks run (children first, components in order), then every handle to it reads
//   none. Memory is reclaimed by ReleaseGarbage at the end of the frame.
// - Every walk goes over a snapshot taken when it starts and skips what was destroyed,
//   disabled or deactivated meanwhile.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Routine.h"

namespace tovel {

class Object;
class Component;
class Transform;
class Registry;

// Told about components that stop counting, so systems holding per-component state (physics
// contacts) can react. Called before the component's own disable or destroy hooks.
class WorldListener {
 public:
  virtual ~WorldListener() = default;
  virtual void OnComponentDeactivated(Component& /*component*/) {}
  virtual void OnComponentDestroying(Component& /*component*/) {}
};

class World {
 public:
  // `registry` is used to copy components when instancing templates; it may be null when
  // nothing is instanced. A world made current is the one handles resolve against; a scratch
  // world (for validating a scene before it is built for real) is not made current.
  explicit World(const Registry* registry = nullptr, bool makeCurrent = true);
  ~World();  // frees everything without running hooks; call DestroyAll first for hooks
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world that handles resolve against; the most recently created live world.
  static World* Current();

  const Registry* GetRegistry() const { return _registry; }
  RoutineScheduler& Routines() { return _routines; }

  // Creation. `parent` null makes a root, appended after the other scene roots.
  Object& CreateObject(std::string name, Object* parent = nullptr);
  Component& AttachComponent(Object& object, std::unique_ptr<Component> component);
  // Copies `original` and its subtree with every component and registered field; references
  // into the subtree point at the copies. The copy is placed under `parent` (null: a root).
  // Returns null and logs when a component's type is not registered.
  Object* Instantiate(const Object& original, Object* parent = nullptr);

  // Scene batches: objects created between Begin and End wait for RunPendingCreation (the
  // frame's creation step) for their hooks, as a scene activation's objects do.
  void BeginSceneBatch();
  void EndSceneBatch();
  void RunPendingCreation();
  // Removes a subtree created in a scene batch whose hooks have not run, without any hooks
  // (a scene that failed half-way through building).
  void DiscardUnborn(Object& root);

  void Destroy(Object& object);
  void Destroy(Component& component);
  // Destroys every root that is not marked to survive scene changes.
  void DestroyNonPersistent();
  void DestroyAll();
  void ReleaseGarbage();

  void SetActive(Object& object, bool active);
  void SetEnabled(Component& component, bool enabled);
  bool SetParent(Transform& child, Transform* parent, bool keepWorldPose);
  void MarkPersistent(Object& object);

  // Lookups by identity; null when gone.
  Object* FindObject(Id id) const;
  Component* FindComponent(Id id) const;
  // The first object in hierarchy order with this name that is active in hierarchy.
  Object* Find(std::string_view name);
  // Every live object in hierarchy order (roots in creation order, persistent roots last).
  const std::vector<Object*>& HierarchyOrder();
  // Advances whenever the hierarchy order may have changed (objects or components created or
  // destroyed, reparenting), so a system can keep its own ranks and refresh them lazily.
  std::uint64_t OrderVersion() const { return _orderVersion; }
  std::vector<Object*> Roots() const;
  void VisitActiveSubtree(const Object& root,
                          const std::function<void(const Object&)>& visit) const;
  std::size_t ObjectCount() const { return _objects.size(); }

  // Walks of the frame.
  void RunStart();
  void RunFixedUpdate();
  void RunUpdate();
  void RunLateUpdate();
  void SendApplicationPause(bool paused);

  void AddListener(WorldListener* listener);
  void RemoveListener(WorldListener* listener);

  // Transforms changed since the last take (see Transform::kPoseChanged), each listed once with
  // what changed; a pose change stands for the transform's whole subtree. `out` is cleared
  // first and its capacity reused. One consumer (physics) takes them; destroyed objects' entries
  // are dropped when their memory is released.
  struct TransformChange {
    Transform* transform;
    std::uint8_t what;
  };
  void TakeTransformChanges(std::vector<TransformChange>& out);
  bool HasTransformChanges() const { return !_changedTransforms.empty(); }

 private:
  friend class Object;
  friend class Transform;
  void ListTransformChange(Transform& transform) { _changedTransforms.push_back(&transform); }
  void Walk(void (Component::*hook)());
  std::vector<Component*> ComponentSnapshot();
  void InvalidateOrder() {
    _orderValid = false;
    ++_orderVersion;
  }
  void AppendSubtree(Object& object, std::vector<Object*>& out) const;
  void UpdateActiveInHierarchy(Object& object, bool parentActive, std::vector<Object*>& changed);
  void ComeAlive(const std::vector<Object*>& objects);
  void GoInactive(const std::vector<Object*>& objects);
  void Enable(Component& component);
  void Disable(Component& component);
  bool ShouldBeLive(const Component& component) const;
  void DetachFromParent(Object& object);
  void Discard(Object& root);  // unlinks a subtree and frees it later, without hooks
  void RemoveRoot(Object& object);
  Object* CopySubtree(const Object& original, Object* parent, std::unordered_map<Id, Id>& remap,
                      std::vector<Object*>& created);

  const Registry* _registry;
  RoutineScheduler _routines;
  std::unordered_map<Id, std::unique_ptr<Object>> _objects;
  std::unordered_map<Id, Component*> _components;
  std::vector<Object*> _roots;
  std::vector<Object*> _persistentRoots;
  std::vector<Object*> _order;
  bool _orderValid = false;
  std::uint64_t _orderVersion = 0;
  std::vector<Transform*> _changedTransforms;
  std::vector<Component*> _componentOrder;  // rebuilt with _order
  int _batchDepth = 0;
  std::vector<Object*> _pending;  // created in a scene batch, hooks waiting
  std::vector<std::unique_ptr<Object>> _garbageObjects;
  std::vector<std::unique_ptr<Component>> _garbageComponents;
  std::vector<WorldListener*> _listeners;
  bool _current;
  World* _previousCurrent;
};

}  // namespace tovel
