#pragma once
// A camera: perspective (vertical field of view, near and far planes) or orthographic (half the
// vertical extent). It looks along its object's +Z with +Y up, in the world's left-handed
// frame, so a point at +X of a camera with identity rotation appears on the right half of the
// screen. Only the object's world position and rotation count; its scale is ignored.
//
// Screen points are pixels of the runtime's screen (Input::ScreenSize) with the origin at the
// bottom-left corner and y up; z is the depth in world units along the camera's forward axis.
// Main thread only.

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace tovel {

struct Ray {
  Vec3 origin{0, 0, 0};
  Vec3 direction{0, 0, 1};  // unit length
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
 public:
  bool _orthographic = false;
  float _fieldOfView = 60.0f;      // degrees, vertical; used within [0.01, 179]
  float _orthographicSize = 5.0f;  // half the vertical extent, world units
  float _nearClipPlane = 0.3f;
  float _farClipPlane = 1000.0f;
  bool _isMain = false;
  Color _backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};

  // The enabled camera marked main on an object active in hierarchy, the first in hierarchy
  // order (then component order); null when there is none.
  static Camera* Main();

  // The screen size in pixels (at least 1 x 1) and its width over its height.
  glm::ivec2 ScreenSize() const;
  float Aspect() const;

  // The ray from the near plane through the screen point. Perspective: it starts on the near
  // plane and points away from the camera's position; orthographic: it points along forward.
  Ray ScreenPointToRay(Vec2 screen) const;
  Ray ScreenPointToRay(Vec3 screen) const { return ScreenPointToRay(Vec2(screen.x, screen.y)); }
  // The world point at depth `screen.z` under the screen point. For a perspective camera,
  // depth 0 is the camera's own position whatever x and y are.
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  // Pixels and depth of a world point. A perspective camera has no screen position for a
  // point at depth 0 (on the plane through the camera); it reads as the screen centre. Points
  // behind the camera come out mirrored with a negative depth.
  Vec3 WorldToScreenPoint(Vec3 world) const;

  // For drawing (left-handed, OpenGL depth range -1 to 1): world to view, view to clip.
  glm::mat4 ViewMatrix() const;
  glm::mat4 ProjectionMatrix() const;

  // Perspective: half the picture's height one unit in front of the camera, tan(fov / 2).
  float HalfHeightAtUnitDepth() const;

 private:
  float OrthographicHalfHeight() const;
};

}  // namespace tovel
