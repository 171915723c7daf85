#pragma once
// Plain data of the physics queries: oriented boxes, bounds, query parameters and results.

#include <cstdint>
#include <limits>

#include "platform/math/Math.h"

namespace tovel {

class BoxCollider;

constexpr std::uint32_t kAllLayers = 0xffffffffu;

// A box in world space: centre, half extents along its own axes, orientation.
struct OrientedBox {
  Vec3 center{0, 0, 0};
  Vec3 halfExtents{0.5f, 0.5f, 0.5f};
  Quat orientation{1, 0, 0, 0};
};

// An axis-aligned box in world space.
struct Bounds {
  Vec3 min{0, 0, 0};
  Vec3 max{0, 0, 0};
  Vec3 Center() const { return (min + max) * 0.5f; }
  Vec3 Size() const { return max - min; }
  // Overlapping or touching.
  bool Intersects(const Bounds& other) const {
    return min.x <= other.max.x && other.min.x <= max.x && min.y <= other.max.y &&
           other.min.y <= max.y && min.z <= other.max.z && other.min.z <= max.z;
  }
};

struct RayQuery {
  Vec3 origin{0, 0, 0};
  Vec3 direction{0, 0, 1};  // need not be unit length; a zero direction hits nothing
  float maxDistance = std::numeric_limits<float>::infinity();
  std::uint32_t layerMask = kAllLayers;
};

struct RayHit {
  Vec3 point{0, 0, 0};
  float distance = 0;  // along the normalised direction
  Vec3 normal{0, 0, 0};
  BoxCollider* collider = nullptr;
};

struct BoxQuery {
  Vec3 center{0, 0, 0};
  Vec3 halfExtents{0.5f, 0.5f, 0.5f};
  Quat orientation{1, 0, 0, 0};
  std::uint32_t layerMask = kAllLayers;
};

// Boxes overlap when they interpenetrate by more than this along every separating axis.
constexpr float kOverlapEpsilon = 1e-4f;

}  // namespace tovel
