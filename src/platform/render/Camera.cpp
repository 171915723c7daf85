/*
 * Converts between screen pixels, world points and clip space, and finds the main camera. The
 * point conversions scale by half the picture's height, taken from the field of view or the
 * orthographic size, and by the aspect; ProjectionMatrix uses the same settings with the same
 * limits, so picking and drawing agree. Nothing is cached: the screen size and the object's
 * transform are read afresh, so a change shows at the next call.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"

namespace tovel {

namespace {
// The default until a backend reports the real size, as Input has it.
constexpr glm::ivec2 kScreenWithoutRuntime{1080, 1920};
}  // namespace

Camera* Camera::Main() {
  World* world = World::Current();
  if (!world) return nullptr;
  for (Object* object : world->HierarchyOrder()) {
    if (!object->ActiveInHierarchy()) continue;
    for (std::size_t i = 0; i < object->ComponentCount(); ++i) {
      auto* camera = dynamic_cast<Camera*>(&object->GetComponentAt(i));
      if (camera && camera->_isMain && camera->IsEnabled() && !camera->IsDestroyed()) {
        return camera;
      }
    }
  }
  return nullptr;
}

glm::ivec2 Camera::ScreenSize() const {
  Runtime* runtime = Runtime::Current();
  const glm::ivec2 size = runtime ? runtime->GetInput().ScreenSize() : kScreenWithoutRuntime;
  // Keeps Aspect and the pixel conversions from dividing by zero when a side is reported as 0.
  return glm::ivec2(std::max(size.x, 1), std::max(size.y, 1));
}

float Camera::Aspect() const {
  const glm::ivec2 size = ScreenSize();
  return static_cast<float>(size.x) / static_cast<float>(size.y);
}

float Camera::HalfHeightAtUnitDepth() const {
  // The clamp has to match the one in ProjectionMatrix, or picking would drift from the picture.
  // kPi / 360 halves the angle and turns it into radians in one step: 60 degrees gives tan(30
  // degrees), about 0.577.
  const float fov = std::clamp(_fieldOfView, 0.01f, 179.0f);
  return std::tan(fov * (math::kPi / 360.0f));
}

float Camera::OrthographicHalfHeight() const {
  // A zero size would divide by zero when projecting.
  return std::max(std::fabs(_orthographicSize), 1e-6f);
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  const glm::ivec2 size = ScreenSize();
  // Pixels become -1 to 1 across the screen: at a width of 1080, x = 810 gives 2 * 810 / 1080 - 1
  // = 0.5.
  const float nx = 2.0f * screen.x / static_cast<float>(size.x) - 1.0f;
  const float ny = 2.0f * screen.y / static_cast<float>(size.y) - 1.0f;
  const float halfHeight =
      _orthographic ? OrthographicHalfHeight() : HalfHeightAtUnitDepth() * screen.z;
  const Vec3 view(nx * halfHeight * Aspect(), ny * halfHeight, screen.z);
  const Transform& t = GetTransform();
  return t.Position() + t.Rotation() * view;
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
  Ray ray;
  ray.origin = ScreenToWorldPoint(Vec3(screen.x, screen.y, _nearClipPlane));
  if (_orthographic) {
    ray.direction = GetTransform().Forward();
    return ray;
  }
  const glm::ivec2 size = ScreenSize();
  const float nx = 2.0f * screen.x / static_cast<float>(size.x) - 1.0f;
  const float ny = 2.0f * screen.y / static_cast<float>(size.y) - 1.0f;
  const float halfHeight = HalfHeightAtUnitDepth();
  // Through the point at depth 1 rather than from the origin, so a near plane of 0 still
  // gives a direction.
  const Vec3 view(nx * halfHeight * Aspect(), ny * halfHeight, 1.0f);
  ray.direction = glm::normalize(GetTransform().Rotation() * view);
  return ray;
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  const Transform& t = GetTransform();
  // The conjugate of a unit quaternion is its inverse, so this undoes the last step of
  // ScreenToWorldPoint.
  const Vec3 view = glm::conjugate(t.Rotation()) * (world - t.Position());
  const glm::ivec2 size = ScreenSize();
  float halfHeight = OrthographicHalfHeight();
  if (!_orthographic) {
    // Depth 0 would make halfHeight 0 and the divisions below meaningless.
    if (view.z == 0.0f) {
      return Vec3(0.5f * static_cast<float>(size.x), 0.5f * static_cast<float>(size.y), 0.0f);
    }
    halfHeight = HalfHeightAtUnitDepth() * view.z;
  }
  const float nx = view.x / (halfHeight * Aspect());
  const float ny = view.y / halfHeight;
  return Vec3((nx + 1.0f) * 0.5f * static_cast<float>(size.x),
              (ny + 1.0f) * 0.5f * static_cast<float>(size.y), view.z);
}

glm::mat4 Camera::ViewMatrix() const {
  const Transform& t = GetTransform();
  const glm::mat4 unrotate = glm::mat4_cast(glm::conjugate(t.Rotation()));
  // glm::translate multiplies on the right, so a point is first moved by the negated position and
  // then unrotated, as in WorldToScreenPoint.
  return glm::translate(unrotate, -t.Position());
}

glm::mat4 Camera::ProjectionMatrix() const {
  const float aspect = Aspect();
  if (_orthographic) {
    const float h = OrthographicHalfHeight();
    return glm::orthoLH_NO(-h * aspect, h * aspect, -h, h, _nearClipPlane, _farClipPlane);
  }
  const float fov = std::clamp(_fieldOfView, 0.01f, 179.0f);
  return glm::perspectiveLH_NO(glm::radians(fov), aspect, _nearClipPlane, _farClipPlane);
}

}  // namespace tovel
