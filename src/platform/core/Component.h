#pragma once
// The base of every component. The World calls the hooks below in the frame's order; each hook
// is a no-op by default. A component belongs to exactly one object and is created, enabled and
// destroyed through it.

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Routine.h"

namespace tovel {

class BoxCollider;
class Object;
class Transform;

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  Id GetId() const { return _id; }
  Object& GetObject() const { return *_object; }
  Transform& GetTransform() const;

  bool IsEnabled() const { return _enabled; }
  // Enable and disable hooks run at once when the effective state changes.
  void SetEnabled(bool enabled);
  // Enabled, on an object active in hierarchy, not destroyed.
  bool IsActiveAndEnabled() const;
  bool IsDestroyed() const { return _destroyed; }

  // Shorthands for the same queries on this component's object.
  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInParent() const;
  template <class T>
  std::vector<T*> GetComponentsInChildren() const;

  // Routines owned by this component: stopped when it is destroyed or its object deactivated.
  // The first step runs at once. Starting on an inactive object is refused (logged, none id).
  RoutineId StartRoutine(std::unique_ptr<Routine> routine);
  RoutineId StartRoutine(std::function<Wait()> step);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();
  bool IsRoutineRunning(RoutineId id) const;

  // Hooks, called by the World.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  // Trigger volumes (see platform/physics): `other` is the other collider of the pair.
  virtual void OnTriggerEnter(BoxCollider& /*other*/) {}
  virtual void OnTriggerStay(BoxCollider& /*other*/) {}
  virtual void OnTriggerExit(BoxCollider& /*other*/) {}

 private:
  friend class World;

  Id _id = 0;
  Object* _object = nullptr;
  bool _enabled = true;
  bool _awoken = false;   // Awake has run
  bool _live = false;     // OnEnable has run and OnDisable not since
  bool _started = false;  // Start has run
  bool _destroyed = false;
};

}  // namespace tovel
