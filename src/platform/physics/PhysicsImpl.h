#pragma once
// Inside the physics: flat arrays of cached world boxes in hierarchy order, a grid over every
// box (resting or on a body), and the trigger pairs kept from step to step. Only the physics' own
// sources include this.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/physics/BoxMath.h"
#include "platform/physics/LayerTable.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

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
  kLinear = 4,   // scanned in the linear list, not found through the grid
  kAligned = 8,  // axes exactly the world's: only three axes can separate it from another such
};

// What a box's axes and extents were computed from, so a pure move skips recomputing them.
struct SlotShape {
  Quat rotation{std::numeric_limits<float>::quiet_NaN(), 0, 0, 0};  // never equal at first
  Vec3 lossy{0, 0, 0};
  Vec3 size{0, 0, 0};
  Vec3 extent{0, 0, 0};  // half size of the bounds
};

enum : std::uint8_t {
  kLive = 1,        // enabled and active in hierarchy
  kStalePose = 2,   // world box to recompute
  kStaleLayer = 4,  // layer bit to recompute
  kListed = 8,      // in the stale list
  kDead = 16,       // destroyed; dropped at the next renumbering
  kTouched = 32,    // bounds, box, layer or liveness changed since the last trigger update
};

struct CellRange {
  int x0 = 0, z0 = 0, x1 = -1, z1 = -1;
  bool operator==(const CellRange&) const = default;
};

// Columns over the XZ plane (levels are wide and low), cells in compressed rows: the slots of
// cell k are items[start[k] .. start[k+1]), in slot order.
// floor and ceil of a cell coordinate as an int, clamped to +-1e9 (NaN to the low end). Worked
// on the int, without the library's rounding calls: every query asks for four.
inline int FloorIndex(float f) {
  if (!(f >= -1e9f)) return -1000000000;
  if (!(f <= 1e9f)) return 1000000000;
  const int i = static_cast<int>(f);
  return f < static_cast<float>(i) ? i - 1 : i;
}
inline int CeilIndex(float f) {
  if (!(f >= -1e9f)) return -1000000000;
  if (!(f <= 1e9f)) return 1000000000;
  const int i = static_cast<int>(f);
  return f > static_cast<float>(i) ? i + 1 : i;
}

struct Grid {
  bool enabled = false;
  float originX = 0, originZ = 0, cell = 1, inv = 1;
  float minY = 0, maxY = 0;  // the heights the gridded boxes span (grown as they move in place)
  int nx = 0, nz = 0;
  std::vector<std::uint32_t> start;
  std::vector<std::uint32_t> items;
  std::vector<std::uint32_t> fill;  // scratch for building

  // The cells a box is filed in, and the cells a box query or a trigger looks in: those its
  // bounds cover, a border it only touches from below not counted (so a unit box on the level's
  // grid fills one cell, not four). Two boxes that interpenetrate share an interior point, and
  // with it a cell; a ray that only grazes a face on a border is seen to by the ray's walk.
  CellRange RangeOf(const Vec3& min, const Vec3& max) const {
    const int x0 = FloorIndex((min.x - originX) * inv);
    const int z0 = FloorIndex((min.z - originZ) * inv);
    const int x1 = CeilIndex((max.x - originX) * inv) - 1;
    const int z1 = CeilIndex((max.z - originZ) * inv) - 1;
    return {x0, z0, std::max(x0, x1), std::max(z0, z1)};
  }
};

// One trigger pair, known by the colliders' identities; the pointers are for delivery and are
// never used once the collider is destroyed (its pairs are removed then).
struct PairRec {
  BoxCollider* trigger;
  BoxCollider* other;
  Id triggerId;
  Id otherId;
  std::uint32_t triggerSlot, otherSlot;  // as of the last renumbering
  std::uint8_t status;
};
enum : std::uint8_t {
  kLivePair,  // exists; nothing more to tell this step
  kStayDue,   // continues; its stay is still to be told
  kExitDue,   // has ended; its exit is still to be told
  kEnterDue,  // is new; its enter is still to be told
  kGonePair,  // over, and told so; dropped after the callbacks
};
enum class Event { Enter, Stay, Exit };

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
  void RefreshObject(const Transform& t, std::uint8_t what);
  void Renumber();
  void Attach();
  void RefreshStale();
  void RefreshPose(std::uint32_t s);
  void RefreshLayer(std::uint32_t s);
  bool Slide(std::uint32_t s, const Vec3& position, const Quat& rotation);
  bool Carry(std::uint32_t s, const Vec3& position);
  void Shifted(std::uint32_t s);
  void KeepCells(std::uint32_t s);
  void MakeLinear(std::uint32_t s);
  void Touch(std::uint32_t s) {
    if (state[s] & physics_detail::kTouched) return;
    state[s] |= physics_detail::kTouched;
    touched.push_back(s);
  }
  void Rebuild();
  void BuildGrid(const std::vector<std::uint32_t>& filed);

  template <class Visit>
  void VisitBox(const boxmath::Aabb& box, Visit&& visit);
  template <class Hit>
  void VisitOverlaps(const BoxQuery& query, Hit&& hit);
  void ApplyCommands(bool eager);
  static void Apply(Rigidbody& body);
  bool SlotOverlaps(std::uint32_t s, const boxmath::Box& q, bool qAligned) const {
    return (qAligned && (bounds[s].flags & physics_detail::kAligned))
               ? boxmath::OverlapAligned(boxes[s], q)
               : boxmath::Overlap(boxes[s], q);
  }
  bool QueryOverlaps(std::uint32_t s, const boxmath::Box& q,
                     const boxmath::AlignedTester& tester) const {
    return (bounds[s].flags & physics_detail::kAligned)
               ? tester.Overlaps(boxes[s].center, boxes[s].half)
               : boxmath::Overlap(boxes[s], q);
  }
  void UpdateTriggers();
  void FindAllPairs();
  void FindTouchedPairs();
  void FindPairsOf(std::uint32_t t);
  void FindPairsNear(std::uint32_t d);
  bool Pairs(std::uint32_t t, std::uint32_t o) const;
  template <physics_detail::Event event>
  void DeliverAs(const physics_detail::PairRec& pair);
  template <physics_detail::Event event>
  void SendTo(Object& object, BoxCollider& other);
  template <physics_detail::Event event>
  void Tell(BoxCollider& whose, BoxCollider& other);
  void NoteListeners();
  void ExitAtOnce(BoxCollider& gone);
  void DropGonePairs();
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
  // Each object's transform tag is 1 + its first slot; the others follow through here.
  std::vector<std::uint32_t> nextOnObject;  // the next slot on the same object, or kNone
  std::vector<physics_detail::CellRange> cellRange;
  std::vector<physics_detail::SlotShape> shapes;
  // Per slot, the components of its object that may listen to triggers (all but colliders and
  // bodies), in component order: listenerPool[listenerStart[s] .. listenerStart[s + 1]).
  std::vector<std::uint32_t> listenerStart;
  std::vector<Component*> listenerPool;
  std::uint64_t listenersVersion = ~0ull;  // the order version they were listed at
  bool delivering = false;
  std::uint64_t seenOrder = ~0ull;
  bool orderDirty = false;      // slots added or removed since the last renumbering
  bool bodiesDirty = false;     // which body each collider belongs to may have changed
  bool structureDirty = false;  // the grid and lists must be rebuilt
  std::vector<std::uint32_t> stale;
  std::vector<World::TransformChange> changes;
  std::vector<const Transform*> walk;

  // Acceleration: the grid over every box, and the linear list of the rest (boxes moved out of
  // their cells since the grid was built, huge boxes; or every box while there are too few for
  // a grid to pay).
  physics_detail::Grid grid;
  std::vector<std::uint32_t> linear;
  std::size_t movedOutOfGrid = 0;
  std::size_t gridded = 0;
  std::vector<std::uint32_t> triggers;  // trigger slots, live or not

  // Bodies.
  std::vector<Rigidbody*> bodies;
  physics_detail::IdMap bodyObjects;  // object identity -> 1 when it carries a body
  std::vector<Rigidbody*> commanded;

  // Trigger pairs as of the last step, and the step's events while they are delivered.
  std::vector<physics_detail::PairRec> pairs;
  std::vector<physics_detail::PairKey> found;
  bool pairSlotsStale = false;  // slots were renumbered since the pairs' slots were noted
  // Slots whose pairs may have changed since the last trigger update (marked kTouched); when
  // the slots were renumbered, bodies attached or the layer table changed, every pair is
  // looked for again instead.
  std::vector<std::uint32_t> touched;
  bool allPairsStale = true;
  std::vector<physics_detail::PairRec> next;
  bool stepping = false;

  // Scratch: query hits, and slot lists while renumbering or rebuilding.
  std::vector<std::uint32_t> hits;
  std::vector<std::uint32_t> scratch;
};

// Shared by the step and Rigidbody::ApplyCommands; a root's world pose is its local one, so
// it is set without a walk up the hierarchy.
inline void Physics::Impl::Apply(Rigidbody& b) {
  Transform& t = b.GetObject().GetTransform();
  const bool root = t.GetParent() == nullptr;
  if (b._targetRotation) {
    if (root) {
      t.SetLocalRotation(*b._targetRotation);
    } else {
      t.SetRotation(*b._targetRotation);
    }
    b._targetRotation.reset();
  }
  if (b._targetPosition) {
    if (root) {
      t.SetLocalPosition(*b._targetPosition);
    } else {
      t.SetPosition(*b._targetPosition);
    }
    b._targetPosition.reset();
  }
}

}  // namespace tovel
