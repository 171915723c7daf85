#include "platform/physics/Physics.h"

#include <algorithm>
#include <cmath>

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

// Below this many resting boxes a plain scan beats finding cells.
constexpr std::size_t kGridMinimum = 40;
// A box over more cells than this is scanned in the linear list rather than listed in each.
constexpr int kBigCells = 16;

// Small arrays, nearly always sorted already: insertion sort does no work then.
template <class T, class Less>
void InsertionSort(T* first, T* last, Less less) {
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

int CellIndex(float f) {
  if (!(f >= -1e9f)) return -1000000000;  // also NaN
  if (!(f <= 1e9f)) return 1000000000;
  return static_cast<int>(f);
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
    if (!(state[s] & kDead) && colliders[s]->_physics == this) colliders[s]->_physics = nullptr;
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

void Physics::SetLayerTable(const LayerTable& table) { _impl->table = table; }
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
  const Id objectId = c.GetObject().GetId();
  nextOnObject.push_back(objectSlots.Find(objectId));
  objectSlots.Insert(objectId, s);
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
  if (world.OrderVersion() != seenOrder || orderDirty) Renumber();
  if (bodiesDirty) Attach();
  if (!stale.empty()) RefreshStale();
  if (structureDirty) Rebuild();
}

void Physics::Impl::DrainChanges() {
  if (!world.HasTransformChanges()) return;
  world.TakeTransformChanges(changes);
  if (objectSlots.Empty()) return;
  for (const World::TransformChange& change : changes) {
    const Transform* root = change.transform;
    if (root->GetObject().IsDestroyed()) continue;
    if (!(change.what & Transform::kPoseChanged)) {
      MarkObject(root->GetObject(), kStaleLayer);
      continue;
    }
    walk.clear();
    walk.push_back(root);
    while (!walk.empty()) {
      const Transform* t = walk.back();
      walk.pop_back();
      MarkObject(t->GetObject(), kStalePose | kStaleLayer);
      for (std::size_t k = 0; k < t->ChildCount(); ++k) walk.push_back(&t->GetChild(k));
    }
  }
}

void Physics::Impl::MarkObject(const Object& object, std::uint8_t what) {
  for (std::uint32_t s = objectSlots.Find(object.GetId()); s != kNone; s = nextOnObject[s]) {
    MarkStale(s, what);
  }
}

void Physics::Impl::Renumber() {
  seenOrder = world.OrderVersion();
  orderDirty = false;
  bodiesDirty = true;  // a reparenting may have moved colliders under or out of a body
  std::vector<std::uint32_t> order;
  order.reserve(colliders.size());
  for (Object* o : world.HierarchyOrder()) {
    std::uint32_t head = objectSlots.Find(o->GetId());
    if (head == kNone) continue;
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
  const std::size_t n = colliders.size();
  nextOnObject.assign(n, kNone);
  objectSlots.Reset(n);
  stale.clear();
  for (std::size_t k = n; k-- > 0;) {
    const std::uint32_t s = static_cast<std::uint32_t>(k);
    colliders[k]->_slot = s;
    const Id id = objects[k]->GetId();
    nextOnObject[k] = objectSlots.Find(id);
    objectSlots.Insert(id, s);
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
    RefreshLayer(s);
  }
  stale.clear();
}

void Physics::Impl::RefreshPose(std::uint32_t s) {
  const BoxCollider& c = *colliders[s];
  const Transform& t = objects[s]->GetTransform();
  Box& b = boxes[s];
  b.center = t.TransformPoint(c._center);
  boxmath::SetAxes(b, t.Rotation());
  b.half = glm::abs(t.LossyScale() * c._size) * 0.5f;
  const Aabb a = boxmath::BoundsOf(b);
  SlotBounds& sb = bounds[s];
  sb.min = a.min;
  sb.max = a.max;
  if (c._isTrigger != ((sb.flags & kTrigger) != 0)) {
    sb.flags ^= kTrigger;
    structureDirty = true;
  }
  if (grid.enabled && !(sb.flags & kLinear) && !structureDirty) {
    CellRange r = grid.RangeOf(a.min, a.max);
    if (!(r == cellRange[s])) MakeLinear(s);
  }
}

void Physics::Impl::RefreshLayer(std::uint32_t s) {
  const int layer = objects[s]->GetLayer();
  layerOf[s] = static_cast<std::uint8_t>(layer);
  bounds[s].layerBit = (state[s] & kLive) ? (1u << layer) : 0u;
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
  bodyColliders.clear();
  std::vector<std::uint32_t> statics;
  for (std::uint32_t s = 0; s < colliders.size(); ++s) {
    SlotBounds& b = bounds[s];
    b.flags = (b.flags & kTrigger) | (bodyOf[s] ? kHasBody : 0u);
    if (state[s] & kDead) continue;
    if (b.flags & kTrigger) triggers.push_back(s);
    if (bodyOf[s]) {
      bodyColliders.push_back(s);
      b.flags |= kLinear;
    } else {
      statics.push_back(s);
    }
  }
  grid.enabled = false;
  gridded = 0;
  if (statics.size() >= kGridMinimum) BuildGrid(statics);
  if (!grid.enabled) {
    for (std::uint32_t s : statics) bounds[s].flags |= kLinear;
  }
  for (std::uint32_t s = 0; s < colliders.size(); ++s) {
    if (!(state[s] & kDead) && (bounds[s].flags & kLinear)) linear.push_back(s);
  }
}

void Physics::Impl::BuildGrid(const std::vector<std::uint32_t>& statics) {
  float minX = bounds[statics[0]].min.x, maxX = bounds[statics[0]].max.x;
  float minZ = bounds[statics[0]].min.z, maxZ = bounds[statics[0]].max.z;
  for (std::uint32_t s : statics) {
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
    if (nx * nz <= 4.0 * double(statics.size()) + 64) break;
    grid.cell *= 2.0f;
  }
  grid.nx = 0;
  grid.nz = 0;
  for (std::uint32_t s : statics) {
    CellRange r{CellIndex(std::floor((bounds[s].min.x - grid.originX) * grid.inv)),
                CellIndex(std::floor((bounds[s].min.z - grid.originZ) * grid.inv)),
                CellIndex(std::floor((bounds[s].max.x - grid.originX) * grid.inv)),
                CellIndex(std::floor((bounds[s].max.z - grid.originZ) * grid.inv))};
    cellRange[s] = r;
    grid.nx = std::max(grid.nx, r.x1 + 1);
    grid.nz = std::max(grid.nz, r.z1 + 1);
  }
  grid.start.assign(static_cast<std::size_t>(grid.nx) * grid.nz + 1, 0);
  gridded = 0;
  for (std::uint32_t s : statics) {
    const CellRange& r = cellRange[s];
    if ((r.x1 - r.x0 + 1) * (r.z1 - r.z0 + 1) > kBigCells || r.x0 < 0 || r.z0 < 0) {
      bounds[s].flags |= kLinear;
      continue;
    }
    ++gridded;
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
  std::vector<std::uint32_t> fill(grid.start.begin(), grid.start.end() - 1);
  for (std::uint32_t s : statics) {
    if (bounds[s].flags & kLinear) continue;
    const CellRange& r = cellRange[s];
    for (int z = r.z0; z <= r.z1; ++z) {
      for (int x = r.x0; x <= r.x1; ++x) {
        grid.items[fill[static_cast<std::size_t>(z) * grid.nx + x]++] = s;
      }
    }
  }
  grid.enabled = true;
}

// ---- queries -----------------------------------------------------------------------------

// Every slot whose bounds may touch `box`: the grid's cells under it, then the linear list.
// `visit` returns true to stop. A slot may come twice when it spans several cells.
template <class Visit>
void Physics::Impl::VisitBox(const Aabb& box, Visit&& visit) {
  if (grid.enabled) {
    const int x0 = std::max(CellIndex(std::floor((box.min.x - grid.originX) * grid.inv)), 0);
    const int x1 =
        std::min(CellIndex(std::floor((box.max.x - grid.originX) * grid.inv)), grid.nx - 1);
    const int z0 = std::max(CellIndex(std::floor((box.min.z - grid.originZ) * grid.inv)), 0);
    const int z1 =
        std::min(CellIndex(std::floor((box.max.z - grid.originZ) * grid.inv)), grid.nz - 1);
    for (int z = z0; z <= z1; ++z) {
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
  boxmath::SetAxes(b, math::Normalize(q.orientation));
  return b;
}

}  // namespace

void Physics::Impl::OverlapBox(const BoxQuery& query, std::vector<BoxCollider*>& out) {
  out.clear();
  Sync();
  const Box q = QueryBox(query);
  const Aabb qa = boxmath::BoundsOf(q);
  const std::uint32_t mask = query.layerMask;
  hits.clear();
  VisitBox(qa, [&](std::uint32_t s) {
    const SlotBounds& b = bounds[s];
    if ((b.layerBit & mask) && boxmath::Touch(qa, b.min, b.max) && boxmath::Overlap(boxes[s], q)) {
      hits.push_back(s);
    }
    return false;
  });
  InsertionSort(hits.data(), hits.data() + hits.size(), std::less<std::uint32_t>());
  hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
  for (std::uint32_t s : hits) out.push_back(colliders[s]);
}

bool Physics::Impl::CheckBox(const BoxQuery& query) {
  Sync();
  const Box q = QueryBox(query);
  const Aabb qa = boxmath::BoundsOf(q);
  const std::uint32_t mask = query.layerMask;
  bool any = false;
  VisitBox(qa, [&](std::uint32_t s) {
    const SlotBounds& b = bounds[s];
    any = (b.layerBit & mask) && boxmath::Touch(qa, b.min, b.max) && boxmath::Overlap(boxes[s], q);
    return any;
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
    if (inside) {
      const Vec3 p = ray.origin + ray.dir * lo;
      int ix = std::clamp(CellIndex(std::floor((p.x - gx0) * grid.inv)), 0, grid.nx - 1);
      int iz = std::clamp(CellIndex(std::floor((p.z - gz0) * grid.inv)), 0, grid.nz - 1);
      const float inf = std::numeric_limits<float>::infinity();
      const int sx = ray.dir.x > 0 ? 1 : (ray.dir.x < 0 ? -1 : 0);
      const int sz = ray.dir.z > 0 ? 1 : (ray.dir.z < 0 ? -1 : 0);
      float nextX = sx == 0 ? inf
                            : (gx0 + float(ix + (sx > 0 ? 1 : 0)) * grid.cell - ray.origin.x) *
                                  ray.inv[0];
      float nextZ = sz == 0 ? inf
                            : (gz0 + float(iz + (sz > 0 ? 1 : 0)) * grid.cell - ray.origin.z) *
                                  ray.inv[2];
      const float stepX = sx == 0 ? inf : grid.cell * std::fabs(ray.inv[0]);
      const float stepZ = sz == 0 ? inf : grid.cell * std::fabs(ray.inv[2]);
      for (;;) {
        const std::size_t cell = static_cast<std::size_t>(iz) * grid.nx + ix;
        for (std::uint32_t k = grid.start[cell], end = grid.start[cell + 1]; k < end; ++k) {
          const std::uint32_t s = grid.items[k];
          if (!(bounds[s].flags & kLinear)) test(s);
        }
        const float next = std::min(nextX, nextZ);
        if (!(next < inf)) break;  // straight up or down: one column
        // A little slack, so rounding in the walk never skips a column holding the nearest hit.
        if (!(next <= std::min(bestT, hi) * 1.000001f + 1e-5f)) break;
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

void Physics::Impl::ApplyCommands() {
  if (commanded.empty()) return;
  if (commanded.size() > 1) {
    // Parents first, so a child's world target is met after its parent has moved.
    auto depth = [](const Rigidbody* b) {
      int d = 0;
      for (const Transform* t = b->GetTransform().GetParent(); t; t = t->GetParent()) ++d;
      return d;
    };
    InsertionSort(commanded.data(), commanded.data() + commanded.size(),
                  [&](const Rigidbody* a, const Rigidbody* b) { return depth(a) < depth(b); });
  }
  for (std::size_t k = 0; k < commanded.size(); ++k) {
    Rigidbody* b = commanded[k];
    b->_queued = false;
    b->ApplyCommands();
  }
  commanded.clear();
}

void Physics::Impl::Step() {
  if (stepping) return;
  ApplyCommands();
  // Without any trigger there are no pairs to find; the moved boxes wait for the next query.
  if (pairs.empty() && triggers.empty() && !orderDirty && !structureDirty && stale.empty()) return;
  stepping = true;
  Sync();
  UpdateTriggers();
  stepping = false;
}

PairKey Physics::Impl::KeyOf(const PairRec& p) const {
  return {p.trigger->_slot, p.other->_slot};
}

void Physics::Impl::FindPairsOf(std::uint32_t t) {
  const SlotBounds& tb = bounds[t];
  if (!tb.layerBit) return;
  const int layer = layerOf[t];
  const Id body = bodyOf[t];
  const std::size_t first = found.size();
  auto consider = [&](std::uint32_t o) {
    const SlotBounds& ob = bounds[o];
    if (!ob.layerBit || o == t) return false;
    const Id other = bodyOf[o];
    if (body == other) return false;  // both without a body, or both of the same body
    // Of two triggers the one earlier in hierarchy order holds the pair.
    if ((ob.flags & kTrigger) && o < t) return false;
    if (!table.Interacts(layer, layerOf[o])) return false;
    if (!boxmath::Touch(AabbOf(tb), ob.min, ob.max) || !boxmath::Overlap(boxes[t], boxes[o])) {
      return false;
    }
    found.push_back({t, o});
    return false;
  };
  if (body) {
    VisitBox(AabbOf(tb), consider);
  } else {
    for (std::uint32_t o : bodyColliders) consider(o);
  }
  if (found.size() - first > 1) {
    InsertionSort(found.data() + first, found.data() + found.size(), std::less<PairKey>());
    found.erase(std::unique(found.begin() + static_cast<std::ptrdiff_t>(first), found.end()),
                found.end());
  }
}

void Physics::Impl::UpdateTriggers() {
  found.clear();
  for (std::uint32_t t : triggers) FindPairsOf(t);
  InsertionSort(pairs.data(), pairs.data() + pairs.size(),
                [this](const PairRec& a, const PairRec& b) { return KeyOf(a) < KeyOf(b); });
  stays.clear();
  exits.clear();
  enters.clear();
  std::size_t i = 0, j = 0;
  while (i < pairs.size() || j < found.size()) {
    if (j == found.size() || (i < pairs.size() && KeyOf(pairs[i]) < found[j])) {
      exits.push_back(pairs[i++]);
    } else if (i == pairs.size() || found[j] < KeyOf(pairs[i])) {
      const PairKey k = found[j++];
      enters.push_back({colliders[k.trigger], colliders[k.other], colliders[k.trigger]->GetId(),
                        colliders[k.other]->GetId()});
    } else {
      stays.push_back(pairs[i]);
      ++i;
      ++j;
    }
  }
  pairs.assign(stays.begin(), stays.end());
  // Each event is taken out of its list just before it is delivered, so a collider destroyed
  // by a callback can find (and settle) the ones still waiting.
  for (std::size_t k = 0; k < stays.size(); ++k) {
    const PairRec p = stays[k];
    if (!p.trigger) continue;
    stays[k].trigger = nullptr;
    Deliver(p, &Component::OnTriggerStay);
  }
  for (std::size_t k = 0; k < exits.size(); ++k) {
    const PairRec p = exits[k];
    if (!p.trigger) continue;
    exits[k].trigger = nullptr;
    Deliver(p, &Component::OnTriggerExit);
  }
  for (std::size_t k = 0; k < enters.size(); ++k) {
    const PairRec p = enters[k];
    if (!p.trigger) continue;
    enters[k].trigger = nullptr;
    pairs.push_back(p);
    Deliver(p, &Component::OnTriggerEnter);
  }
  stays.clear();
  exits.clear();
  enters.clear();
}

void Physics::Impl::Deliver(const PairRec& p, void (Component::*hook)(BoxCollider&)) {
  const bool exit = hook == &Component::OnTriggerExit;
  if (!exit && (p.trigger->IsDestroyed() || p.other->IsDestroyed())) return;
  SendTo(p.trigger->GetObject(), hook, *p.other);
  // A callback may have destroyed either collider; its exit has been delivered then.
  if (!exit && (p.trigger->IsDestroyed() || p.other->IsDestroyed())) return;
  SendTo(p.other->GetObject(), hook, *p.trigger);
}

void Physics::Impl::SendTo(Object& object, void (Component::*hook)(BoxCollider&),
                           BoxCollider& other) {
  if (!object.ActiveInHierarchy()) return;
  // Over a snapshot, as every walk of the world; nested deliveries stack above it.
  const std::size_t base = receivers.size();
  for (std::size_t k = 0; k < object.ComponentCount(); ++k) {
    receivers.push_back(&object.GetComponentAt(k));
  }
  const std::size_t end = receivers.size();
  const bool exit = hook == &Component::OnTriggerExit;
  for (std::size_t k = base; k < end; ++k) {
    // Once the other collider is gone its exit has been told; nothing else of this pair is.
    if (!exit && other.IsDestroyed()) break;
    Component* c = receivers[k];
    if (c->IsDestroyed() || !c->IsEnabled() || !object.ActiveInHierarchy()) continue;
    (c->*hook)(other);
  }
  receivers.resize(base);
}

void Physics::Impl::ExitAtOnce(BoxCollider& gone) {
  auto involves = [&gone](const PairRec& p) { return p.trigger == &gone || p.other == &gone; };
  std::vector<PairRec> leaving;
  for (const PairRec& p : pairs) {
    if (involves(p)) leaving.push_back(p);
  }
  pairs.erase(std::remove_if(pairs.begin(), pairs.end(), involves), pairs.end());
  for (PairRec& p : exits) {
    if (p.trigger && involves(p)) {
      leaving.push_back(p);
      p.trigger = nullptr;
    }
  }
  for (std::vector<PairRec>* pending : {&stays, &enters}) {
    for (PairRec& p : *pending) {
      if (p.trigger && involves(p)) p.trigger = nullptr;
    }
  }
  std::sort(leaving.begin(), leaving.end(),
            [this](const PairRec& a, const PairRec& b) { return KeyOf(a) < KeyOf(b); });
  for (const PairRec& p : leaving) Deliver(p, &Component::OnTriggerExit);
}

}  // namespace tovel
