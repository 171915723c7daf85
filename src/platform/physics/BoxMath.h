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
  // A centre inside the other box by more than the margin along each of that box's own axes
  // is deeper than the margin along every axis (any unit axis sees at least that margin), so
  // the common deep case needs no further axes. Float is close enough for that shortcut only
  // when it is clear of the margin by far more than rounding.
  {
    const Vec3 d = b.center - a.center;
    const float m = 2 * kOverlapEpsilon;
    bool bInA = true, aInB = true;
    for (int i = 0; i < 3; ++i) {
      bInA = bInA && std::fabs(glm::dot(d, a.axis[i])) < a.half[i] - m;
      aInB = aInB && std::fabs(glm::dot(d, b.axis[i])) < b.half[i] - m;
    }
    if (bInA || aInB) return true;
  }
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
      // Deeper than eps * |L| along the unnormalised axis L, squared to spare the root.
      const double depth = ra + rb - tl;
      if (depth <= 0 || depth * depth <= eps * eps * len2) return false;
    }
  }
  return true;
}

// Both boxes exactly axis-aligned: only the three world axes can separate them.
inline bool OverlapAligned(const Box& a, const Box& b) {
  constexpr double eps = kOverlapEpsilon;
  for (int i = 0; i < 3; ++i) {
    const double gap = std::fabs(double(b.center[i]) - a.center[i]);
    if (double(a.half[i]) + b.half[i] - gap <= eps) return false;
  }
  return true;
}

// A query box prepared once for many tests against axis-aligned boxes (most of a level's
// blocks): the same sums as Overlap(block, query), with everything that depends on the query
// alone worked out up front.
class AlignedTester {
 public:
  explicit AlignedTester(const Box& q) {
    for (int i = 0; i < 3; ++i) {
      c_[i] = q.center[i];
      h_[i] = q.half[i];
    }
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        R_[i][j] = q.axis[j][i];
        absR_[i][j] = std::fabs(R_[i][j]);
      }
      ext_[i] = h_[0] * absR_[i][0] + h_[1] * absR_[i][1] + h_[2] * absR_[i][2];
    }
  }

  bool Overlaps(const Vec3& center, const Vec3& half) const {
    constexpr double eps = kOverlapEpsilon, m = 2 * double(kOverlapEpsilon);
    const double ha[3] = {half.x, half.y, half.z};
    const double t[3] = {c_[0] - center.x, c_[1] - center.y, c_[2] - center.z};
    // Either centre well inside the other box settles it (see Overlap); checked first, since a
    // box check stops at its first hit.
    const double gap[3] = {std::fabs(t[0]), std::fabs(t[1]), std::fabs(t[2])};
    if (gap[0] < ha[0] - m && gap[1] < ha[1] - m && gap[2] < ha[2] - m) return true;
    double tb[3];
    for (int j = 0; j < 3; ++j) {
      tb[j] = std::fabs(t[0] * R_[0][j] + t[1] * R_[1][j] + t[2] * R_[2][j]);
    }
    if (tb[0] < h_[0] - m && tb[1] < h_[1] - m && tb[2] < h_[2] - m) return true;
    for (int i = 0; i < 3; ++i) {
      if (ha[i] + ext_[i] - gap[i] <= eps) return false;
    }
    for (int j = 0; j < 3; ++j) {
      const double ra = ha[0] * absR_[0][j] + ha[1] * absR_[1][j] + ha[2] * absR_[2][j];
      if (ra + h_[j] - tb[j] <= eps) return false;
    }
    if (!crossReady_) PrepareCross();
    for (int i = 0; i < 3; ++i) {
      const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
      for (int j = 0; j < 3; ++j) {
        if (!cross_[i][j]) continue;
        const double ra = ha[i1] * absR_[i2][j] + ha[i2] * absR_[i1][j];
        const double tl = std::fabs(t[i2] * R_[i1][j] - t[i1] * R_[i2][j]);
        // Deeper than eps * |L| along the unnormalised axis L, squared to spare the root.
        const double depth = ra + crossRq_[i][j] - tl;
        if (depth <= 0 || depth * depth <= crossEps2_[i][j]) return false;
      }
    }
    return true;
  }

 private:
  // The edge axes' terms, worked out the first time a test gets that far (a box check often
  // stops at its first, deep, hit).
  void PrepareCross() const {
    for (int i = 0; i < 3; ++i) {
      const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
      for (int j = 0; j < 3; ++j) {
        const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
        const double len2 = R_[i1][j] * R_[i1][j] + R_[i2][j] * R_[i2][j];
        cross_[i][j] = len2 >= 1e-8;
        crossEps2_[i][j] = double(kOverlapEpsilon) * double(kOverlapEpsilon) * len2;
        crossRq_[i][j] = h_[j1] * absR_[i][j2] + h_[j2] * absR_[i][j1];
      }
    }
    crossReady_ = true;
  }

  double c_[3], h_[3], R_[3][3], absR_[3][3], ext_[3];
  mutable bool crossReady_ = false;
  mutable bool cross_[3][3];
  mutable double crossEps2_[3][3], crossRq_[3][3];
};

// Axes within rounding of a signed permutation of the world's (a quarter-turned block) are
// taken as the world's with the half extents permuted: the same box, to a few parts in 1e8.
inline bool SnapToWorldAxes(Box& b) {
  Vec3 half(0);
  bool used[3] = {};
  for (int i = 0; i < 3; ++i) {
    int along = -1;
    for (int j = 0; j < 3; ++j) {
      const float v = std::fabs(b.axis[i][j]);
      if (v > 1 - 1e-6f) {
        along = j;
      } else if (v > 1e-6f) {
        return false;
      }
    }
    if (along < 0 || used[along]) return false;
    used[along] = true;
    half[along] = b.half[i];
  }
  b.axis[0] = Vec3(1, 0, 0);
  b.axis[1] = Vec3(0, 1, 0);
  b.axis[2] = Vec3(0, 0, 1);
  b.half = half;
  return true;
}

// A ray with a unit direction, prepared once per query.
struct Ray {
  Vec3 origin{0, 0, 0};
  Vec3 dir{0, 0, 1};
  Vec3 inv{0, 0, 0};  // 1 / dir where dir is not zero
  bool flat[3] = {};  // dir has no component along the world axis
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
