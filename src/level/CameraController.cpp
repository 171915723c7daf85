#include "level/CameraController.h"

#include "platform/core/ContentError.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/core/Transform.h"

namespace tovel {

void CameraController::Register(Registry& registry) {
  registry.Register<CameraController>("CameraController")
      .Field("target", &CameraController::target);
}

void CameraController::Update() {
  if (!target) {
    if (!_reported) ReportContentError(*this, "target", "is not set");
    _reported = true;
    return;
  }
  Transform& self = GetTransform();
  const Vec3 towards = target->GetTransform().Position() - self.Position();
  // On the target itself there is nowhere to look: keep the last orientation.
  if (towards == Vec3(0.0f)) return;
  self.SetRotation(math::LookRotation(towards));
}

}  // namespace tovel
