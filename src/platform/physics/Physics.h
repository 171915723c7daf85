#pragma once
// The physics of one runtime: box colliders, queries, kinematic bodies and trigger volumes.
// Created by the program next to the runtime; it plugs its step into the frame (after the
// every-physics-step hooks) and follows the world's changes. Exact and deterministic: results
// are ordered by hierarchy order, never by address. Queries allocate nothing. Main thread only.
// Physics::Current() is the one in the current runtime's services; colliders and bodies made
// before it join when it is made.
//
// Trigger pairs: a trigger collider and another collider whose world boxes overlap, at least one
// of them belonging to a rigid body, never both to the same one, on layers that interact. Each
// step's callbacks come in three groups: stays of continuing pairs, then exits, then enters;
// each group by trigger, then by the other collider, in hierarchy order. The trigger's object
// is told first (with the other collider), then the other's object (with the trigger). Two
// overlapping triggers make one pair: the one earlier in hierarchy order takes the trigger's
// place, and each object hears once about the other.

#include <vector>

#include "platform/physics/LayerTable.h"
#include "platform/physics/PhysicsTypes.h"

namespace tovel {

class Runtime;

class Physics {
 public:
  explicit Physics(Runtime& runtime);
  ~Physics();
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  // The physics of the current runtime; null when the program made none.
  static Physics* Current();

  void SetLayerTable(const LayerTable& table);
  const LayerTable& GetLayerTable() const;

  // The nearest hit; ties go to the collider earlier in hierarchy order. False when none.
  bool Raycast(const RayQuery& query, RayHit& hit);
  // Every collider that overlaps the box, in hierarchy order, written into `out` (cleared
  // first; its capacity is reused, so a caller that keeps the vector allocates nothing).
  void OverlapBox(const BoxQuery& query, std::vector<BoxCollider*>& out);
  // Whether any collider overlaps the box.
  bool CheckBox(const BoxQuery& query);

  // The frame's physics stage: bodies take their commanded poses, then trigger callbacks.
  void Step();

  struct Impl;

 private:
  friend class BoxCollider;
  friend class Rigidbody;
  static Impl* CurrentImpl();  // where colliders and bodies register
  Impl* _impl;
};

}  // namespace tovel
