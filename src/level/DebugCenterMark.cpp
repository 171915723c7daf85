/*
 * Start looks the text up once, and each Update casts one ray and recolours that text from the
 * result. No hit state is carried from one frame to the next.
 */
#include "level/DebugCenterMark.h"

#include "platform/core/ContentError.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/ui/Text.h"
#include "puzzle/GameLayer.h"

namespace tovel {

void DebugCenterMark::Register(Registry& registry) {
  registry.Register<DebugCenterMark>("DebugCenterMark");
}

void DebugCenterMark::Start() {
  _centerMark = GetComponent<Text>();
  if (!_centerMark) ReportContentError(*this, "", "needs a Text on its object");
}

void DebugCenterMark::Update() {
  if (!_centerMark) return;
  // Stays false when the camera or physics is absent, so the mark takes the miss colour instead of
  // keeping an old one.
  bool hit = false;
  Camera* camera = Camera::Main();
  Physics* physics = Physics::Current();
  if (camera && physics) {
    const glm::ivec2 screen = camera->ScreenSize();
    // A 1920 by 1080 screen gives the point (960, 540).
    const Ray ray = camera->ScreenPointToRay(Vec2(screen.x * 0.5f, screen.y * 0.5f));
    RayQuery query;
    query.origin = ray.origin;
    query.direction = ray.direction;
    query.layerMask = GameLayer::Mask(GameLayer::kPick);
    RayHit found;
    hit = physics->Raycast(query, found);
  }
  _centerMark->SetColor(hit ? kHitColor : kMissColor);
}

}  // namespace tovel
