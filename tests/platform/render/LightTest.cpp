// Lights: the one the renderer lights with, and the direction a light shines in.

#include <gmock/gmock.h>

#include "platform/render/Light.h"
#include "support/Harness.h"

namespace tovel::testing {
namespace {

// Checks which light the static lookup returns as lights are added, disabled and deactivated, and
// that a light's direction follows its object's rotation.
class LightTest : public RuntimeTest {};

TEST_F(LightTest, TheFirstEnabledLightOnAnActiveObjectCounts) {
  EXPECT_EQ(Light::First(), nullptr);
  Object& lamps = Make("Lamps");
  Light& sun = Make("Sun").AddComponent<Light>();
  EXPECT_EQ(Light::First(), &sun);
  Light& fill = Make("Fill", &lamps).AddComponent<Light>();
  EXPECT_EQ(Light::First(), &fill) << "earlier in hierarchy order";
  fill.SetEnabled(false);
  EXPECT_EQ(Light::First(), &sun);
  fill.SetEnabled(true);
  // The light on fill is enabled again here, so this step shows that an inactive parent is enough
  // to rule a light out.
  lamps.SetActive(false);
  EXPECT_EQ(Light::First(), &sun);
  sun.GetObject().SetActive(false);
  EXPECT_EQ(Light::First(), nullptr);
}

TEST_F(LightTest, ALightShinesAlongItsObjectsForwardAxis) {
  Light& light = Make("Sun").AddComponent<Light>();
  const std::pair<Vec3, Vec3> cases[] = {
      {{0, 0, 0}, {0, 0, 1}},
      {{90, 0, 0}, {0, -1, 0}},  // pitched down: +Z turns to -Y
      {{0, 90, 0}, {1, 0, 0}},
      {{45, 180, 0}, {0, -0.70710678f, -0.70710678f}},
  };
  // In the last case the 45 degree pitch takes +Z to (0, -0.707, 0.707), and the half turn about Y
  // then flips z to -0.707.
  for (const auto& [euler, direction] : cases) {
    light.GetTransform().SetEulerAngles(euler);
    const Vec3 d = light.Direction();
    EXPECT_NEAR(d.x, direction.x, 1e-5f) << euler.x << " " << euler.y;
    EXPECT_NEAR(d.y, direction.y, 1e-5f) << euler.x << " " << euler.y;
    EXPECT_NEAR(d.z, direction.z, 1e-5f) << euler.x << " " << euler.y;
  }
}

}  // namespace
}  // namespace tovel::testing
