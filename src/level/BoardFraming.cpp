#include "level/BoardFraming.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "level/GameValue.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"

namespace tovel {

namespace {

// The yaw and pitch limits are tried at these many evenly spread angles each, ends included:
// the distance a corner needs changes smoothly with the angles, and the margin covers what
// falls between two samples.
constexpr int kYawSamples = 31;
constexpr int kPitchSamples = 13;

const Transform* AncestorNamed(const Transform& from, const std::string& name) {
  for (const Transform* t = from.GetParent(); t; t = t->GetParent()) {
    if (t->GetObject().GetName() == name) return t;
  }
  return nullptr;
}

bool IsInside(const Transform& t, const Transform& root) {
  for (const Transform* a = &t; a; a = a->GetParent()) {
    if (a == &root) return true;
  }
  return false;
}

}  // namespace

void BoardFraming::Register(Registry& registry) {
  registry.Register<BoardFraming>("BoardFraming").Field("_margin", &BoardFraming::_margin);
}

float BoardFraming::FittedDistance() const {
  const Camera* camera = GetComponent<Camera>();
  const Transform& cameraT = GetTransform();
  const Transform* roll = cameraT.GetParent();
  const Transform* pitch = AncestorNamed(cameraT, GameValue::cameraPitch);
  const Transform* yaw = AncestorNamed(cameraT, GameValue::cameraYaw);
  if (!camera || camera->_orthographic || !roll || !pitch || !yaw || !yaw->GetParent()) return 0;
  const Transform& level = *yaw->GetParent();

  // Every corner of every renderer's unit box in the level's variant, the rig's own left out.
  std::vector<Vec3> corners;
  for (MeshRenderer* renderer : level.GetObject().GetComponentsInChildren<MeshRenderer>()) {
    const Transform& t = renderer->GetTransform();
    if (!renderer->IsEnabled() || IsInside(t, *yaw)) continue;
    for (int c = 0; c < 8; ++c) {
      corners.push_back(t.TransformPoint(
          Vec3((c & 1) ? 0.5f : -0.5f, (c & 2) ? 0.5f : -0.5f, (c & 4) ? 0.5f : -0.5f)));
    }
  }
  if (corners.empty()) return 0;

  const float margin = std::clamp(_margin, 0.0f, 0.45f);
  const float ty = camera->HalfHeightAtUnitDepth() * (1.0f - margin);
  const float tx = camera->HalfHeightAtUnitDepth() * camera->Aspect() * (1.0f - margin);
  const Quat above = yaw->GetParent()->Rotation();
  const Vec3 pivot = yaw->Position();
  float needed = 0;
  for (int i = 0; i < kYawSamples; ++i) {
    const float yawAngle =
        GameValue::cameraYawMin + (GameValue::cameraYawMax - GameValue::cameraYawMin) *
                                      static_cast<float>(i) / (kYawSamples - 1);
    for (int j = 0; j < kPitchSamples; ++j) {
      const float pitchAngle =
          GameValue::cameraPitchMin + (GameValue::cameraPitchMax - GameValue::cameraPitchMin) *
                                          static_cast<float>(j) / (kPitchSamples - 1);
      // The rig as the orbit would set it: the pivots' own offsets and the roll and camera turns
      // kept, the camera moved along the roll pivot's -Z only.
      const Quat yawTurn = above * math::Euler(0, yawAngle, 0);
      const Quat pitchTurn = yawTurn * math::Euler(pitchAngle, 0, 0);
      const Quat rollTurn = pitchTurn * roll->LocalRotation();
      const Vec3 rollAt =
          pivot + yawTurn * pitch->LocalPosition() + pitchTurn * roll->LocalPosition();
      const Vec3 side(cameraT.LocalPosition().x, cameraT.LocalPosition().y, 0);
      const Quat view = rollTurn * cameraT.LocalRotation();
      const Quat toView = glm::inverse(view);
      // At distance d the camera stands at rollAt + rollTurn * (side - d Z); a corner p is seen
      // at toView (p - rollAt - rollTurn side) + d (toView rollTurn Z).
      const Vec3 back = toView * (rollTurn * Vec3(0, 0, 1));
      for (const Vec3& p : corners) {
        const Vec3 r = toView * (p - rollAt - rollTurn * side);
        // Inside the picture: |x| <= z tx and |y| <= z ty, with (x, y, z) = r + d back. Each
        // bound gives the least d that keeps it, where moving back helps at all (for a camera
        // looking along its pivot's Z, back is (0, 0, 1) and every bound does).
        auto least = [&needed](float over, float gain) {
          if (gain > 1e-6f) needed = std::max(needed, over / gain);
        };
        for (const float s : {1.0f, -1.0f}) {
          least(s * r.x - tx * r.z, tx * back.z - s * back.x);
          least(s * r.y - ty * r.z, ty * back.z - s * back.y);
        }
        least(camera->_nearClipPlane - r.z, back.z);
      }
    }
  }
  return needed;
}

void BoardFraming::LateUpdate() {
  Camera* camera = GetComponent<Camera>();
  if (!camera) return;
  const Fit now{camera->ScreenSize(),      GameValue::cameraYawMin,   GameValue::cameraYawMax,
                GameValue::cameraPitchMin, GameValue::cameraPitchMax, _margin};
  if (_done && now == _fitted) return;
  _done = true;
  _fitted = now;
  const float distance = FittedDistance();
  if (distance <= 0) return;
  Transform& t = GetTransform();
  const Vec3 local = t.LocalPosition();
  t.SetLocalPosition(Vec3(local.x, local.y, -distance));
}

}  // namespace tovel
