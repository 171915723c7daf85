// The level-working aids (free camera, centre pick mark) and the decorations (circling object,
// a camera that faces its target, a light tinting its material).

#include <memory>

#include <gtest/gtest.h>

#include "app/GameTypes.h"
#include "level/CameraController.h"
#include "level/DebugCamera.h"
#include "level/DebugCenterMark.h"
#include "level/LightColors.h"
#include "level/Rotate.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Text.h"
#include "puzzle/GameLayer.h"
#include "support/Harness.h"

namespace tovel {
namespace {

// Each test builds a few objects, runs frames with Step and compares the resulting transforms,
// colours or first content error with values worked out by hand. The fixtures share one runtime
// per test: the base one registers the component types, and the camera one adds a chain of pivots
// on top of it. Vectors are compared component by component within a tolerance, because rotations
// go through floating-point trigonometry.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class DebugComponentsTest : public testing::RuntimeTest {
 protected:
  // Registration happens in the constructor so that it precedes the scene that the derived
  // DebugCameraTest builds in its own constructor.
  DebugComponentsTest() { RegisterAllTypes(registry()); }
};

TEST_F(DebugComponentsTest, RotateCirclesTheVerticalAxisKeepingItsOrientation) {
  Object& circling = Make("Circling");
  circling.GetTransform().SetPosition({1, 0, 0});
  // A starting yaw other than zero makes the last check meaningful: if the object turned along
  // with its orbit, it would end at 120, not 30.
  circling.GetTransform().SetEulerAngles({0, 30, 0});
  circling.AddComponent<Rotate>().speed = 90;
  // With x and z both 0 the orbit has no radius, so the object must stay where it is, at its own
  // height.
  Object& onAxis = Make("OnAxis");
  onAxis.GetTransform().SetPosition({0, 2, 0});
  onAxis.AddComponent<Rotate>().speed = 90;

  // The first frame has no time behind it; from there one second of game time is a quarter
  // turn: +90 about +Y takes +X to -Z.
  Step();
  ExpectNear(circling.GetTransform().Position(), {1, 0, 0});
  // Sixty steps of 1/60 s at 90 degrees per second add up to 90 degrees. Rounding gathers over the
  // sixty turns, hence the wider tolerance on the position.
  Step(60, 1.0 / 60.0);
  ExpectNear(circling.GetTransform().Position(), {0, 0, -1}, 2e-3f);
  ExpectNear(circling.GetTransform().EulerAngles(), {0, 30, 0});
  ExpectNear(onAxis.GetTransform().Position(), {0, 2, 0});
}

TEST_F(DebugComponentsTest, RotatePointAroundPivotTurnsAboutThePivot) {
  struct Case {
    Vec3 point, pivot, angles, expected;
  };
  // The offset from the pivot is turned and the pivot added back: in the second row (2,0,0) -
  // (1,0,0) = (1,0,0), half a turn gives (-1,0,0), and the pivot brings it to the origin. In the
  // last row the offset is zero, so no angles can move the point.
  const Case cases[] = {
      {{1, 0, 0}, {0, 0, 0}, {0, 90, 0}, {0, 0, -1}},
      {{2, 0, 0}, {1, 0, 0}, {0, 180, 0}, {0, 0, 0}},
      {{0, 1, 0}, {0, 0, 0}, {90, 0, 0}, {0, 0, 1}},
      {{3, 4, 5}, {3, 4, 5}, {10, 20, 30}, {3, 4, 5}},
  };
  for (const Case& c : cases) {
    ExpectNear(Rotate::RotatePointAroundPivot(c.point, c.pivot, c.angles), c.expected);
  }
}

class DebugCameraTest : public DebugComponentsTest {
 protected:
  DebugCameraTest() {
    // The camera hangs below roll, pitch and yaw, so turning or moving the yaw pivot carries
    // everything under it. The pitch of 30 tilts the camera's axes away from the world's, which
    // the movement test relies on.
    BuildScene([&] {
      yaw = &Make("CameraYaw");
      pitch = &Make("CameraPitch", yaw);
      pitch->GetTransform().SetLocalEulerAngles({30, 0, 0});
      Object& roll = Make("CameraRoll", pitch);
      camera = &Make("Camera", &roll);
      camera->GetTransform().SetLocalPosition({0, 0, -10});
      camera->AddComponent<DebugCamera>();
    });
    // This frame runs before any key is down, so the tests count their key frames from a camera
    // that has already started.
    Step();
  }
  // Only the press is pushed, so the key stays down over later steps until a test pushes KeyUp.
  void Hold(Key key) { input().Push(InputEvent::KeyDown(key)); }

  Object* yaw = nullptr;
  Object* pitch = nullptr;
  Object* camera = nullptr;
};

TEST_F(DebugCameraTest, ArrowKeysTurnThePivotsByTheSpeedPerFrame) {
  Hold(Key::Up);
  Step();
  // One frame of Up takes 0.2 degrees off the pitch: 30 - 0.2 = 29.8.
  EXPECT_NEAR(pitch->GetTransform().LocalEulerAngles().x, 29.8f, 1e-3f);
  Hold(Key::Right);
  Step(2);  // Up still held: two more frames of it
  EXPECT_NEAR(pitch->GetTransform().LocalEulerAngles().x, 29.4f, 1e-3f);
  EXPECT_NEAR(yaw->GetTransform().LocalEulerAngles().y, 0.4f, 1e-3f);
}

TEST_F(DebugCameraTest, OppositeKeysHeldTogetherCancelWithinTheFrame) {
  Hold(Key::Up);
  Hold(Key::Down);
  Hold(Key::Left);
  Hold(Key::Right);
  Step(3);
  EXPECT_NEAR(pitch->GetTransform().LocalEulerAngles().x, 30.0f, 1e-3f);
  const float yawAngle = yaw->GetTransform().LocalEulerAngles().y;
  // An angle a hair below zero may be read back as nearly 360, so 359.9999 is folded to -0.0001
  // before the comparison.
  EXPECT_NEAR(yawAngle > 180 ? yawAngle - 360 : yawAngle, 0.0f, 1e-3f);
}

TEST_F(DebugCameraTest, LetterKeysMoveTheYawPivotAlongTheCamerasAxes) {
  struct Case {
    Key key;
    // A pointer to a const member function lets each row name the camera axis, which is then read
    // from the live transform.
    Vec3 (Transform::*axis)() const;
    float sign;
  };
  const Case cases[] = {
      {Key::W, &Transform::Up, 1},      {Key::S, &Transform::Up, -1},
      {Key::D, &Transform::Right, 1},   {Key::A, &Transform::Right, -1},
      {Key::Q, &Transform::Forward, 1}, {Key::E, &Transform::Forward, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(KeyName(c.key));
    const Vec3 before = yaw->GetTransform().Position();
    // The axis is read from the camera, but the movement is measured on the yaw pivot, two
    // different objects.
    const Vec3 axis = (camera->GetTransform().*c.axis)();
    Hold(c.key);
    Step();
    input().Push(InputEvent::KeyUp(c.key));
    // A frame passes with the key released before the distance is measured, so the 0.2 also shows
    // that movement stops on release, and the next row starts with no key down.
    Step();
    ExpectNear(yaw->GetTransform().Position() - before, axis * (0.2f * c.sign));
  }
}

TEST_F(DebugComponentsTest, ADebugCameraWithoutItsPivotsIsOneContentError) {
  BuildScene([&] { Make("Camera").AddComponent<DebugCamera>(); });
  Step(3);
  EXPECT_NE(runtime().FirstContentError().find("DebugCamera"), std::string::npos)
      << runtime().FirstContentError();
}

TEST_F(DebugComponentsTest, TheCentreMarkIsGreenOverABlockAndGreyElsewhere) {
  Physics physics(runtime());
  Camera* camera = nullptr;
  BoxCollider* pick = nullptr;
  Text* mark = nullptr;
  BuildScene([&] {
    Object& eye = Make("Camera");
    eye.GetTransform().SetPosition({0, 0, -10});
    camera = &eye.AddComponent<Camera>();
    camera->_isMain = true;
    Object& block = Make("Pick");
    block.SetLayer(GameLayer::kPick);
    pick = &block.AddComponent<BoxCollider>();
    Object& other = Make("Solid");
    other.SetLayer(GameLayer::kSolid);
    // The solid box at z -5 stands between the camera at -10 and the pick box at 0, so a check
    // that took the nearest box of whatever layer would stop at it.
    other.GetTransform().SetPosition({0, 0, -5});
    other.AddComponent<BoxCollider>();
    Object& markObject = Make("CenterMark");
    mark = &markObject.AddComponent<Text>();
    markObject.AddComponent<DebugCenterMark>();
  });
  Step(2);
  EXPECT_EQ(mark->GetColor(), DebugCenterMark::kHitColor) << "the solid box in front is ignored";
  // Five units sideways takes the pick box off the centre line while the solid box stays on it, so
  // grey also shows that a solid box alone does not count.
  pick->GetTransform().SetPosition({5, 0, 0});
  Step(2);
  EXPECT_EQ(mark->GetColor(), DebugCenterMark::kMissColor);
}

TEST_F(DebugComponentsTest, CameraControllerFacesItsTargetWithUpKeptUp) {
  Object* looker = nullptr;
  Object* target = nullptr;
  BuildScene([&] {
    target = &Make("Target");
    target->GetTransform().SetPosition({3, -2, 4});
    looker = &Make("Looker");
    looker->GetTransform().SetPosition({0, 1, 0});
    looker->AddComponent<CameraController>().target = target;
  });
  Step();
  const Transform& t = looker->GetTransform();
  // The direction is target minus looker: (3,-2,4) - (0,1,0) = (3,-3,4).
  ExpectNear(t.Forward(), glm::normalize(Vec3(3, -3, 4)));
  EXPECT_NEAR(t.Right().y, 0.0f, 1e-5f) << "no roll";
  // The target is now level with the looker and behind it, so a second frame must turn it again,
  // to (0,-6) in x and z, which is -Z.
  target->GetTransform().SetPosition({0, 1, -6});
  Step();
  ExpectNear(t.Forward(), {0, 0, -1});
}

TEST_F(DebugComponentsTest, LightColorsTintsTheSharedMaterialOfEveryUser) {
  auto shared = std::make_shared<Material>(Color{1, 1, 1, 1});
  Light* light = nullptr;
  MeshRenderer* other = nullptr;
  BuildScene([&] {
    Object& lamp = Make("Lamp");
    lamp.AddComponent<MeshRenderer>().SetSharedMaterial(shared);
    light = &lamp.AddComponent<Light>();
    light->_color = Color{1.0f, 0.5f, 0.25f, 1.0f};
    lamp.AddComponent<LightColors>();
    other = &Make("Other").AddComponent<MeshRenderer>();
    other->SetSharedMaterial(shared);
  });
  Step();
  EXPECT_EQ(shared->GetColor(), (Color{1.0f, 0.5f, 0.25f, 1.0f}));
  // Changing the light after the first frame shows that the tint is renewed while running, and
  // reading it through the other renderer shows that the material is shared, not copied.
  light->_color = Color{0.2f, 0.4f, 0.6f, 1.0f};
  Step();
  EXPECT_EQ(other->DrawnColor(), (Color{0.2f, 0.4f, 0.6f, 1.0f}));
}

TEST_F(DebugComponentsTest, DecorationsMissingWhatTheyNeedAreContentErrors) {
  struct Case {
    const char* type;
    // The lambdas in the table capture nothing, so they convert to plain function pointers.
    void (*build)(Object&);
  };
  const Case cases[] = {
      {"CameraController", [](Object& o) { o.AddComponent<CameraController>(); }},
      {"LightColors", [](Object& o) { o.AddComponent<LightColors>(); }},
      {"DebugCenterMark", [](Object& o) { o.AddComponent<DebugCenterMark>(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Each row needs a fresh runtime: the first content error is the one examined, and one left
    // from an earlier row would name another type.
    RestartRuntime();
    BuildScene([&] { c.build(Make("Decoration")); });
    Step(3);
    EXPECT_NE(runtime().FirstContentError().find(c.type), std::string::npos)
        << runtime().FirstContentError();
  }
}

}  // namespace
}  // namespace tovel
