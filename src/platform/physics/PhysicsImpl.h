#pragma once
// Inside the physics: flat arrays of cached world boxes in hierarchy order, a grid over the
// resting boxes, and the trigger pairs. Only the physics' own sources include this.

#include <cstdint>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/World.h"
#include "platform/physics/BoxMath.h"
#include "platform/physics/LayerTable.h"
#include "platform/physics/Physics.h"

namespace tovel {

class BoxCollider;
class Object;
class Rigidbody;
class Runtime;

namespace physics_detail {

constexpr std::uint32_t kNone = 0xffffffffu;

// Open addressing from identities to slot numbers. Never shrinks or removes: it is rebuilt
// whenever the slots are renumbered.
class IdMap {
 public:
  void Reset(std::size_t expected);
  void Insert(Id key, std::uint32_t value);  // replaces the value of a known key
  std::uint32_t Find(Id key) const {
    if (_count == 0) return kNone;
    std::size_t mask = _keys.size() - 1;
    for (std::size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
      if (_keys[i] == key) return _values[i];
      if (_keys[i] == 0) return kNone;
    }
  }
  bool Empty() const { return _count == 0; }

 private:
  static std::size_t Hash(Id key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32);
  }
  std::vector<Id> _keys;  // 0: empty
  std::vector<std::uint32_t> _values;
  std::size_t _count = 0;
};

// What the hot loops read first: the bounding box and the layer, 32 bytes.
struct SlotBounds {
  Vec3 min;
  std::uint32_t layerBit;  // 1 << layer while the collider counts, 0 otherwise
  Vec3 max;
  std::uint32_t flags;
};
enum : std::uint32_t {
  kTrigger = 1,
  kHasBody = 2,
  kLinear = 4,  // scanned in the linear list, not found through the grid
};

enum : std::uint8_t {
  kLive = 1,        // enabled and active in hierarchy
  kStalePose = 2,   // world box to recompute
  kStaleLayer = 4,  // layer bit to recompute
  kListed = 8,      // in the stale list
  kDead = 16,       // destroyed; dropped at the next renumbering
};

struct CellRange {
  int x0 = 0, z0 = 0, x1 = -1, z1 = -1;
  bool operator==(const CellRange&) const = default;
};

// Columns over the XZ plane (levels are wide and low), cells in compressed rows: the slots of
// cell k are items[start[k] .. start[k+1]), in slot order.
struct Grid {
  bool enabled = false;
  float originX = 0, originZ = 0, cell = 1, inv = 1;
  int nx = 0, nz = 0;
  std::vector<std::uint32_t> start;
  std::vector<std::uint32_t> items;

  int CellX(float x) const { return static_cast<int>(std::floor((x - originX) * inv)); }
  int CellZ(float z) const { return static_cast<int>(std::floor((z - originZ) * inv)); }
  CellRange RangeOf(const Vec3& min, const Vec3& max) const {
    return {CellX(min.x), CellZ(min.z), CellX(max.x), CellZ(max.z)};
  }
};

// One trigger pair, known by the colliders' identities; the pointers are for delivery and are
// never used once the collider is destroyed (its pairs are removed then).
struct PairRec {
  BoxCollider* trigger;
  BoxCollider* other;
  Id triggerId;
  Id otherId;
};
struct PairKey {
  std::uint32_t trigger, other;
  bool operator<(const PairKey& o) const {
    return trigger != o.trigger ? trigger < o.trigger : other < o.other;
  }
  bool operator==(const PairKey&) const = default;
};

}  // namespace physics_detail

struct Physics::Impl : WorldListener {
  Impl(Physics& owner, Runtime& runtime);
  ~Impl() override;

  // Components.
  void Register(BoxCollider& c, bool live);
  void Unregister(BoxCollider& c);
  void SetLive(BoxCollider& c, bool live);
  void MarkStale(std::uint32_t slot, std::uint8_t what);
  void RegisterBody(Rigidbody& body);
  void UnregisterBody(Rigidbody& body);
  void QueueBody(Rigidbody& body) { commanded.push_back(&body); }

  // WorldListener.
  void OnComponentDestroying(Component& component) override;

  // Queries and the step.
  bool Raycast(const RayQuery& query, RayHit& hit);
  void OverlapBox(const BoxQuery& query, std::vector<BoxCollider*>& out);
  bool CheckBox(const BoxQuery& query);
  void Step();

  // Brings the cached boxes up to date with the world; cheap when nothing changed.
  void Sync() {
    if (world.OrderVersion() != seenOrder || orderDirty || world.HasTransformChanges() ||
        !stale.empty() || bodiesDirty || structureDirty) {
      SlowSync();
    }
  }
  void SlowSync();
  void DrainChanges();
  void MarkObject(const Object& object, std::uint8_t what);
  void Renumber();
  void Attach();
  void RefreshStale();
  void RefreshPose(std::uint32_t s);
  void RefreshLayer(std::uint32_t s);
  void MakeLinear(std::uint32_t s);
  void Rebuild();
  void BuildGrid(const std::vector<std::uint32_t>& statics);

  template <class Visit>
  void VisitBox(const boxmath::Aabb& box, Visit&& visit);
  void ApplyCommands();
  void UpdateTriggers();
  void FindPairsOf(std::uint32_t t);
  void Deliver(const physics_detail::PairRec& pair, void (Component::*hook)(BoxCollider&));
  void SendTo(Object& object, void (Component::*hook)(BoxCollider&), BoxCollider& other);
  void ExitAtOnce(BoxCollider& gone);
  physics_detail::PairKey KeyOf(const physics_detail::PairRec& p) const;

  Physics& owner;
  Runtime& runtime;
  World& world;
  LayerTable table;

  // Slots, in hierarchy order after each renumbering (new ones are appended until then).
  std::vector<physics_detail::SlotBounds> bounds;
  std::vector<boxmath::Box> boxes;
  std::vector<BoxCollider*> colliders;
  std::vector<Object*> objects;
  std::vector<Id> bodyOf;  // the body the collider belongs to, 0 for none
  std::vector<std::uint8_t> state;
  std::vector<std::uint8_t> layerOf;
  std::vector<std::uint32_t> nextOnObject;  // the next slot on the same object, or kNone
  std::vector<physics_detail::CellRange> cellRange;
  physics_detail::IdMap objectSlots;  // object identity -> its first slot
  std::uint64_t seenOrder = ~0ull;
  bool orderDirty = false;      // slots added or removed since the last renumbering
  bool bodiesDirty = false;     // which body each collider belongs to may have changed
  bool structureDirty = false;  // the grid and lists must be rebuilt
  std::vector<std::uint32_t> stale;
  std::vector<World::TransformChange> changes;
  std::vector<const Transform*> walk;

  // Acceleration: the grid over resting boxes without a body, and the linear list of the rest
  // (bodies' boxes, boxes moved out of their cells since the grid was built, huge boxes; or
  // every box while there are too few for a grid to pay).
  physics_detail::Grid grid;
  std::vector<std::uint32_t> linear;
  std::size_t movedOutOfGrid = 0;
  std::size_t gridded = 0;
  std::vector<std::uint32_t> triggers;       // trigger slots, live or not
  std::vector<std::uint32_t> bodyColliders;  // slots belonging to a body, live or not

  // Bodies.
  std::vector<Rigidbody*> bodies;
  physics_detail::IdMap bodyObjects;  // object identity -> 1 when it carries a body
  std::vector<Rigidbody*> commanded;

  // Trigger pairs as of the last step, and the step's events while they are delivered.
  std::vector<physics_detail::PairRec> pairs;
  std::vector<physics_detail::PairKey> found;
  std::vector<physics_detail::PairRec> stays, exits, enters;
  std::vector<Component*> receivers;
  bool stepping = false;

  // Query scratch.
  std::vector<std::uint32_t> hits;
};

}  // namespace tovel
