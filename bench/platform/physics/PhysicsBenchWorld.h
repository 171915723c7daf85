#pragma once
// The worlds the physics benchmarks run on, built the same way for our physics, for Bullet
// (benchmark binary only; the game never links it) and for a brute-force loop over flat arrays,
// plus the pre-generated queries they all answer.
//
// A level is a square grid of blocks: half extents 0.49 on a 1.0 grid, each at height 0 or 1,
// a tenth of them turned a quarter about Y, spread over four layers.

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <BulletCollision/CollisionDispatch/btBoxBoxCollisionAlgorithm.h>
#include <btBulletCollisionCommon.h>

#include "platform/math/Math.h"
#include "platform/physics/PhysicsTypes.h"

namespace tovel::bench {

// A small deterministic generator, so every run and every side sees the same world.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : _state(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (_state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  float Unit() { return float(Next() >> 40) * (1.0f / 16777216.0f); }
  float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
  int Int(int lo, int hi) { return lo + int(Next() % std::uint64_t(hi - lo + 1)); }
  Quat Rotation() {
    const double u1 = Unit(), u2 = Unit() * 6.283185307179586, u3 = Unit() * 6.283185307179586;
    const double a = std::sqrt(1 - u1), b = std::sqrt(u1);
    return math::Normalize(Quat(float(b * std::cos(u3)), float(a * std::sin(u2)),
                                float(a * std::cos(u2)), float(b * std::sin(u3))));
  }

 private:
  std::uint64_t _state;
};

struct Block {
  Vec3 position;
  Quat rotation;
  int layer;
};

constexpr float kBlockHalf = 0.49f;

inline std::vector<Block> GridBlocks(int count) {
  const int side = int(std::lround(std::sqrt(double(count))));
  Rng rng(0x9e1d0000ull + std::uint64_t(count));
  std::vector<Block> out;
  for (int x = 0; x < side; ++x) {
    for (int z = 0; z < side; ++z) {
      Block b;
      b.position = Vec3(float(x), float(rng.Int(0, 1)), float(z));
      b.rotation = rng.Int(0, 9) == 0 ? math::Euler(0, 90, 0) : math::Identity();
      b.layer = rng.Int(0, 3);
      out.push_back(b);
    }
  }
  return out;
}

inline float GridSide(int count) { return float(std::lround(std::sqrt(double(count)))); }

// Rays straight down from above random points of the grid, each with a mask of some layers.
inline std::vector<RayQuery> DownRays(int count, int n) {
  Rng rng(0x4a750000ull + std::uint64_t(count));
  const float side = GridSide(count);
  std::vector<RayQuery> out;
  for (int i = 0; i < n; ++i) {
    RayQuery q;
    q.origin = Vec3(rng.Range(-0.5f, side - 0.5f), 3, rng.Range(-0.5f, side - 0.5f));
    q.direction = Vec3(0, -1, 0);
    q.layerMask = std::uint32_t(rng.Int(1, 15));
    out.push_back(q);
  }
  return out;
}

// Query boxes of every orientation over the grid, some hitting many blocks, some none.
inline std::vector<BoxQuery> QueryBoxes(int count, int n) {
  Rng rng(0xb0c50000ull + std::uint64_t(count));
  const float side = GridSide(count);
  std::vector<BoxQuery> out;
  for (int i = 0; i < n; ++i) {
    BoxQuery q;
    q.center =
        Vec3(rng.Range(-0.5f, side - 0.5f), rng.Range(-0.5f, 1.5f), rng.Range(-0.5f, side - 0.5f));
    q.halfExtents = Vec3(rng.Range(0.2f, 1), rng.Range(0.2f, 1), rng.Range(0.2f, 1));
    q.orientation = rng.Rotation();
    out.push_back(q);
  }
  return out;
}

// ---- The floor: every box in a flat array, a bounds reject, then the exact test. ----

struct FlatBox {
  Vec3 center, half;
  Vec3 axis[3];
  Vec3 lo, hi;
  std::uint32_t layerBit;
};

inline FlatBox MakeFlat(Vec3 center, Vec3 half, Quat rotation, std::uint32_t layerBit) {
  FlatBox b;
  b.center = center;
  b.half = half;
  b.axis[0] = rotation * Vec3(1, 0, 0);
  b.axis[1] = rotation * Vec3(0, 1, 0);
  b.axis[2] = rotation * Vec3(0, 0, 1);
  Vec3 reach(0);
  for (int i = 0; i < 3; ++i) reach += glm::abs(b.axis[i]) * half[i];
  b.lo = center - reach;
  b.hi = center + reach;
  b.layerBit = layerBit;
  return b;
}

// Interpenetration by more than the epsilon along all 15 separating axes.
inline bool FlatOverlap(const FlatBox& a, const FlatBox& b) {
  float r[3][3], ar[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      r[i][j] = glm::dot(a.axis[i], b.axis[j]);
      ar[i][j] = std::fabs(r[i][j]);
    }
  }
  const Vec3 d = b.center - a.center;
  const float t[3] = {glm::dot(d, a.axis[0]), glm::dot(d, a.axis[1]), glm::dot(d, a.axis[2])};
  const float eps = kOverlapEpsilon;
  for (int i = 0; i < 3; ++i) {
    const float rb = b.half[0] * ar[i][0] + b.half[1] * ar[i][1] + b.half[2] * ar[i][2];
    if (std::fabs(t[i]) - a.half[i] - rb >= -eps) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const float ra = a.half[0] * ar[0][j] + a.half[1] * ar[1][j] + a.half[2] * ar[2][j];
    const float tb = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (std::fabs(tb) - ra - b.half[j] >= -eps) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float len = std::sqrt(std::max(0.0f, 1 - r[i][j] * r[i][j]));
      // Parallel edges: the face axes decide. In float, 1 - r * r of a quarter turn is rounding
      // noise up to about 1e-7, so its root up to a few 1e-4: below 1e-3 the axis is noise.
      if (len < 1e-3f) continue;
      const float ra = a.half[i1] * ar[i2][j] + a.half[i2] * ar[i1][j];
      const float rb = b.half[j1] * ar[i][j2] + b.half[j2] * ar[i][j1];
      const float tl = t[i2] * r[i1][j] - t[i1] * r[i2][j];
      if (std::fabs(tl) - ra - rb >= -eps * len) return false;
    }
  }
  return true;
}

inline bool BoundsTouch(const FlatBox& a, const FlatBox& b) {
  return a.lo.x <= b.hi.x && b.lo.x <= a.hi.x && a.lo.y <= b.hi.y && b.lo.y <= a.hi.y &&
         a.lo.z <= b.hi.z && b.lo.z <= a.hi.z;
}

// The nearest of `boxes` along the ray, tried one by one: its index, or -1; `distance` along the
// unit direction.
inline int BruteRay(const std::vector<FlatBox>& boxes, const RayQuery& q, float& distance) {
  const float len = glm::length(q.direction);
  if (!(len > 0)) return -1;
  const Vec3 u = q.direction / len;
  const Vec3 inv(1 / u.x, 1 / u.y, 1 / u.z);
  float best = q.maxDistance;
  int hit = -1;
  for (int i = 0; i < int(boxes.size()); ++i) {
    const FlatBox& b = boxes[std::size_t(i)];
    if (!(b.layerBit & q.layerMask)) continue;
    // Bounds slab first: most boxes end here.
    float t0 = 0, t1 = best;
    for (int k = 0; k < 3; ++k) {
      float a = (b.lo[k] - q.origin[k]) * inv[k], c = (b.hi[k] - q.origin[k]) * inv[k];
      if (a > c) std::swap(a, c);
      t0 = std::max(t0, a);
      t1 = std::min(t1, c);
    }
    if (!(t0 <= t1)) continue;
    // Then the box's own slabs.
    const Vec3 rel = q.origin - b.center;
    float enter = 0, leave = best;
    bool miss = false;
    for (int k = 0; k < 3 && !miss; ++k) {
      const float o = glm::dot(rel, b.axis[k]), d = glm::dot(u, b.axis[k]);
      if (std::fabs(d) < 1e-12f) {
        miss = std::fabs(o) > b.half[k];
        continue;
      }
      float a = (-b.half[k] - o) / d, c = (b.half[k] - o) / d;
      if (a > c) std::swap(a, c);
      enter = std::max(enter, a);
      leave = std::min(leave, c);
      miss = enter > leave;
    }
    if (!miss && enter < best) {
      best = enter;
      hit = i;
    }
  }
  distance = best;
  return hit;
}

class FlatWorld {
 public:
  explicit FlatWorld(const std::vector<Block>& blocks) {
    for (const Block& b : blocks) {
      _boxes.push_back(MakeFlat(b.position, Vec3(kBlockHalf), b.rotation, 1u << b.layer));
    }
  }
  std::size_t Size() const { return _boxes.size(); }

  void Overlap(const BoxQuery& q, std::vector<int>& out) const {
    out.clear();
    const FlatBox qb = MakeFlat(q.center, q.halfExtents, q.orientation, 0);
    for (int i = 0; i < int(_boxes.size()); ++i) {
      const FlatBox& b = _boxes[std::size_t(i)];
      if ((b.layerBit & q.layerMask) && BoundsTouch(b, qb) && FlatOverlap(b, qb)) out.push_back(i);
    }
  }

  bool Check(const BoxQuery& q) const {
    const FlatBox qb = MakeFlat(q.center, q.halfExtents, q.orientation, 0);
    for (const FlatBox& b : _boxes) {
      if ((b.layerBit & q.layerMask) && BoundsTouch(b, qb) && FlatOverlap(b, qb)) return true;
    }
    return false;
  }

  // The nearest box along the ray: its index, or -1; `distance` along the unit direction.
  int Ray(const RayQuery& q, float& distance) const { return BruteRay(_boxes, q, distance); }

 private:
  std::vector<FlatBox> _boxes;
};

// ---- Bullet, through its public collision-world API. ----

inline btTransform ToBullet(Vec3 p, Quat q) {
  return btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z));
}

inline btBoxShape* NewBox(Vec3 half) {
  auto* shape = new btBoxShape(btVector3(half.x, half.y, half.z));
  shape->setMargin(0);  // full half extents and square edges, as ours
  return shape;
}

// A collision world with the dynamic-tree broadphase. Objects and shapes are owned here.
// Bullet's default configuration already pairs boxes with its box-box algorithm in the contact
// pass, but answers contactTest (its closest-point queries) with the general convex one (GJK
// and EPA), eight times slower here. By default the box-box algorithm is registered for both,
// Bullet's fastest exact choice for boxes.
class BulletWorld {
 public:
  explicit BulletWorld(bool boxBoxAlgorithm = true)
      : _dispatcher(&_config), _world(&_dispatcher, &_broadphase, &_config) {
    if (boxBoxAlgorithm) {
      _dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &_boxBox);
      _dispatcher.registerClosestPointsCreateFunc(BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE,
                                                  &_boxBox);
    }
    // Only moved objects need their bounds refreshed each step; the level is asleep.
    _world.setForceUpdateAllAabbs(false);
  }
  ~BulletWorld() {
    for (int i = _world.getNumCollisionObjects() - 1; i >= 0; --i) {
      btCollisionObject* o = _world.getCollisionObjectArray()[i];
      _world.removeCollisionObject(o);
      delete o;
    }
    for (btCollisionShape* s : _shapes) delete s;
  }
  BulletWorld(const BulletWorld&) = delete;
  BulletWorld& operator=(const BulletWorld&) = delete;

  btCollisionWorld& World() { return _world; }
  btBroadphaseInterface& Broadphase() { return _broadphase; }

  btBoxShape* Shape(Vec3 half) {
    _shapes.push_back(NewBox(half));
    return static_cast<btBoxShape*>(_shapes.back());
  }

  // The level: static, asleep, one shared shape; the collision group is the layer's bit, so
  // a ray's mask filters in the broadphase.
  void AddBlocks(const std::vector<Block>& blocks, int mask = -1) {
    btBoxShape* shape = Shape(Vec3(kBlockHalf));
    for (const Block& b : blocks) {
      auto* o = new btCollisionObject();
      o->setCollisionShape(shape);
      o->setWorldTransform(ToBullet(b.position, b.rotation));
      o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      o->setActivationState(ISLAND_SLEEPING);
      _world.addCollisionObject(o, 1 << b.layer, mask);
    }
  }

 private:
  btBoxBoxCollisionAlgorithm::CreateFunc _boxBox;
  btDefaultCollisionConfiguration _config;
  btCollisionDispatcher _dispatcher;
  btDbvtBroadphase _broadphase;
  btCollisionWorld _world;
  std::vector<btCollisionShape*> _shapes;
};

}  // namespace tovel::bench
