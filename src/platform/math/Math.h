#pragma once

// Vector, rotation and scalar helpers for the whole game.
//
// Conventions: left-handed, +X right, +Y up, +Z forward. Angles in the API are degrees.
// A positive turn follows the left-hand rule: +90 about +Y takes +Z to +X, about +X takes
// +Y to +Z, about +Z takes +X to +Y. GLM's rotation formulas already produce exactly these
// mappings (the matrices are the same; only the handedness of the picture differs), so we use
// GLM's quaternions directly, but always build them through the helpers here because GLM takes
// radians, puts w first in its constructor and leaves a default-constructed quat uninitialised.

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace tovel {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Quat = glm::quat;

struct Color {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;

  bool operator==(const Color&) const = default;
};

namespace math {

inline constexpr float kPi = 3.14159265358979323846f;

inline Vec3 Right() { return Vec3(1.0f, 0.0f, 0.0f); }
inline Vec3 Up() { return Vec3(0.0f, 1.0f, 0.0f); }
inline Vec3 Forward() { return Vec3(0.0f, 0.0f, 1.0f); }

inline Quat Identity() { return Quat(1.0f, 0.0f, 0.0f, 0.0f); }

// Scene files store [x, y, z, w]; GLM's constructor wants w first.
inline Quat FromXYZW(float x, float y, float z, float w) { return Quat(w, x, y, z); }

inline float Clamp01(float t) {
  if (!(t > 0.0f)) return 0.0f;  // also maps NaN to 0 so callers never propagate it
  return t < 1.0f ? t : 1.0f;
}

inline float Lerp(float a, float b, float t) {
  t = Clamp01(t);
  // a + (b - a) * t does not always land on b at t == 1; animations must end exactly there.
  if (t == 1.0f) return b;
  return a + (b - a) * t;
}

inline Vec3 Lerp(Vec3 a, Vec3 b, float t) {
  return Vec3(Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t));
}

inline bool Approximately(float a, float b) {
  const float tolerance =
      std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 8.0f * FLT_EPSILON);
  return std::fabs(a - b) < tolerance;
}

// Nearest integer, ties to even. Written out instead of nearbyint so the result never depends
// on the current floating-point rounding mode.
inline float RoundToEven(float v) {
  if (!(std::fabs(v) < 8388608.0f)) return v;  // 2^23 and above are already integers; NaN stays
  float r = std::floor(v);
  const float frac = v - r;  // exact below 2^23
  if (frac > 0.5f) {
    r += 1.0f;
  } else if (frac == 0.5f && std::fmod(r, 2.0f) != 0.0f) {
    r += 1.0f;
  }
  return r;
}

// Saturates instead of the undefined behaviour of a plain cast; NaN gives 0.
inline int RoundToEvenInt(float v) {
  const float r = RoundToEven(v);
  if (std::isnan(r)) return 0;
  if (r >= 2147483648.0f) return INT_MAX;
  if (r <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(r);
}

// Wraps t into [0, length) for length > 0. The raw formula can round to exactly length or to
// a tiny negative value; both are folded back so the half-open range always holds.
inline float Repeat(float t, float length) {
  float r = t - std::floor(t / length) * length;
  if (r < 0.0f) r += length;
  if (!(r < length)) r = 0.0f;
  return r;
}

// Orientation 0..3 from a turn about Y in degrees.
inline int QuarterTurns(float yDegrees) {
  const float turns = Repeat(RoundToEven(yDegrees / 90.0f), 4.0f);
  if (std::isnan(turns)) return 0;
  return static_cast<int>(turns);
}

inline float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

inline Quat Normalize(Quat q) {
  const float len = std::sqrt(Dot(q, q));
  if (!(len > 0.0f)) return Identity();
  return Quat(q.w / len, q.x / len, q.y / len, q.z / len);
}

// Left-hand rule about the (normalised) axis. A zero axis gives the identity.
inline Quat AngleAxis(float degrees, Vec3 axis) {
  const double len =
      std::sqrt(double(axis.x) * axis.x + double(axis.y) * axis.y + double(axis.z) * axis.z);
  if (!(len > 0.0)) return Identity();
  // Half angle in double so sin/cos of common angles come out correctly rounded in float.
  const double half = double(degrees) * (3.14159265358979323846 / 360.0);
  const double s = std::sin(half) / len;
  return Quat(float(std::cos(half)), float(axis.x * s), float(axis.y * s), float(axis.z * s));
}

inline Vec3 Rotate(Quat q, Vec3 v) { return q * v; }

// Rotate about Z by z, then about X by x, then about Y by y.
inline Quat Euler(float x, float y, float z) {
  return AngleAxis(y, Up()) * AngleAxis(x, Right()) * AngleAxis(z, Forward());
}

inline Quat Euler(Vec3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }

// Inverse of Euler(): x in [-90, 90] before every angle is wrapped into [0, 360).
// At gimbal lock z reads 0 and y carries the whole turn about the vertical.
inline Vec3 ToEuler(Quat q) {
  double w = q.w, x = q.x, y = q.y, z = q.z;
  const double len = std::sqrt(w * w + x * x + y * y + z * z);
  if (!(len > 0.0)) return Vec3(0.0f);
  w /= len;
  x /= len;
  y /= len;
  z /= len;

  // Rotation matrix entries (row, column) used by the decomposition of Ry * Rx * Rz.
  const double m00 = 1.0 - 2.0 * (y * y + z * z);
  const double m02 = 2.0 * (x * z + w * y);
  const double m10 = 2.0 * (x * y + w * z);
  const double m11 = 1.0 - 2.0 * (x * x + z * z);
  const double m12 = 2.0 * (y * z - w * x);
  const double m20 = 2.0 * (x * z - w * y);
  const double m22 = 1.0 - 2.0 * (x * x + y * y);

  const double sinPitch = std::clamp(-m12, -1.0, 1.0);
  // Working in double, a float quaternion built for exactly 90 degrees lands within ~1e-13 of
  // 1. This threshold snaps pitches within ~1.4e-5 rad of the pole, far less than a pixel.
  constexpr double kLockEpsilon = 1e-10;
  double pitch, yaw, roll;
  if (std::fabs(sinPitch) > 1.0 - kLockEpsilon) {
    pitch = sinPitch > 0.0 ? 3.14159265358979323846 / 2.0 : -3.14159265358979323846 / 2.0;
    roll = 0.0;
    yaw = std::atan2(-m20, m00);
  } else {
    pitch = std::asin(sinPitch);
    yaw = std::atan2(m02, m22);
    roll = std::atan2(m10, m11);
  }

  constexpr double kToDegrees = 180.0 / 3.14159265358979323846;
  return Vec3(Repeat(float(pitch * kToDegrees), 360.0f), Repeat(float(yaw * kToDegrees), 360.0f),
              Repeat(float(roll * kToDegrees), 360.0f));
}

// The orientation whose forward (+Z) points along `direction` with no roll: the world's up
// stays up. Straight up or down keeps a yaw of 0; a zero direction gives the identity.
inline Quat LookRotation(Vec3 direction) {
  const float flat = std::sqrt(direction.x * direction.x + direction.z * direction.z);
  if (!(flat > 0.0f) && !(std::fabs(direction.y) > 0.0f)) return Identity();
  constexpr float kToDegrees = 180.0f / kPi;
  const float yaw = flat > 0.0f ? std::atan2(direction.x, direction.z) * kToDegrees : 0.0f;
  // A positive turn about +X takes +Z down towards -Y.
  const float pitch = std::atan2(-direction.y, flat) * kToDegrees;
  return Euler(pitch, yaw, 0.0f);
}

// Angle in degrees between two orientations, 0..180. q and -q are the same orientation.
inline float Angle(Quat a, Quat b) {
  const float d = std::fabs(Dot(a, b));
  if (d > 1.0f - 1e-6f) return 0.0f;
  return 2.0f * std::acos(std::min(d, 1.0f)) * (180.0f / kPi);
}

// Normalised linear blend along the shorter arc; t is clamped to [0, 1].
inline Quat Nlerp(Quat a, Quat b, float t) {
  t = Clamp01(t);
  if (Dot(a, b) < 0.0f) b = Quat(-b.w, -b.x, -b.y, -b.z);
  const float s = 1.0f - t;
  return Normalize(
      Quat(a.w * s + b.w * t, a.x * s + b.x * t, a.y * s + b.y * t, a.z * s + b.z * t));
}

// Local point to parent space: scale, then rotate, then translate.
inline Vec3 TransformPoint(Vec3 position, Quat rotation, Vec3 scale, Vec3 point) {
  return position + rotation * (scale * point);
}

// Parent point to local space. An axis with zero scale has collapsed, so it reads 0 there
// rather than inf or NaN.
inline Vec3 InverseTransformPoint(Vec3 position, Quat rotation, Vec3 scale, Vec3 point) {
  const Vec3 unrotated = glm::conjugate(rotation) * (point - position);
  return Vec3(scale.x != 0.0f ? unrotated.x / scale.x : 0.0f,
              scale.y != 0.0f ? unrotated.y / scale.y : 0.0f,
              scale.z != 0.0f ? unrotated.z / scale.z : 0.0f);
}

// World scale as the componentwise product of local scales along a parent chain. Rotated
// parents would shear a child; like any lossy scale this ignores that.
inline Vec3 LossyScale(const Vec3* scales, std::size_t count) {
  Vec3 result(1.0f);
  for (std::size_t i = 0; i < count; ++i) result *= scales[i];
  return result;
}

}  // namespace math
}  // namespace tovel
