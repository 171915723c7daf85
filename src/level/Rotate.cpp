/*
 * Turns the object's current position a little further about the origin on each update, so its
 * radius and height stay as placed.
 */
#include "level/Rotate.h"

#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/core/Transform.h"

namespace tovel {

void Rotate::Register(Registry& registry) {
  registry.Register<Rotate>("Rotate").Field("speed", &Rotate::speed);
}

Vec3 Rotate::RotatePointAroundPivot(Vec3 point, Vec3 pivot, Vec3 angles) {
  return math::Euler(angles) * (point - pivot) + pivot;
}

void Rotate::Update() {
  Transform& t = GetTransform();
  // At speed 90, a frame of 0.5 s turns it 45 degrees.
  t.SetPosition(RotatePointAroundPivot(t.Position(), Vec3(0.0f),
                                       Vec3(0.0f, speed * Time::deltaTime(), 0.0f)));
}

}  // namespace tovel
