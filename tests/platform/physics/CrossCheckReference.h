#pragma once
// Slow, exact answers the physics is checked against, all in double precision: world boxes
// composed from the local transforms, the separating-axis separation of two oriented boxes and
// a slab ray cast. Written for clarity, not speed, and shared by the cross-check tests.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

#include "platform/core/Object.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsTypes.h"

namespace tovel::xcheck {

using DVec = glm::dvec3;
using DMat = glm::dmat3;

// An oriented box: the columns of `axes` are its own unit axes in world space.
struct RefBox {
  DVec center{0, 0, 0};
  DVec half{0.5, 0.5, 0.5};
  DMat axes{1.0};
};

inline DVec ToD(Vec3 v) { return DVec(v.x, v.y, v.z); }
inline Vec3 ToF(DVec v) { return Vec3(float(v.x), float(v.y), float(v.z)); }

inline DMat RotationOf(Quat q) {
  glm::dquat d(q.w, q.x, q.y, q.z);
  const double len = std::sqrt(d.w * d.w + d.x * d.x + d.y * d.y + d.z * d.z);
  if (!(len > 0)) return DMat(1.0);
  d = glm::dquat(d.w / len, d.x / len, d.y / len, d.z / len);
  return glm::mat3_cast(d);
}

// The box a query describes, exactly as given.
inline RefBox FromQuery(const BoxQuery& q) {
  return RefBox{ToD(q.center), ToD(q.halfExtents), RotationOf(q.orientation)};
}

inline RefBox FromOriented(const OrientedBox& b) {
  return RefBox{ToD(b.center), ToD(b.halfExtents), RotationOf(b.orientation)};
}

struct RefPose {
  DVec position{0, 0, 0};
  DMat rotation{1.0};
  DVec lossy{1, 1, 1};
};

// World pose through the whole parent chain, from the stored local values.
inline RefPose WorldPose(const Transform& t) {
  RefPose parent;
  if (t.GetParent()) parent = WorldPose(*t.GetParent());
  RefPose out;
  out.position = parent.position + parent.rotation * (parent.lossy * ToD(t.LocalPosition()));
  out.rotation = parent.rotation * RotationOf(t.LocalRotation());
  out.lossy = parent.lossy * ToD(t.LocalScale());
  return out;
}

// A collider's world box: its centre goes through the object's transform, its size takes the
// lossy scale (mirrored axes give the same box), its axes are the object's world rotation.
inline RefBox ColliderBox(const BoxCollider& c) {
  const RefPose pose = WorldPose(c.GetTransform());
  RefBox b;
  b.center = pose.position + pose.rotation * (pose.lossy * ToD(c._center));
  b.half = glm::abs(pose.lossy * ToD(c._size)) * 0.5;
  b.axes = pose.rotation;
  return b;
}

// The largest gap between the two boxes' projections over the 15 separating axes: positive
// when they are apart (a lower bound of their distance), negative when they interpenetrate
// (minus the shallowest depth over those axes). Axes of parallel edges vanish and are skipped;
// the face axes already cover them.
inline double Separation(const RefBox& a, const RefBox& b) {
  const DVec d = b.center - a.center;
  double best = -std::numeric_limits<double>::infinity();
  auto test = [&](DVec axis) {
    const double len = glm::length(axis);
    if (!(len > 1e-12)) return;
    axis /= len;
    double reach = 0;
    for (int i = 0; i < 3; ++i) {
      reach += a.half[i] * std::fabs(glm::dot(a.axes[i], axis));
      reach += b.half[i] * std::fabs(glm::dot(b.axes[i], axis));
    }
    best = std::max(best, std::fabs(glm::dot(d, axis)) - reach);
  };
  for (int i = 0; i < 3; ++i) test(a.axes[i]);
  for (int i = 0; i < 3; ++i) test(b.axes[i]);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) test(glm::cross(a.axes[i], b.axes[j]));
  }
  return best;
}

// The rule the game plays by: overlapping means interpenetrating by more than the epsilon.
inline bool RefOverlaps(double separation) { return separation < -double(kOverlapEpsilon); }
// How far float world boxes (composed from the same local values) may stray from the exact
// ones at level coordinates: about 1e-6. Ten times that is left to rounding; outside it the
// epsilon itself is held to, so touching by less than it must still read as apart.
constexpr double kRoundingBand = 1e-5;
// Within `band` of the rule's threshold the float answer may go either way.
inline bool NearThreshold(double separation, double band = kRoundingBand) {
  return std::fabs(separation + double(kOverlapEpsilon)) < band;
}

inline void BoundsOf(const RefBox& b, DVec& lo, DVec& hi) {
  DVec reach(0);
  for (int i = 0; i < 3; ++i) reach += glm::abs(b.axes[i]) * b.half[i];
  lo = b.center - reach;
  hi = b.center + reach;
}

// Whether the two boxes' bounds come within `pad` of each other.
inline bool BoundsNear(const RefBox& a, const RefBox& b, double pad) {
  DVec alo, ahi, blo, bhi;
  BoundsOf(a, alo, ahi);
  BoundsOf(b, blo, bhi);
  for (int i = 0; i < 3; ++i) {
    if (alo[i] > bhi[i] + pad || blo[i] > ahi[i] + pad) return false;
  }
  return true;
}

struct RefRayHit {
  bool hit = false;
  double distance = 0;
  DVec normal{0, 0, 0};
  // How far the entering slab is ahead of the next one: small near an edge, where the face
  // (and so the normal) is a matter of rounding.
  double faceMargin = 0;
};

// A ray from outside the box, `dir` of unit length, against the box grown by `grow` on every
// side (negative shrinks it).
inline RefRayHit RayBox(const RefBox& b, DVec origin, DVec dir, double maxDistance,
                        double grow = 0) {
  RefRayHit out;
  const DVec o = glm::transpose(b.axes) * (origin - b.center);
  const DVec d = glm::transpose(b.axes) * dir;
  double enter = -std::numeric_limits<double>::infinity();
  double second = -std::numeric_limits<double>::infinity();
  double leave = std::numeric_limits<double>::infinity();
  int axis = -1;
  for (int i = 0; i < 3; ++i) {
    const double h = b.half[i] + grow;
    if (h < 0) return out;
    if (std::fabs(d[i]) < 1e-300) {
      if (std::fabs(o[i]) > h) return out;
      continue;
    }
    double t1 = (-h - o[i]) / d[i];
    double t2 = (h - o[i]) / d[i];
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > enter) {
      second = enter;
      enter = t1;
      axis = i;
    } else if (t1 > second) {
      second = t1;
    }
    leave = std::min(leave, t2);
  }
  if (axis < 0 || enter > leave || enter < 0 || enter > maxDistance) return out;
  out.hit = true;
  out.distance = enter;
  out.normal = b.axes[axis] * (d[axis] > 0 ? -1.0 : 1.0);
  out.faceMargin = enter - second;
  return out;
}

// Whether a point lies within `pad` of the box or inside it.
inline bool PointNear(const RefBox& b, DVec p, double pad) {
  const DVec o = glm::transpose(b.axes) * (p - b.center);
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(o[i]) > b.half[i] + pad) return false;
  }
  return true;
}

// The very same box, bit for bit: two colliders that compute to it tie exactly.
inline bool SameBox(const RefBox& a, const RefBox& b) {
  return a.center == b.center && a.half == b.half && a.axes == b.axes;
}

// Euclidean distance from a point to the box; 0 inside.
inline double PointDistance(const RefBox& b, DVec p) {
  const DVec o = glm::transpose(b.axes) * (p - b.center);
  return glm::length(glm::max(glm::abs(o) - b.half, DVec(0)));
}

inline std::string Describe(DVec v) {
  std::ostringstream s;
  s.precision(9);
  s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return s.str();
}

inline std::string Describe(const RefBox& b) {
  std::ostringstream s;
  s << "centre " << Describe(b.center) << " half " << Describe(b.half) << " axes "
    << Describe(b.axes[0]) << " " << Describe(b.axes[1]) << " " << Describe(b.axes[2]);
  return s.str();
}

inline std::string Describe(Quat q) {
  std::ostringstream s;
  s.precision(9);
  s << "[w " << q.w << " x " << q.x << " y " << q.y << " z " << q.z << "]";
  return s.str();
}

inline std::string Describe(const BoxQuery& q) {
  std::ostringstream s;
  s << "query centre " << Describe(ToD(q.center)) << " half " << Describe(ToD(q.halfExtents))
    << " rotation " << Describe(q.orientation) << " mask 0x" << std::hex << q.layerMask;
  return s.str();
}

// A small deterministic generator, the same on every platform and library.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : _state(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (_state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  double Unit() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
  double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
  int Int(int lo, int hi) { return lo + int(Next() % std::uint64_t(hi - lo + 1)); }  // [lo, hi]
  bool Chance(double p) { return Unit() < p; }
  Vec3 InCube(double r) {
    return Vec3(float(Range(-r, r)), float(Range(-r, r)), float(Range(-r, r)));
  }
  // Uniform over all rotations.
  Quat Rotation() {
    const double u1 = Unit(), u2 = Unit() * 6.283185307179586, u3 = Unit() * 6.283185307179586;
    const double a = std::sqrt(1 - u1), b = std::sqrt(u1);
    return Quat(float(b * std::cos(u3)), float(a * std::sin(u2)), float(a * std::cos(u2)),
                float(b * std::sin(u3)));
  }
  // One of the 24 orientations made of quarter turns.
  Quat QuarterTurns() {
    return math::Euler(90.0f * float(Int(0, 3)), 90.0f * float(Int(0, 3)),
                       90.0f * float(Int(0, 3)));
  }
  DVec Direction() {
    for (;;) {
      DVec v(Range(-1, 1), Range(-1, 1), Range(-1, 1));
      const double l = glm::length(v);
      if (l > 1e-3 && l <= 1) return v / l;
    }
  }

 private:
  std::uint64_t _state;
};

}  // namespace tovel::xcheck
