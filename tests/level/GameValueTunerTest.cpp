// The tuner hands its colours to the outline effect and rewrites the yaw limits for the rest
// of the run.

#include <gmock/gmock.h>

#include "level/GameValue.h"
#include "level/GameValueTuner.h"
#include "platform/render/Camera.h"
#include "platform/render/OutlineEffect.h"
#include "support/Harness.h"

namespace tovel::testing {
namespace {

class GameValueTunerTest : public RuntimeTest {
 protected:
  void TearDown() override {
    GameValue::cameraYawMin = 105;  // process-wide: leave them as other tests expect
    GameValue::cameraYawMax = 255;
    RuntimeTest::TearDown();
  }
};

TEST_F(GameValueTunerTest, ColoursGoToTheOutlineEffectAndTheYawRangeIsPulledIn) {
  OutlineEffect* effect = nullptr;
  BuildScene([&] {
    Object& camera = Make("Camera");
    camera.AddComponent<Camera>()._isMain = true;
    effect = &camera.AddComponent<OutlineEffect>();
    GameValueTuner& tuner = Make("Tuner").AddComponent<GameValueTuner>();
    tuner._selectedColor = {0, 0.5f, 1, 1};
    tuner._outlineThickness = 3;
  });
  Step();
  EXPECT_EQ(effect->_lineColor0, (Color{0, 0.5f, 1, 1}));
  EXPECT_EQ(effect->_lineColor1, (Color{1, 0, 0, 1}));
  EXPECT_FLOAT_EQ(effect->_lineThickness, 3);
  EXPECT_FLOAT_EQ(GameValue::cameraYawMin, 120);
  EXPECT_FLOAT_EQ(GameValue::cameraYawMax, 240);

  // A later level of the same run without a tuner keeps the limits; a limit of 0 opens 90-270.
  RestartRuntime();
  Step();
  EXPECT_FLOAT_EQ(GameValue::cameraYawMin, 120);
  BuildScene([&] { Make("Tuner").AddComponent<GameValueTuner>()._cameraHorizontalLimit = 0; });
  Step();
  EXPECT_FLOAT_EQ(GameValue::cameraYawMin, 90);
  EXPECT_FLOAT_EQ(GameValue::cameraYawMax, 270);
  EXPECT_TRUE(LogContains("Tuner: GameValueTuner: the main camera has no OutlineEffect to tune"));
}

}  // namespace
}  // namespace tovel::testing
