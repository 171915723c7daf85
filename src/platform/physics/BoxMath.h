#pragma once
// The geometry behind the queries: world boxes as centre, unit axes and half extents; box
// against box by separating axes with the overlap margin; ray against box by slabs. Internal to
// the physics; plain functions so the hot loops inline them.

#include <cmath>
#include <limits>

#include <glm/gtc/quaternion.hpp>

#include "platform/physics/PhysicsTypes.h"

namespace tovel::boxmath {

struct Box {
  Vec3 center{0, 0, 0};
  Vec3 axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Vec3 half{0, 0, 0};
};

struct Aabb {
  Vec3 min{0, 0, 0};
  Vec3 max{0, 0, 0};
};

inline void SetAxes(Box& box, const Quat& rotation) {
  const glm::mat3 m = glm::mat3_cast(rotation);
  box.axis[0] = m[0];
  box.axis[1] = m[1];
  box.axis[2] = m[2];
}

inline Aabb BoundsOf(const Box& b) {
  Vec3 e;
  for (int j = 0; j < 3; ++j) {
    e[j] = std::fabs(b.axis[0][j]) * b.half.x + std::fabs(b.axis[1][j]) * b.half.y +
           std::fabs(b.axis[2][j]) * b.half.z;
  }
  return {b.center - e, b.center + e};
}

// Overlapping or touching, as bounding boxes are compared.
inline bool Touch(const Aabb& a, const Vec3& min, const Vec3& max) {
  return a.min.x <= max.x && min.x <= a.max.x && a.min.y <= max.y && min.y <= a.max.y &&
         a.min.z <= max.z && min.z <= a.max.z;
}

// Whether the boxes interpenetrate by more than kOverlapEpsilon along every separating axis:
// the three face normals of each and the nine edge cross products. Worked in double so that
// boxes a hair apart or a hair deep are told apart reliably at level coordinates. A cross
// product of nearly parallel edges is no axis at all (its direction is rounding noise); the
// face normals already decide those cases, so it is skipped.
inline bool Overlap(const Box& a, const Box& b) {
  constexpr double eps = kOverlapEpsilon;
  double R[3][3], absR[3][3], t[3];
  const double ha[3] = {a.half.x, a.half.y, a.half.z};
  const double hb[3] = {b.half.x, b.half.y, b.half.z};
  const double d[3] = {double(b.center.x) - a.center.x, double(b.center.y) - a.center.y,
                       double(b.center.z) - a.center.z};
  for (int i = 0; i < 3; ++i) {
    const Vec3& ai = a.axis[i];
    t[i] = d[0] * ai.x + d[1] * ai.y + d[2] * ai.z;
    for (int j = 0; j < 3; ++j) {
      const Vec3& bj = b.axis[j];
      R[i][j] = double(ai.x) * bj.x + double(ai.y) * bj.y + double(ai.z) * bj.z;
      absR[i][j] = std::fabs(R[i][j]);
    }
  }
  for (int i = 0; i < 3; ++i) {
    const double rb = hb[0] * absR[i][0] + hb[1] * absR[i][1] + hb[2] * absR[i][2];
    if (ha[i] + rb - std::fabs(t[i]) <= eps) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const double ra = ha[0] * absR[0][j] + ha[1] * absR[1][j] + ha[2] * absR[2][j];
    const double tb = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
    if (ra + hb[j] - std::fabs(tb) <= eps) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      // In a's frame the axis is e_i x (column j of R); its squared length is what is left of
      // that column off axis i.
      const double len2 = R[i1][j] * R[i1][j] + R[i2][j] * R[i2][j];
      if (len2 < 1e-8) continue;
      const double ra = ha[i1] * absR[i2][j] + ha[i2] * absR[i1][j];
      const double rb = hb[j1] * absR[i][j2] + hb[j2] * absR[i][j1];
      const double tl = std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]);
      if (ra + rb - tl <= eps * std::sqrt(len2)) return false;
    }
  }
  return true;
}

// A ray with a unit direction, prepared once per query.
struct Ray {
  Vec3 origin{0, 0, 0};
  Vec3 dir{0, 0, 1};
  Vec3 inv{0, 0, 0};      // 1 / dir where dir is not zero
  bool flat[3] = {};      // dir has no component along the world axis
};

inline Ray MakeRay(Vec3 origin, Vec3 unitDir) {
  Ray r;
  r.origin = origin;
  r.dir = unitDir;
  for (int i = 0; i < 3; ++i) {
    r.flat[i] = unitDir[i] == 0.0f;
    r.inv[i] = r.flat[i] ? 0.0f : 1.0f / unitDir[i];
  }
  return r;
}

// Whether the ray meets the bounding box (touching counts) somewhere in [0, maxT].
inline bool RayTouchesBounds(const Ray& r, const Vec3& min, const Vec3& max, float maxT) {
  float lo = 0.0f, hi = maxT;
  for (int i = 0; i < 3; ++i) {
    if (r.flat[i]) {
      if (r.origin[i] < min[i] || r.origin[i] > max[i]) return false;
      continue;
    }
    float t1 = (min[i] - r.origin[i]) * r.inv[i];
    float t2 = (max[i] - r.origin[i]) * r.inv[i];
    if (t1 > t2) std::swap(t1, t2);
    lo = t1 > lo ? t1 : lo;
    hi = t2 < hi ? t2 : hi;
    if (lo > hi) return false;
  }
  return true;
}

// Slabs in the box's own frame. A hit at distance t with the outward normal of the face entered.
// A ray that starts inside the box (or on its surface, heading in through no face) hits at
// distance 0 with the normal opposing its direction; one that starts on the surface heading out
// misses.
inline bool RayBox(const Ray& r, float maxT, const Box& b, float& tHit, Vec3& normal) {
  const Vec3 rel = r.origin - b.center;
  float tmin = -std::numeric_limits<float>::infinity();
  float tmax = std::numeric_limits<float>::infinity();
  int entryAxis = -1;
  float entrySign = 0;
  for (int i = 0; i < 3; ++i) {
    const Vec3& ax = b.axis[i];
    const float o = rel.x * ax.x + rel.y * ax.y + rel.z * ax.z;
    const float d = r.dir.x * ax.x + r.dir.y * ax.y + r.dir.z * ax.z;
    const float h = b.half[i];
    if (std::fabs(d) < 1e-12f) {
      if (std::fabs(o) > h) return false;
      continue;
    }
    const float inv = 1.0f / d;
    float tn = (-h - o) * inv, tf = (h - o) * inv;
    if (tn > tf) std::swap(tn, tf);
    if (tn > tmin) {
      tmin = tn;
      entryAxis = i;
      entrySign = d > 0 ? -1.0f : 1.0f;
    }
    if (tf < tmax) tmax = tf;
    if (tmin > tmax) return false;
  }
  if (tmin >= 0) {
    if (tmin > maxT) return false;
    tHit = tmin;
    normal = entryAxis >= 0 ? b.axis[entryAxis] * entrySign : -r.dir;
    return true;
  }
  if (!(tmax > 0)) return false;
  tHit = 0;
  normal = -r.dir;
  return true;
}

}  // namespace tovel::boxmath
