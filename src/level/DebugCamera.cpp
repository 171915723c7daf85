/*
 * Start climbs three parents from the camera's object and stores them only when the whole chain
 * exists, so the handles double as the ready flag that Update tests each frame. Update then walks
 * two tables in order, first turning the pivots and then shifting the yaw pivot. Both work on the
 * live transforms, so a later key sees what an earlier one did.
 */
#include "level/DebugCamera.h"

#include "platform/core/ContentError.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"

namespace tovel {

namespace {

// Passes null through, so calls can be chained up the hierarchy and only the last result needs a
// test.
Object* ParentOf(Object* object) {
  Transform* parent = object ? object->GetTransform().GetParent() : nullptr;
  return parent ? &parent->GetObject() : nullptr;
}

// Turns a pivot by the given angles and writes the result back through its Euler angles, as
// the pivots are kept.
void Turn(Object& pivot, Vec3 degrees) {
  Transform& t = pivot.GetTransform();
  // The new turn is multiplied on the right, so it is about the pivot's own axes as already
  // rotated, not its parent's.
  t.SetLocalEulerAngles(math::ToEuler(t.LocalRotation() * math::Euler(degrees)));
}

}  // namespace

void DebugCamera::Register(Registry& registry) {
  registry.Register<DebugCamera>("DebugCamera")
      .Field("rotationSpeed", &DebugCamera::rotationSpeed)
      .Field("movementSpeed", &DebugCamera::movementSpeed);
}

void DebugCamera::Start() {
  Object* r = ParentOf(&GetObject());
  Object* p = ParentOf(r);
  Object* y = ParentOf(p);
  if (!y) {
    ReportContentError(*this, "",
                       "needs a camera under three pivots (roll, pitch and yaw, as in the level's "
                       "camera rig)");
    return;
  }
  roll = r;
  pitch = p;
  yaw = y;
}

void DebugCamera::Update() {
  if (!yaw || !pitch) return;
  const Input& input = Runtime::Current()->GetInput();
  const Transform& camera = GetTransform();
  struct Turning {
    Key key;
    Object* pivot;
    Vec3 degrees;
  };
  const Turning turns[] = {
      {Key::Up, pitch.Get(), {-rotationSpeed, 0, 0}},
      {Key::Down, pitch.Get(), {rotationSpeed, 0, 0}},
      {Key::Right, yaw.Get(), {0, rotationSpeed, 0}},
      {Key::Left, yaw.Get(), {0, -rotationSpeed, 0}},
  };
  for (const Turning& turn : turns) {
    if (input.GetKey(turn.key)) Turn(*turn.pivot, turn.degrees);
  }
  // The camera's axes are read as each key applies, after the turns above.
  struct Moving {
    Key key;
    Vec3 (Transform::*axis)() const;
    float sign;
  };
  const Moving moves[] = {
      {Key::W, &Transform::Up, 1},      {Key::S, &Transform::Up, -1},
      {Key::D, &Transform::Right, 1},   {Key::A, &Transform::Right, -1},
      {Key::Q, &Transform::Forward, 1}, {Key::E, &Transform::Forward, -1},
  };
  Transform& pivot = yaw->GetTransform();
  for (const Moving& move : moves) {
    if (!input.GetKey(move.key)) continue;
    // The position is written back for each key, so held keys add up: at the default speed W and D
    // together move 0.2 along each axis, about 0.28 in all.
    pivot.SetPosition(pivot.Position() + (camera.*move.axis)() * (move.sign * movementSpeed));
  }
}

}  // namespace tovel
