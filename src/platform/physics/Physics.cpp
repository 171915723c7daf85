#include "platform/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsImpl.h"
#include "platform/physics/Rigidbody.h"

namespace tovel {

using namespace physics_detail;
using boxmath::Aabb;
using boxmath::Box;

namespace {

// Below this many boxes a plain scan beats finding cells.
constexpr std::size_t kGridMinimum = 16;
// A box over more cells than this is scanned in the linear list rather than listed in each.
constexpr int kBigCells = 16;

// Small arrays, nearly always sorted already: insertion sort does no work then. An empty vector
// hands over null pointers, and even null + 1 is undefined.
template <class T, class Less>
void InsertionSort(T* first, T* last, Less less) {
  if (last - first < 2) return;
  for (T* i = first + 1; i < last; ++i) {
    T v = *i;
    T* j = i;
    for (; j > first && less(v, *(j - 1)); --j) *j = *(j - 1);
    *j = v;
  }
}

template <class T>
void Permute(std::vector<T>& v, const std::vector<std::uint32_t>& order) {
  std::vector<T> out;
  out.reserve(order.size());
  for (std::uint32_t s : order) out.push_back(v[s]);
  v.swap(out);
}

Aabb AabbOf(const SlotBounds& b) { return {b.min, b.max}; }

}  // namespace

// ---- IdMap -------------------------------------------------------------------------------

void IdMap::Reset(std::size_t expected) {
  std::size_t capacity = 16;
  while (capacity < expected * 2) capacity *= 2;
  _keys.assign(capacity, 0);
  _values.assign(capacity, kNone);
  _count = 0;
}

void IdMap::Insert(Id key, std::uint32_t value) {
  if (_keys.empty() || (_count + 1) * 2 > _keys.size()) {
    std::vector<Id> keys = std::move(_keys);
    std::vector<std::uint32_t> values = std::move(_values);
    Reset(std::max<std::size_t>(_count + 1, keys.size()));
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] != 0) Insert(keys[i], values[i]);
    }
  }
  std::size_t mask = _keys.size() - 1;
  for (std::size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
    if (_keys[i] == key) {
      _values[i] = value;
      return;
    }
    if (_keys[i] == 0) {
      _keys[i] = key;
      _values[i] = value;
      ++_count;
      return;
    }
  }
}

// ---- lifetime ----------------------------------------------------------------------------

Physics::Impl::Impl(Physics& owner_, Runtime& runtime_)
    : owner(owner_), runtime(runtime_), world(runtime_.GetWorld()) {
  runtime.Stages().physicsStep = [this] { Step(); };
  world.AddListener(this);
  runtime.Services().physics = &owner;
  // Whatever exists already joins, so the program may make the physics after a scene.
  for (Object* o : world.HierarchyOrder()) {
    for (std::size_t k = 0; k < o->ComponentCount(); ++k) {
      Component& c = o->GetComponentAt(k);
      if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
        Register(*box, box->IsActiveAndEnabled());
      } else if (auto* body = dynamic_cast<Rigidbody*>(&c)) {
        RegisterBody(*body);
      }
    }
  }
}

Physics::Impl::~Impl() {
  // A runtime shut down before its physics has destroyed every component already (and told
  // us); then there is nothing left to detach, and the runtime must not be touched.
  if (Runtime::Current() != &runtime || runtime.Services().physics != &owner) return;
  runtime.Services().physics = nullptr;
  runtime.Stages().physicsStep = nullptr;
  world.RemoveListener(this);
  for (std::size_t s = 0; s < colliders.size(); ++s) {
    if (state[s] & kDead) continue;
    if (colliders[s]->_physics == this) colliders[s]->_physics = nullptr;
    objects[s]->GetTransform().SetChangeTag(0);
  }
  for (Rigidbody* b : bodies) {
    b->_physics = nullptr;
    b->_queued = false;
  }
}

Physics::Physics(Runtime& runtime) : _impl(new Impl(*this, runtime)) {}
Physics::~Physics() { delete _impl; }

Physics* Physics::Current() {
  Runtime* runtime = Runtime::Current();
  return runtime ? runtime->Services().physics : nullptr;
}

Physics::Impl* Physics::CurrentImpl() {
  Physics* physics = Current();
  return physics ? physics->_impl : nullptr;
}

void Physics::SetLayerTable(const LayerTable& table) {
  _impl->table = table;
  _impl->allPairsStale = true;
}
const LayerTable& Physics::GetLayerTable() const { return _impl->table; }
bool Physics::Raycast(const RayQuery& query, RayHit& hit) { return _impl->Raycast(query, hit); }
void Physics::OverlapBox(const BoxQuery& query, std::vector<BoxCollider*>& out) {
  _impl->OverlapBox(query, out);
}
bool Physics::CheckBox(const BoxQuery& query) { return _impl->CheckBox(query); }
void Physics::Step() { _impl->Step(); }

// ---- components --------------------------------------------------------------------------

void Physics::Impl::Register(BoxCollider& c, bool live) {
  if (c._physics || &c.GetObject().GetWorld() != &world || c.IsDestroyed()) return;
  const std::uint32_t s = static_cast<std::uint32_t>(colliders.size());
  bounds.push_back(SlotBounds{Vec3(0), 0, Vec3(0), 0});
  boxes.emplace_back();
  colliders.push_back(&c);
  objects.push_back(&c.GetObject());
  bodyOf.push_back(0);
  state.push_back(live ? kLive : 0);
  layerOf.push_back(0);
  cellRange.emplace_back();
  shapes.emplace_back();
  // The object's transform keeps where its first collider is; the rest chain on from there.
  Transform& t = c.GetObject().GetTransform();
  nextOnObject.push_back(t.ChangeTag() ? t.ChangeTag() - 1 : kNone);
  t.SetChangeTag(s + 1);
  c._physics = this;
  c._slot = s;
  MarkStale(s, kStalePose | kStaleLayer);
  orderDirty = true;
  bodiesDirty = true;
  structureDirty = true;
}

void Physics::Impl::Unregister(BoxCollider& c) {
  if (c._physics != this) return;
  const std::uint32_t s = c._slot;
  c._physics = nullptr;
  if (s >= colliders.size() || colliders[s] != &c) return;
  state[s] = kDead;
  bounds[s].layerBit = 0;
  orderDirty = true;
  // The object keeps its tag only while a collider of it is left.
  Transform& t = objects[s]->GetTransform();
  bool left = false;
  for (std::uint32_t k = t.ChangeTag() ? t.ChangeTag() - 1 : kNone; k != kNone && !left;
       k = nextOnObject[k]) {
    left = !(state[k] & kDead);
  }
  if (!left) t.SetChangeTag(0);
}

void Physics::Impl::SetLive(BoxCollider& c, bool live) {
  const std::uint32_t s = c._slot;
  if (c._physics != this || s >= colliders.size() || colliders[s] != &c) return;
  if (live) {
    state[s] |= kLive;
    MarkStale(s, kStalePose | kStaleLayer);
  } else {
    state[s] &= static_cast<std::uint8_t>(~kLive);
    bounds[s].layerBit = 0;
    Touch(s);
  }
}

void Physics::Impl::MarkStale(std::uint32_t s, std::uint8_t what) {
  std::uint8_t& st = state[s];
  if (st & kDead) return;
  st |= what;
  if (!(st & kListed)) {
    st |= kListed;
    stale.push_back(s);
  }
}

void Physics::Impl::RegisterBody(Rigidbody& body) {
  if (body._physics || &body.GetObject().GetWorld() != &world || body.IsDestroyed()) return;
  body._physics = this;
  bodies.push_back(&body);
  bodyObjects.Insert(body.GetObject().GetId(), 1);
  bodiesDirty = true;
  if ((body._targetPosition || body._targetRotation) && !body._queued) {
    body._queued = true;
    QueueBody(body);
  }
}

void Physics::Impl::UnregisterBody(Rigidbody& body) {
  if (body._physics != this) return;
  body._physics = nullptr;
  body._queued = false;
  bodies.erase(std::find(bodies.begin(), bodies.end(), &body));
  commanded.erase(std::remove(commanded.begin(), commanded.end(), &body), commanded.end());
  bodyObjects.Reset(bodies.size());
  for (Rigidbody* b : bodies) bodyObjects.Insert(b->GetObject().GetId(), 1);
  bodiesDirty = true;
}

void Physics::Impl::OnComponentDestroying(Component& component) {
  if (auto* box = dynamic_cast<BoxCollider*>(&component)) {
    if (box->_physics != this) return;
    // Out of the queries first, so the exit callbacks no longer find it.
    Unregister(*box);
    ExitAtOnce(*box);
  } else if (auto* body = dynamic_cast<Rigidbody*>(&component)) {
    UnregisterBody(*body);
  }
}

// ---- keeping the cache -------------------------------------------------------------------

void Physics::Impl::SlowSync() {
  DrainChanges();
  if (world.OrderVersion() != seenOrder || orderDirty) {
    Renumber();
    NoteListeners();
  }
  if (bodiesDirty) Attach();
  if (!stale.empty()) RefreshStale();
  if (structureDirty) Rebuild();
}

void Physics::Impl::DrainChanges() {
  if (!world.HasTransformChanges()) return;
  world.TakeTransformChanges(changes);
  if (colliders.empty()) return;
  // Refreshed here and now: a moved box is recomputed once, with no list in between.
  for (const World::TransformChange& change : changes) {
    const Transform* root = change.transform;
    if (root->GetObject().IsDestroyed()) continue;
    const bool pose = change.what & Transform::kPoseChanged;
    const bool layer = change.what & Transform::kLayerChanged;
    RefreshObject(*root, (pose ? kStalePose : 0) | (layer ? kStaleLayer : 0));
    if (!pose || root->ChildCount() == 0) continue;
    walk.clear();
    for (std::size_t k = 0; k < root->ChildCount(); ++k) walk.push_back(&root->GetChild(k));
    while (!walk.empty()) {
      const Transform* t = walk.back();
      walk.pop_back();
      RefreshObject(*t, kStalePose);
      for (std::size_t k = 0; k < t->ChildCount(); ++k) walk.push_back(&t->GetChild(k));
    }
  }
}

void Physics::Impl::RefreshObject(const Transform& t, std::uint8_t what) {
  const std::uint32_t tag = t.ChangeTag();
  if (tag == 0) return;
  for (std::uint32_t s = tag - 1; s != kNone; s = nextOnObject[s]) {
    if (state[s] & kDead) continue;
    if (what & kStalePose) RefreshPose(s);
    if (what & kStaleLayer) RefreshLayer(s);
  }
}

void Physics::Impl::Renumber() {
  seenOrder = world.OrderVersion();
  orderDirty = false;
  bodiesDirty = true;  // a reparenting may have moved colliders under or out of a body
  std::vector<std::uint32_t>& order = scratch;
  order.clear();
  for (Object* o : world.HierarchyOrder()) {
    const std::uint32_t tag = o->GetTransform().ChangeTag();
    if (tag == 0) continue;
    const std::uint32_t head = tag - 1;
    const std::size_t first = order.size();
    for (std::uint32_t s = head; s != kNone; s = nextOnObject[s]) {
      if (!(state[s] & kDead)) order.push_back(s);
    }
    if (order.size() - first > 1) {
      // Several colliders on one object go in component order.
      auto indexOf = [o, this](std::uint32_t s) {
        for (std::size_t k = 0; k < o->ComponentCount(); ++k) {
          if (&o->GetComponentAt(k) == colliders[s]) return k;
        }
        return o->ComponentCount();
      };
      std::sort(order.begin() + static_cast<std::ptrdiff_t>(first), order.end(),
                [&](std::uint32_t a, std::uint32_t b) { return indexOf(a) < indexOf(b); });
    }
  }
  bool same = order.size() == colliders.size();
  for (std::size_t k = 0; same && k < order.size(); ++k) same = order[k] == k;
  if (same) return;

  // Slots not reached are gone (destroyed, or their object left without hooks): dropped.
  Permute(bounds, order);
  Permute(boxes, order);
  Permute(colliders, order);
  Permute(objects, order);
  Permute(bodyOf, order);
  Permute(state, order);
  Permute(layerOf, order);
  Permute(cellRange, order);
  Permute(shapes, order);
  pairSlotsStale = true;
  allPairsStale = true;
  const std::size_t n = colliders.size();
  nextOnObject.assign(n, kNone);
  stale.clear();
  // Colliders of one object are next to each other now: each points at the next.
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint32_t s = static_cast<std::uint32_t>(k);
    colliders[k]->_slot = s;
    if (k > 0 && objects[k - 1] == objects[k]) {
      nextOnObject[k - 1] = s;
    } else {
      objects[k]->GetTransform().SetChangeTag(s + 1);
    }
  }
  for (std::uint32_t s = 0; s < n; ++s) {
    if (state[s] & kListed) stale.push_back(s);
  }
  structureDirty = true;
}

void Physics::Impl::Attach() {
  bodiesDirty = false;
  for (std::size_t s = 0; s < colliders.size(); ++s) {
    if (state[s] & kDead) continue;
    Id body = 0;
    if (!bodyObjects.Empty()) {
      for (const Transform* t = &objects[s]->GetTransform(); t && !body; t = t->GetParent()) {
        const Object& o = t->GetObject();
        if (bodyObjects.Find(o.GetId()) == kNone) continue;
        for (std::size_t k = 0; k < o.ComponentCount(); ++k) {
          auto* rb = dynamic_cast<Rigidbody*>(&o.GetComponentAt(k));
          if (rb && rb->_physics == this) {
            body = rb->GetId();
            break;
          }
        }
      }
    }
    if (body != bodyOf[s]) {
      bodyOf[s] = body;
      structureDirty = true;
      allPairsStale = true;
    }
  }
}

void Physics::Impl::RefreshStale() {
  for (std::size_t k = 0; k < stale.size(); ++k) {
    const std::uint32_t s = stale[k];
    const std::uint8_t st = state[s];
    state[s] = st & static_cast<std::uint8_t>(~(kStalePose | kStaleLayer | kListed));
    if (st & kDead) continue;
    if (st & kStalePose) RefreshPose(s);
    if (st & kStaleLayer) RefreshLayer(s);
  }
  stale.clear();
}

void Physics::Impl::RefreshPose(std::uint32_t s) {
  const BoxCollider& c = *colliders[s];
  const Transform& t = objects[s]->GetTransform();
  if (!t.GetParent() && Slide(s, t.LocalPosition(), t.LocalRotation())) return;
  Box& b = boxes[s];
  Quat rotation;
  Vec3 lossy;
  if (!t.GetParent()) {
    // A root's world values are its local ones: no walk up the hierarchy.
    rotation = t.LocalRotation();
    lossy = t.LocalScale();
    b.center = c._center == Vec3(0)
                   ? t.LocalPosition()
                   : math::TransformPoint(t.LocalPosition(), rotation, lossy, c._center);
  } else {
    rotation = t.Rotation();
    lossy = t.LossyScale();
    b.center = t.TransformPoint(c._center);
  }
  SlotShape& shape = shapes[s];
  SlotBounds& sb = bounds[s];
  // Compared bit for bit: a value that reads the same but is spelled differently (-0) merely
  // recomputes what it did not need to.
  if (std::memcmp(&rotation, &shape.rotation, sizeof rotation) != 0 ||
      std::memcmp(&lossy, &shape.lossy, sizeof lossy) != 0 ||
      std::memcmp(&c._size, &shape.size, sizeof shape.size) != 0) {
    shape.rotation = rotation;
    shape.lossy = lossy;
    shape.size = c._size;
    boxmath::SetAxes(b, rotation);
    b.half = glm::abs(lossy * c._size) * 0.5f;
    const bool aligned = boxmath::SnapToWorldAxes(b);
    // The same sums BoundsOf makes.
    for (int j = 0; j < 3; ++j) {
      shape.extent[j] = std::fabs(b.axis[0][j]) * b.half.x + std::fabs(b.axis[1][j]) * b.half.y +
                        std::fabs(b.axis[2][j]) * b.half.z;
    }
    sb.flags = aligned ? (sb.flags | kAligned) : (sb.flags & ~kAligned);
  }
  const Aabb a{b.center - shape.extent, b.center + shape.extent};
  sb.min = a.min;
  sb.max = a.max;
  if (c._isTrigger != ((sb.flags & kTrigger) != 0)) {
    sb.flags ^= kTrigger;
    structureDirty = true;
  }
  Shifted(s);
}

// After a box changed: its pairs are looked at again at the next step, and a box that left the
// cells it is filed in is scanned from the linear list until the grid is rebuilt.
void Physics::Impl::Shifted(std::uint32_t s) {
  Touch(s);
  KeepCells(s);
}

void Physics::Impl::KeepCells(std::uint32_t s) {
  const SlotBounds& sb = bounds[s];
  if (grid.enabled && !(sb.flags & kLinear) && !structureDirty) {
    const CellRange r = grid.RangeOf(sb.min, sb.max);
    if (!(r == cellRange[s])) {
      MakeLinear(s);
    } else {
      grid.minY = std::min(grid.minY, sb.min.y);
      grid.maxY = std::max(grid.maxY, sb.max.y);
    }
  }
}

// The common move of a body: its collider, centred on it, carried along unturned and of the same
// size and kind. Its box and bounds shift; nothing else needs working out.
bool Physics::Impl::Slide(std::uint32_t s, const Vec3& position, const Quat& rotation) {
  const BoxCollider& c = *colliders[s];
  const SlotShape& shape = shapes[s];
  SlotBounds& sb = bounds[s];
  const Vec3 scale = objects[s]->GetTransform().LocalScale();
  if (c._isTrigger != ((sb.flags & kTrigger) != 0) || !(c._center == Vec3(0)) ||
      std::memcmp(&c._size, &shape.size, sizeof shape.size) != 0 ||
      std::memcmp(&rotation, &shape.rotation, sizeof rotation) != 0 ||
      std::memcmp(&scale, &shape.lossy, sizeof scale) != 0) {
    return false;
  }
  boxes[s].center = position;
  sb.min = position - shape.extent;
  sb.max = position + shape.extent;
  Shifted(s);
  return true;
}

// A body's collider carried along by a move alone: as Slide, without looking at the pose.
bool Physics::Impl::Carry(std::uint32_t s, const Vec3& position) {
  const BoxCollider& c = *colliders[s];
  const SlotShape& shape = shapes[s];
  SlotBounds& sb = bounds[s];
  if (c._isTrigger != ((sb.flags & kTrigger) != 0) || c._center.x != 0 || c._center.y != 0 ||
      c._center.z != 0 || c._size.x != shape.size.x || c._size.y != shape.size.y ||
      c._size.z != shape.size.z) {
    return false;
  }
  boxes[s].center = position;
  sb.min = position - shape.extent;
  sb.max = position + shape.extent;
  Shifted(s);
  return true;
}

void Physics::Impl::RefreshLayer(std::uint32_t s) {
  const int layer = objects[s]->GetLayer();
  layerOf[s] = static_cast<std::uint8_t>(layer);
  bounds[s].layerBit = (state[s] & kLive) ? (1u << layer) : 0u;
  Touch(s);
}

void Physics::Impl::MakeLinear(std::uint32_t s) {
  bounds[s].flags |= kLinear;
  linear.push_back(s);
  // A few strays are cheap to scan; many mean the grid no longer describes the level.
  if (++movedOutOfGrid > 8 + gridded / 8) structureDirty = true;
}

void Physics::Impl::Rebuild() {
  structureDirty = false;
  movedOutOfGrid = 0;
  linear.clear();
  triggers.clear();
  // Bodies' boxes are filed like the rest: a level's blocks rest far more than they move, and
  // a moving one leaves its cells for the linear list until the next rebuild.
  std::vector<std::uint32_t>& filed = scratch;
  filed.clear();
  for (std::uint32_t s = 0; s < colliders.size(); ++s) {
    SlotBounds& b = bounds[s];
    b.flags = (b.flags & (kTrigger | kAligned)) | (bodyOf[s] ? kHasBody : 0u);
    if (state[s] & kDead) continue;
    if (b.flags & kTrigger) triggers.push_back(s);
    filed.push_back(s);
  }
  grid.enabled = false;
  gridded = 0;
  if (filed.size() >= kGridMinimum) BuildGrid(filed);
  if (!grid.enabled) {
    for (std::uint32_t s : filed) bounds[s].flags |= kLinear;
  }
  for (std::uint32_t s = 0; s < colliders.size(); ++s) {
    if (!(state[s] & kDead) && (bounds[s].flags & kLinear)) linear.push_back(s);
  }
}

void Physics::Impl::BuildGrid(const std::vector<std::uint32_t>& filed) {
  float minX = bounds[filed[0]].min.x, maxX = bounds[filed[0]].max.x;
  float minZ = bounds[filed[0]].min.z, maxZ = bounds[filed[0]].max.z;
  for (std::uint32_t s : filed) {
    minX = std::min(minX, bounds[s].min.x);
    maxX = std::max(maxX, bounds[s].max.x);
    minZ = std::min(minZ, bounds[s].min.z);
    maxZ = std::max(maxZ, bounds[s].max.z);
  }
  if (!(std::isfinite(minX) && std::isfinite(maxX) && std::isfinite(minZ) && std::isfinite(maxZ)))
    return;
  // Cell borders on half units: a block centred on the level's unit grid fills one cell.
  grid.originX = std::floor(minX + 0.5f) - 0.5f;
  grid.originZ = std::floor(minZ + 0.5f) - 0.5f;
  grid.cell = 1.0f;
  for (;;) {
    grid.inv = 1.0f / grid.cell;
    const double nx = std::floor((double(maxX) - grid.originX) / grid.cell) + 1;
    const double nz = std::floor((double(maxZ) - grid.originZ) / grid.cell) + 1;
    // A sparse level (or a stray box far out) gets coarser cells rather than a huge grid.
    if (nx * nz <= 4.0 * double(filed.size()) + 64) break;
    grid.cell *= 2.0f;
  }
  grid.nx = 0;
  grid.nz = 0;
  for (std::uint32_t s : filed) {
    const CellRange r = grid.RangeOf(bounds[s].min, bounds[s].max);
    cellRange[s] = r;
    grid.nx = std::max(grid.nx, r.x1 + 1);
    grid.nz = std::max(grid.nz, r.z1 + 1);
  }
  grid.start.assign(static_cast<std::size_t>(grid.nx) * grid.nz + 1, 0);
  gridded = 0;
  grid.minY = std::numeric_limits<float>::infinity();
  grid.maxY = -std::numeric_limits<float>::infinity();
  for (std::uint32_t s : filed) {
    const CellRange& r = cellRange[s];
    if ((r.x1 - r.x0 + 1) * (r.z1 - r.z0 + 1) > kBigCells || r.x0 < 0 || r.z0 < 0) {
      bounds[s].flags |= kLinear;
      continue;
    }
    ++gridded;
    grid.minY = std::min(grid.minY, bounds[s].min.y);
    grid.maxY = std::max(grid.maxY, bounds[s].max.y);
    for (int z = r.z0; z <= r.z1; ++z) {
      for (int x = r.x0; x <= r.x1; ++x) ++grid.start[static_cast<std::size_t>(z) * grid.nx + x];
    }
  }
  std::uint32_t sum = 0;
  for (std::uint32_t& v : grid.start) {
    const std::uint32_t c = v;
    v = sum;
    sum += c;
  }
  grid.items.assign(sum, 0);
  std::vector<std::uint32_t>& fill = grid.fill;
  fill.assign(grid.start.begin(), grid.start.end() - 1);
  for (std::uint32_t s : filed) {
    if (bounds[s].flags & kLinear) continue;
    const CellRange& r = cellRange[s];
    for (int z = r.z0; z <= r.z1; ++z) {
      for (int x = r.x0; x <= r.x1; ++x) {
        grid.items[fill[static_cast<std::size_t>(z) * grid.nx + x]++] = s;
      }
    }
  }
  // Highest first within a cell: rays come from above (the camera, or straight down), so the
  // first box tested is most often the nearest, and its bounds rule out the rest.
  for (std::size_t k = 0; k + 1 < grid.start.size(); ++k) {
    InsertionSort(grid.items.data() + grid.start[k], grid.items.data() + grid.start[k + 1],
                  [this](std::uint32_t a, std::uint32_t b) {
                    return bounds[a].max.y != bounds[b].max.y ? bounds[a].max.y > bounds[b].max.y
                                                              : a < b;
                  });
  }
  grid.enabled = true;
}

// ---- queries -----------------------------------------------------------------------------

// Every slot whose bounds may touch `box`: the grid's cells under it, then the linear list.
// `visit` returns true to stop. A slot may come twice when it spans several cells.
template <class Visit>
void Physics::Impl::VisitBox(const Aabb& box, Visit&& visit) {
  if (grid.enabled) {
    const CellRange r = grid.RangeOf(box.min, box.max);
    const int x0 = std::max(r.x0, 0), x1 = std::min(r.x1, grid.nx - 1);
    const int z0 = std::max(r.z0, 0), z1 = std::min(r.z1, grid.nz - 1);
    // A box wholly beside the grid along x has no cells (x0 > x1): a row's range would run
    // into the next row or past the table.
    for (int z = z0; x0 <= x1 && z <= z1; ++z) {
      const std::size_t row = static_cast<std::size_t>(z) * grid.nx;
      for (std::size_t k = grid.start[row + x0], end = grid.start[row + x1 + 1]; k < end; ++k) {
        const std::uint32_t s = grid.items[k];
        if (bounds[s].flags & kLinear) continue;
        if (visit(s)) return;
      }
    }
  }
  for (std::uint32_t s : linear) {
    if (visit(s)) return;
  }
}

namespace {

Box QueryBox(const BoxQuery& q) {
  Box b;
  b.center = q.center;
  b.half = glm::abs(q.halfExtents);
  const Quat& r = q.orientation;
  const float len2 = r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w;
  if (len2 == 1.0f) {
    boxmath::SetAxes(b, r);
  } else if (len2 > 0.0f && std::isfinite(len2)) {
    const float inv = 1.0f / std::sqrt(len2);
    boxmath::SetAxes(b, Quat(r.w * inv, r.x * inv, r.y * inv, r.z * inv));
  } else {
    boxmath::SetAxes(b, math::Identity());  // no orientation: the query box is axis-aligned
  }
  return b;
}

}  // namespace

// Visits the slots `query` overlaps, in no set order, until `hit` returns true. A query along
// the world's axes (a block's own box, quarter turns) is snapped to them as colliders are
// (SnapToWorldAxes), so against the level's many aligned boxes only three axes are compared.
template <class Hit>
void Physics::Impl::VisitOverlaps(const BoxQuery& query, Hit&& hit) {
  Sync();
  Box q = QueryBox(query);
  const std::uint32_t mask = query.layerMask;
  if (boxmath::SnapToWorldAxes(q)) {
    const Aabb qa{q.center - q.half, q.center + q.half};
    VisitBox(qa, [&](std::uint32_t s) {
      const SlotBounds& b = bounds[s];
      if (!(b.layerBit & mask) || !boxmath::Touch(qa, b.min, b.max)) return false;
      const bool overlaps = (b.flags & kAligned) ? boxmath::OverlapAligned(boxes[s], q)
                                                 : boxmath::Overlap(boxes[s], q);
      return overlaps && hit(s);
    });
    return;
  }
  const Aabb qa = boxmath::BoundsOf(q);
  const boxmath::AlignedTester tester(q);
  VisitBox(qa, [&](std::uint32_t s) {
    const SlotBounds& b = bounds[s];
    return (b.layerBit & mask) && boxmath::Touch(qa, b.min, b.max) && QueryOverlaps(s, q, tester) &&
           hit(s);
  });
}

void Physics::Impl::OverlapBox(const BoxQuery& query, std::vector<BoxCollider*>& out) {
  out.clear();
  hits.clear();
  VisitOverlaps(query, [&](std::uint32_t s) {
    hits.push_back(s);
    return false;
  });
  InsertionSort(hits.data(), hits.data() + hits.size(), std::less<std::uint32_t>());
  hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
  for (std::uint32_t s : hits) out.push_back(colliders[s]);
}

bool Physics::Impl::CheckBox(const BoxQuery& query) {
  bool any = false;
  VisitOverlaps(query, [&](std::uint32_t) {
    any = true;
    return true;
  });
  return any;
}

bool Physics::Impl::Raycast(const RayQuery& query, RayHit& hit) {
  Sync();
  const float length = glm::length(query.direction);
  if (!(length > 0) || !std::isfinite(length) || !(query.maxDistance >= 0)) return false;
  const boxmath::Ray ray = boxmath::MakeRay(query.origin, query.direction / length);
  const std::uint32_t mask = query.layerMask;
  float bestT = query.maxDistance;
  std::uint32_t best = kNone;
  Vec3 bestNormal(0);
  auto test = [&](std::uint32_t s) {
    const SlotBounds& b = bounds[s];
    if (!(b.layerBit & mask) || !boxmath::RayTouchesBounds(ray, b.min, b.max, bestT)) return;
    float t;
    Vec3 n;
    if (!boxmath::RayBox(ray, bestT, boxes[s], t, n)) return;
    if (t < bestT || s < best) {  // RayBox keeps t <= bestT, so equal distances come here
      bestT = t;
      best = s;
      bestNormal = n;
    }
  };
  for (std::uint32_t s : linear) test(s);
  if (grid.enabled) {
    // Walk the columns the ray crosses, nearest first, until the next one starts beyond the
    // best hit so far.
    const float gx0 = grid.originX, gx1 = grid.originX + float(grid.nx) * grid.cell;
    const float gz0 = grid.originZ, gz1 = grid.originZ + float(grid.nz) * grid.cell;
    float lo = 0, hi = bestT;
    bool inside = true;
    const float gmin[2] = {gx0, gz0}, gmax[2] = {gx1, gz1};
    for (int a = 0; a < 2 && inside; ++a) {
      const int axis = a * 2;
      if (ray.flat[axis]) {
        inside = ray.origin[axis] >= gmin[a] && ray.origin[axis] <= gmax[a];
        continue;
      }
      float t1 = (gmin[a] - ray.origin[axis]) * ray.inv[axis];
      float t2 = (gmax[a] - ray.origin[axis]) * ray.inv[axis];
      if (t1 > t2) std::swap(t1, t2);
      lo = std::max(lo, t1);
      hi = std::min(hi, t2);
      inside = lo <= hi;
    }
    // And only while the ray is within the gridded boxes' heights, a little widened against
    // rounding: a ray from the camera crosses many empty columns above the level otherwise.
    const float pad = 1e-3f;
    if (inside && ray.flat[1]) {
      inside = ray.origin.y >= grid.minY - pad && ray.origin.y <= grid.maxY + pad;
    } else if (inside) {
      float t1 = (grid.minY - pad - ray.origin.y) * ray.inv[1];
      float t2 = (grid.maxY + pad - ray.origin.y) * ray.inv[1];
      if (t1 > t2) std::swap(t1, t2);
      lo = std::max(lo, t1);
      hi = std::min(hi, t2);
      inside = lo <= hi;
    }
    if (inside) {
      const Vec3 p = ray.origin + ray.dir * lo;
      int ix = std::clamp(FloorIndex((p.x - gx0) * grid.inv), 0, grid.nx - 1);
      int iz = std::clamp(FloorIndex((p.z - gz0) * grid.inv), 0, grid.nz - 1);
      const float inf = std::numeric_limits<float>::infinity();
      const int sx = ray.dir.x > 0 ? 1 : (ray.dir.x < 0 ? -1 : 0);
      const int sz = ray.dir.z > 0 ? 1 : (ray.dir.z < 0 ? -1 : 0);
      float nextX =
          sx == 0 ? inf
                  : (gx0 + float(ix + (sx > 0 ? 1 : 0)) * grid.cell - ray.origin.x) * ray.inv[0];
      float nextZ =
          sz == 0 ? inf
                  : (gz0 + float(iz + (sz > 0 ? 1 : 0)) * grid.cell - ray.origin.z) * ray.inv[2];
      const float stepX = sx == 0 ? inf : grid.cell * std::fabs(ray.inv[0]);
      const float stepZ = sz == 0 ? inf : grid.cell * std::fabs(ray.inv[2]);
      // Boxes are filed without the border they touch from below, so a ray running exactly
      // along a border also looks in the column below it, and a ray through a corner also in
      // the column beside its step.
      auto onBorder = [&](int axis, float origin) {
        const float u = (ray.origin[axis] - origin) * grid.inv;
        return ray.flat[axis] && u == std::floor(u);
      };
      const int twinX = onBorder(0, gx0) ? 1 : 0, twinZ = onBorder(2, gz0) ? 1 : 0;
      auto column = [&](int cx, int cz) {
        if (cx < 0 || cx >= grid.nx || cz < 0 || cz >= grid.nz) return;
        const std::size_t cell = static_cast<std::size_t>(cz) * grid.nx + cx;
        for (std::uint32_t k = grid.start[cell], end = grid.start[cell + 1]; k < end; ++k) {
          const std::uint32_t s = grid.items[k];
          if (!(bounds[s].flags & kLinear)) test(s);
        }
      };
      for (;;) {
        column(ix, iz);
        if (twinX) column(ix - 1, iz);
        if (twinZ) column(ix, iz - 1);
        if (twinX && twinZ) column(ix - 1, iz - 1);
        const float next = std::min(nextX, nextZ);
        if (!(next < inf)) break;  // straight up or down: one column
        // A little slack, so rounding in the walk never skips a column holding the nearest hit.
        if (!(next <= std::min(bestT, hi) * 1.000001f + 1e-5f)) break;
        if (nextX == nextZ) column(ix + sx, iz);
        if (nextX < nextZ) {
          ix += sx;
          nextX += stepX;
        } else {
          iz += sz;
          nextZ += stepZ;
        }
        if (ix < 0 || ix >= grid.nx || iz < 0 || iz >= grid.nz) break;
      }
    }
  }
  if (best == kNone) return false;
  hit.distance = bestT;
  hit.point = ray.origin + ray.dir * bestT;
  hit.normal = bestNormal;
  hit.collider = colliders[best];
  return true;
}

// ---- the step ----------------------------------------------------------------------------

void Physics::Impl::ApplyCommands(bool eager) {
  if (commanded.empty()) return;
  bool nested = false;
  if (commanded.size() > 1) {
    for (const Rigidbody* b : commanded) nested = nested || b->GetTransform().GetParent();
  }
  if (nested) {
    // Parents first, so a child's world target is met after its parent has moved.
    auto depth = [](const Rigidbody* b) {
      int d = 0;
      for (const Transform* t = b->GetTransform().GetParent(); t; t = t->GetParent()) ++d;
      return d;
    };
    InsertionSort(commanded.data(), commanded.data() + commanded.size(),
                  [&](const Rigidbody* a, const Rigidbody* b) { return depth(a) < depth(b); });
  }
  // With triggers to find, the moved boxes are needed at once: a body alone on its transform
  // (no parent, no children) has its boxes refreshed right here, with no change listed for
  // them. Otherwise the change is listed and the boxes wait for the next query.
  for (std::size_t k = 0; k < commanded.size(); ++k) {
    Rigidbody* b = commanded[k];
    b->_queued = false;
    Transform& t = b->GetObject().GetTransform();
    if (!eager || t.GetParent() || t.ChildCount() != 0) {
      Apply(*b);
      continue;
    }
    const bool turned = b->_targetRotation.has_value();
    const Vec3 position = b->_targetPosition ? *b->_targetPosition : t.LocalPosition();
    const Quat rotation = turned ? glm::normalize(*b->_targetRotation) : t.LocalRotation();
    b->_targetPosition.reset();
    b->_targetRotation.reset();
    t.SetLocalPoseUnlisted(position, rotation);
    // Whatever else changed on this transform meanwhile is listed, and the sync that follows
    // refreshes it fully; here only the move itself is taken in.
    for (std::uint32_t tag = t.ChangeTag(), s = tag ? tag - 1 : kNone; s != kNone;
         s = nextOnObject[s]) {
      if (state[s] & kDead) continue;
      if (turned || !Carry(s, position)) RefreshPose(s);
    }
  }
  commanded.clear();
}

void Physics::Impl::Step() {
  if (stepping) return;
  const bool triggersKnown = !(pairs.empty() && triggers.empty() && !orderDirty && !structureDirty);
  ApplyCommands(triggersKnown);
  // Without any trigger there are no pairs to find; the moved boxes wait for the next query.
  if (!triggersKnown && stale.empty()) return;
  stepping = true;
  Sync();
  UpdateTriggers();
  stepping = false;
}

PairKey Physics::Impl::KeyOf(const PairRec& p) const { return {p.trigger->_slot, p.other->_slot}; }

// Whether trigger `t` (live) and collider `o` make a pair now.
bool Physics::Impl::Pairs(std::uint32_t t, std::uint32_t o) const {
  const SlotBounds& tb = bounds[t];
  const SlotBounds& ob = bounds[o];
  if (!ob.layerBit || o == t) return false;
  if (bodyOf[t] == bodyOf[o]) return false;  // both without a body, or both of the same body
  // Of two triggers the one earlier in hierarchy order holds the pair.
  if ((ob.flags & kTrigger) && o < t) return false;
  if (!table.Interacts(layerOf[t], layerOf[o])) return false;
  if (!boxmath::Touch(AabbOf(tb), ob.min, ob.max)) return false;
  return SlotOverlaps(o, boxes[t], (tb.flags & kAligned) != 0);
}

// The pairs of trigger `t`, appended to `found` in order of the other collider: whatever the
// grid and the linear list hold near it (a box over several cells comes once per cell).
void Physics::Impl::FindPairsOf(std::uint32_t t) {
  if (!bounds[t].layerBit) return;
  const std::size_t first = found.size();
  VisitBox(AabbOf(bounds[t]), [&](std::uint32_t o) {
    if (Pairs(t, o)) found.push_back({t, o});
    return false;
  });
  if (found.size() - first > 1) {
    InsertionSort(found.data() + first, found.data() + found.size(), std::less<PairKey>());
    found.erase(std::unique(found.begin() + static_cast<std::ptrdiff_t>(first), found.end()),
                found.end());
  }
}

// The pairs collider `d` is in now, as the trigger or as the other, appended to `found`
// unsorted; a pair of two touched colliders comes twice.
void Physics::Impl::FindPairsNear(std::uint32_t d) {
  if (d >= colliders.size() || (state[d] & kDead)) return;
  const SlotBounds& db = bounds[d];
  if (!db.layerBit) return;
  const bool trigger = (db.flags & kTrigger) != 0;
  const Aabb box = AabbOf(db);
  VisitBox(box, [&](std::uint32_t c) {
    const SlotBounds& cb = bounds[c];
    const bool other = (cb.flags & kTrigger) != 0;
    if (!cb.layerBit || (!trigger && !other) || !boxmath::Touch(box, cb.min, cb.max)) return false;
    if (other && Pairs(c, d)) found.push_back({c, d});
    if (trigger && Pairs(d, c)) found.push_back({d, c});
    return false;
  });
}

// Every trigger looks for its pairs: after renumbering, attaching bodies or a new layer table.
void Physics::Impl::FindAllPairs() {
  found.clear();
  for (std::uint32_t t : triggers) FindPairsOf(t);
  for (std::uint8_t& st : state) st &= static_cast<std::uint8_t>(~kTouched);
  touched.clear();
  allPairsStale = false;
}

// Only what changed looks again: last step's pairs between untouched colliders stand as they
// were (nothing they depend on changed), and each touched collider finds its pairs anew. So an
// idle step costs the pairs it keeps, and a step grows with what moved.
void Physics::Impl::FindTouchedPairs() {
  found.clear();
  for (const PairRec& p : pairs) {
    if (p.status == kGonePair) continue;
    if ((state[p.triggerSlot] | state[p.otherSlot]) & kTouched) continue;
    found.push_back({p.triggerSlot, p.otherSlot});
  }
  const std::size_t kept = found.size();
  for (std::uint32_t d : touched) FindPairsNear(d);
  for (std::uint32_t d : touched) {
    if (d < state.size()) state[d] &= static_cast<std::uint8_t>(~kTouched);
  }
  touched.clear();
  if (found.size() == kept) return;
  const auto middle = found.begin() + static_cast<std::ptrdiff_t>(kept);
  std::sort(middle, found.end());
  found.erase(std::unique(middle, found.end()), found.end());
  std::inplace_merge(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(kept), found.end());
}

void Physics::Impl::UpdateTriggers() {
  if (pairSlotsStale) {
    for (PairRec& p : pairs) {
      p.triggerSlot = p.trigger->_slot;
      p.otherSlot = p.other->_slot;
    }
    pairSlotsStale = false;
  }
  auto key = [](const PairRec& p) { return PairKey{p.triggerSlot, p.otherSlot}; };
  InsertionSort(pairs.data(), pairs.data() + pairs.size(),
                [&](const PairRec& a, const PairRec& b) { return key(a) < key(b); });
  if (allPairsStale) {
    FindAllPairs();
  } else {
    FindTouchedPairs();
  }
  // Last step's pairs against this step's, both in order: continuing, ended and new pairs,
  // each marked with what it is still to be told.
  next.clear();
  std::size_t i = 0, j = 0;
  while (i < pairs.size() || j < found.size()) {
    if (j == found.size() || (i < pairs.size() && key(pairs[i]) < found[j])) {
      next.push_back(pairs[i++]);
      next.back().status = kExitDue;
    } else if (i == pairs.size() || found[j] < key(pairs[i])) {
      const PairKey k = found[j++];
      BoxCollider* t = colliders[k.trigger];
      BoxCollider* o = colliders[k.other];
      next.push_back({t, o, t->GetId(), o->GetId(), k.trigger, k.other, kEnterDue});
    } else {
      next.push_back(pairs[i++]);
      next.back().status = kStayDue;
      ++j;
    }
  }
  pairs.swap(next);
  // Stays, then exits, then enters, each in pair order. Nothing is added to or taken from the
  // list while callbacks run: a collider destroyed meanwhile marks its pairs settled (and tells
  // their exits at once), and they are dropped afterwards.
  const bool outer = delivering;
  delivering = true;
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    if (pairs[k].status != kStayDue) continue;
    pairs[k].status = kLivePair;
    DeliverAs<Event::Stay>(pairs[k]);
  }
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    if (pairs[k].status != kExitDue) continue;
    pairs[k].status = kGonePair;
    DeliverAs<Event::Exit>(pairs[k]);
  }
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    if (pairs[k].status != kEnterDue) continue;
    pairs[k].status = kLivePair;
    DeliverAs<Event::Enter>(pairs[k]);
  }
  delivering = outer;
  if (!outer) DropGonePairs();
}

void Physics::Impl::DropGonePairs() {
  pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                             [](const PairRec& p) { return p.status == kGonePair; }),
              pairs.end());
}

void Physics::Impl::NoteListeners() {
  // Not while callbacks run: a delivery in progress walks the lists it started with.
  if (delivering) {
    listenersVersion = ~0ull;
    return;
  }
  listenersVersion = world.OrderVersion();
  listenerStart.assign(colliders.size() + 1, 0);
  listenerPool.clear();
  for (std::size_t s = 0; s < colliders.size(); ++s) {
    listenerStart[s] = static_cast<std::uint32_t>(listenerPool.size());
    if (state[s] & kDead) continue;
    const Object& o = *objects[s];
    for (std::size_t k = 0; k < o.ComponentCount(); ++k) {
      Component& c = o.GetComponentAt(k);
      const std::type_info& type = typeid(c);
      if (type != typeid(BoxCollider) && type != typeid(Rigidbody)) listenerPool.push_back(&c);
    }
  }
  listenerStart[colliders.size()] = static_cast<std::uint32_t>(listenerPool.size());
}

template <Event event>
void Physics::Impl::DeliverAs(const PairRec& p) {
  // Both colliders are alive here: a destroyed one settles its pairs as it goes.
  constexpr bool exit = event == Event::Exit;
  Tell<event>(*p.trigger, *p.other);
  // A callback may have destroyed either collider; its exit has been delivered then.
  if (!exit && (p.trigger->IsDestroyed() || p.other->IsDestroyed())) return;
  Tell<event>(*p.other, *p.trigger);
}

namespace {

template <Event event>
void Call(Component& c, BoxCollider& other) {
  if constexpr (event == Event::Enter) {
    c.OnTriggerEnter(other);
  } else if constexpr (event == Event::Stay) {
    c.OnTriggerStay(other);
  } else {
    c.OnTriggerExit(other);
  }
}

// Over a snapshot, as every walk of the world.
template <Event event>
void SendOver(const Object& object, Component* const* list, std::size_t n, BoxCollider& other) {
  for (std::size_t k = 0; k < n; ++k) {
    // Once the other collider is gone its exit has been told; nothing else of this pair is.
    if (event != Event::Exit && other.IsDestroyed()) return;
    Component* c = list[k];
    if (c->IsDestroyed() || !c->IsEnabled()) continue;
    if (!object.ActiveInHierarchy()) return;
    Call<event>(*c, other);
  }
}

}  // namespace

// Tells the components of `whose` object. Colliders and bodies themselves never listen, so the
// components worth telling are listed per collider whenever components come or go; while that
// list is current it is the walk's snapshot.
template <Event event>
void Physics::Impl::Tell(BoxCollider& whose, BoxCollider& other) {
  const std::uint32_t s = whose._slot;
  if (world.OrderVersion() != listenersVersion || whose._physics != this ||
      s + 1 >= listenerStart.size() || colliders[s] != &whose) {
    SendTo<event>(whose.GetObject(), other);
    return;
  }
  if (!objects[s]->ActiveInHierarchy()) return;
  SendOver<event>(*objects[s], listenerPool.data() + listenerStart[s],
                  listenerStart[s + 1] - listenerStart[s], other);
}

template <Event event>
void Physics::Impl::SendTo(Object& object, BoxCollider& other) {
  if (!object.ActiveInHierarchy()) return;
  constexpr std::size_t kFew = 8;  // the usual few components are snapshot on the stack
  const std::size_t n = object.ComponentCount();
  if (n <= kFew) {
    Component* few[kFew];
    for (std::size_t k = 0; k < n; ++k) few[k] = &object.GetComponentAt(k);
    SendOver<event>(object, few, n, other);
    return;
  }
  std::vector<Component*> many(n);
  for (std::size_t k = 0; k < n; ++k) many[k] = &object.GetComponentAt(k);
  SendOver<event>(object, many.data(), n, other);
}

void Physics::Impl::ExitAtOnce(BoxCollider& gone) {
  // Every pair it is in ends now; those that exist (or were still to hear their exit) are told
  // so, those still to be entered are simply dropped.
  std::vector<PairRec> leaving;
  for (PairRec& p : pairs) {
    if (p.status == kGonePair || (p.trigger != &gone && p.other != &gone)) continue;
    if (p.status != kEnterDue) leaving.push_back(p);
    p.status = kGonePair;
  }
  std::sort(leaving.begin(), leaving.end(),
            [this](const PairRec& a, const PairRec& b) { return KeyOf(a) < KeyOf(b); });
  const bool outer = delivering;
  delivering = true;
  for (const PairRec& p : leaving) DeliverAs<Event::Exit>(p);
  delivering = outer;
  if (!outer) DropGonePairs();
}

}  // namespace tovel
