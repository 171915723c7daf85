// The camera: which one is main, where world points land on the screen (left-handed, origin at
// the bottom-left), screen points back to world points and rays, and the matrices the drawing
// will use agreeing with all of that.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include "platform/render/Camera.h"
#include "support/Harness.h"

namespace tovel::testing {
namespace {

constexpr float kTol = 1e-3f;  // pixels and world units alike

// Checks the components one at a time, so a failure names the axis that is off. Callers pass a
// tighter tolerance for directions and for the camera's own position, where pixel-sized slack
// would hide an error.
void ExpectNear(Vec3 expected, Vec3 actual, float tolerance = kTol) {
  EXPECT_NEAR(expected.x, actual.x, tolerance) << "x";
  EXPECT_NEAR(expected.y, actual.y, tolerance) << "y";
  EXPECT_NEAR(expected.z, actual.z, tolerance) << "z";
}

class CameraTest : public RuntimeTest {
 protected:
  // The size travels as an input event, so a Step follows to let the runtime take it in. Call this
  // before mapping any point: pixel results depend on it.
  void SetScreen(int width, int height) {
    input().Push(InputEvent::ScreenSize(width, height));
    Step();
  }
  // Leaves the camera unmarked as main and its lens fields at their defaults; each test sets what
  // it depends on. The camera lives on in the world until the test destroys its object.
  Camera& MakeCamera(Vec3 position = {0, 0, 0}, Vec3 euler = {0, 0, 0}, Object* parent = nullptr) {
    Object& object = Make("Camera", parent);
    object.GetTransform().SetPosition(position);
    object.GetTransform().SetEulerAngles(euler);
    return object.AddComponent<Camera>();
  }
};

TEST_F(CameraTest, MainIsTheFirstEnabledMainCameraOnAnActiveObjectInHierarchyOrder) {
  EXPECT_EQ(Camera::Main(), nullptr);
  Object& early = Make("Early");
  Camera& plain = MakeCamera();
  EXPECT_EQ(Camera::Main(), nullptr) << "a camera not marked main";
  Camera& root = MakeCamera();
  root._isMain = true;
  EXPECT_EQ(Camera::Main(), &root);
  // Made later but under an earlier root, so first in hierarchy order.
  Camera& child = MakeCamera({0, 0, 0}, {0, 0, 0}, &early);
  child._isMain = true;
  EXPECT_EQ(Camera::Main(), &child);

  // Each change takes away the current winner in a different way: the component disabled, then its
  // parent deactivated, then the other camera's own object deactivated. After the last one, only
  // the unmarked camera is left, which does not count.
  child.SetEnabled(false);
  EXPECT_EQ(Camera::Main(), &root);
  child.SetEnabled(true);
  early.SetActive(false);
  EXPECT_EQ(Camera::Main(), &root);
  root.GetObject().SetActive(false);
  EXPECT_EQ(Camera::Main(), nullptr);
  early.SetActive(true);
  // Early is active again, so the child would be main once more. It is destroyed with no Step
  // before the check, so Main has to pass over it at once. The root is still inactive, which
  // leaves nothing.
  world().Destroy(child.GetObject());
  EXPECT_EQ(Camera::Main(), nullptr);
  plain._isMain = true;
  EXPECT_EQ(Camera::Main(), &plain);
}

// Two rows traced. Wide screen: at depth 1 the half height is 1 and the half width 2, so x = 1 is
// half way to the right edge: (0.5 + 1) / 2 * 2000 = 1500. Orthographic lower left: the half width
// is 5 * 1000 / 500 = 10, so x = -5 gives (-0.5 + 1) / 2 * 1000 = 250, whatever the depth.
TEST_F(CameraTest, WorldPointsLandLeftHandedWithTheOriginAtTheBottomLeft) {
  struct Case {
    const char* what;
    glm::ivec2 screen;
    bool orthographic;
    Vec3 euler;
    Vec3 world;
    Vec3 expected;  // pixels and depth
  };
  // Field of view 90: at depth d the screen spans d either side vertically. Orthographic size 5:
  // 5 either side vertically; the width follows the aspect.
  const std::vector<Case> cases = {
      {"+X is on the right", {1000, 1000}, false, {0, 0, 0}, {1, 0, 1}, {1000, 500, 1}},
      {"-X is on the left", {1000, 1000}, false, {0, 0, 0}, {-1, 0, 1}, {0, 500, 1}},
      {"+Y is at the top", {1000, 1000}, false, {0, 0, 0}, {0, 1, 1}, {500, 1000, 1}},
      {"below the centre", {1000, 1000}, false, {0, 0, 0}, {0, -0.5f, 1}, {500, 250, 1}},
      {"further away is nearer the centre",
       {1000, 1000},
       false,
       {0, 0, 0},
       {2, 0, 4},
       {750, 500, 4}},
      {"a wide screen", {2000, 1000}, false, {0, 0, 0}, {1, 0, 1}, {1500, 500, 1}},
      {"turned +90 about Y: forward is +X, right is -Z",
       {1000, 1000},
       false,
       {0, 90, 0},
       {5, 0, -5},
       {1000, 500, 5}},
      {"orthographic right edge", {1000, 500}, true, {0, 0, 0}, {10, 0, 3}, {1000, 250, 3}},
      {"orthographic top edge", {1000, 500}, true, {0, 0, 0}, {0, 5, 7}, {500, 500, 7}},
      {"orthographic lower left", {1000, 500}, true, {0, 0, 0}, {-5, -2.5f, 2}, {250, 125, 2}},
  };
  // The orthographic size is not set here, so those rows count on the camera's default being 5. A
  // changed default would move their expected pixels.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetScreen(c.screen.x, c.screen.y);
    Camera& camera = MakeCamera({0, 0, 0}, c.euler);
    camera._fieldOfView = 90;
    camera._orthographic = c.orthographic;
    ExpectNear(c.expected, camera.WorldToScreenPoint(c.world));
    world().Destroy(camera.GetObject());
  }
}

// Round trips prove that the two mappings undo each other, not that either is right: an error
// mirrored in both would pass. The absolute positions are pinned by the table of the test before.
TEST_F(CameraTest, ScreenPointsGoBackToTheWorldPointsTheyCameFrom) {
  SetScreen(1080, 1920);
  const Vec3 screens[] = {{540, 960, 5}, {0, 0, 1}, {1080, 1920, 12.5f}, {100, 1700, 0.3f}};
  for (bool orthographic : {false, true}) {
    SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
    Camera& camera = MakeCamera({3, 7, -12}, {30, 200, 10});
    camera._orthographic = orthographic;
    camera._orthographicSize = 4;
    for (Vec3 screen : screens) {
      ExpectNear(screen, camera.WorldToScreenPoint(camera.ScreenToWorldPoint(screen)));
    }
    // The other direction, starting from the world. With a yaw of 200 degrees this point lies
    // behind the camera, so its depth is negative and the round trip must hold there too.
    const Vec3 point(1, 2, 3);
    ExpectNear(point, camera.ScreenToWorldPoint(camera.WorldToScreenPoint(point)));
    world().Destroy(camera.GetObject());
  }
}

// In perspective the visible span shrinks in proportion to depth, so at depth 0 every pixel falls
// together on the camera, even pixels outside the screen such as (-50, 4000).
TEST_F(CameraTest, APerspectiveCameraAtDepthZeroIsItsOwnPosition) {
  SetScreen(1080, 1920);
  Camera& camera = MakeCamera({3, 7, -12}, {30, 200, 10});
  for (Vec2 screen : {Vec2(0, 0), Vec2(540, 960), Vec2(1080, 13), Vec2(-50, 4000)}) {
    ExpectNear({3, 7, -12}, camera.ScreenToWorldPoint(Vec3(screen, 0)), 1e-5f);
  }
  // The plane through the camera has no screen position: it reads as the centre.
  camera.GetTransform().SetRotation(math::Identity());
  // With no rotation the offset from the camera is exactly (1, 0, 0), so the depth is exactly 0
  // and there is nothing to divide by. The expected result is the middle of 1080 by 1920.
  ExpectNear({540, 960, 0}, camera.WorldToScreenPoint(Vec3(4, 7, -12)));
}

TEST_F(CameraTest, RaysStartOnTheNearPlaneAndRunThroughTheScreenPoint) {
  SetScreen(1080, 1920);
  const Vec2 screens[] = {{540, 960}, {0, 0}, {1080, 1920}, {200, 1500}};
  for (bool orthographic : {false, true}) {
    SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
    Camera& camera = MakeCamera({-2, 5, 4}, {45, 120, 0});
    camera._orthographic = orthographic;
    camera._nearClipPlane = 0.5f;
    const Transform& t = camera.GetTransform();
    for (Vec2 screen : screens) {
      SCOPED_TRACE(::testing::Message() << screen.x << ", " << screen.y);
      const Ray ray = camera.ScreenPointToRay(screen);
      EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
      // Depth is measured along the camera's forward axis, not along the ray, so the origin reads
      // 0.5 at the corners of the screen as well as at its centre.
      ExpectNear(Vec3(screen, 0.5f), camera.WorldToScreenPoint(ray.origin));
      // Every depth under the point lies on the ray, ahead of its origin.
      for (float depth : {1.0f, 10.0f, 300.0f}) {
        const Vec3 p = camera.ScreenToWorldPoint(Vec3(screen, depth));
        const Vec3 along = p - ray.origin;
        // The direction has unit length, so the cross product's length is the point's distance
        // from the ray. The allowance grows with depth because float error does.
        EXPECT_NEAR(glm::length(glm::cross(along, ray.direction)), 0.0f, 1e-3f * depth);
        EXPECT_GT(glm::dot(along, ray.direction), 0.0f);
      }
      if (orthographic) {
        ExpectNear(t.Forward(), ray.direction, 1e-5f);
      }
    }
    ExpectNear(t.Forward(), camera.ScreenPointToRay(Vec2(540, 960)).direction, 1e-5f);
    world().Destroy(camera.GetObject());
  }
}

TEST_F(CameraTest, TheDrawingMatricesAgreeWithTheScreenMapping) {
  SetScreen(1280, 720);
  const Vec3 points[] = {{0, 0, 10}, {3, -1, 6}, {-4, 2, 20}, {1, 1, 1}};
  for (bool orthographic : {false, true}) {
    SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
    Camera& camera = MakeCamera({1, 2, -3}, {10, 20, 5});
    camera._orthographic = orthographic;
    camera._nearClipPlane = 0.5f;
    camera._farClipPlane = 50.0f;
    const glm::mat4 viewProjection = camera.ProjectionMatrix() * camera.ViewMatrix();
    // The points are given in camera space, so z is the depth: from 1 to 20, between the clip
    // planes at 0.5 and 50.
    for (Vec3 local : points) {
      const Vec3 point = camera.GetTransform().TransformPoint(local);
      const glm::vec4 clip = viewProjection * glm::vec4(point, 1.0f);
      const Vec3 ndc = Vec3(clip) / clip.w;
      const Vec3 screen = camera.WorldToScreenPoint(point);
      EXPECT_NEAR((ndc.x + 1) * 0.5f * 1280, screen.x, kTol);
      EXPECT_NEAR((ndc.y + 1) * 0.5f * 720, screen.y, kTol);
      if (!orthographic) {
        EXPECT_NEAR(clip.w, screen.z, 1e-4f) << "perspective w is the depth";
      }
    }
    // The near and far planes map to the ends of the OpenGL depth range.
    for (auto [depth, ndcZ] : {std::pair(0.5f, -1.0f), std::pair(50.0f, 1.0f)}) {
      const Vec3 point = camera.ScreenToWorldPoint(Vec3(300, 200, depth));
      const glm::vec4 clip = viewProjection * glm::vec4(point, 1.0f);
      EXPECT_NEAR(clip.z / clip.w, ndcZ, 1e-4f) << "depth " << depth;
    }
    world().Destroy(camera.GetObject());
  }
}

}  // namespace
}  // namespace tovel::testing
