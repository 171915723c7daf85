// The orbit camera: the dead zone, the yaw and pitch limits read back from Euler angles, the
// re-anchoring at a limit, and the turn reported at the release.

#include <gtest/gtest.h>

#include <cstdlib>

#include "level/GameValueTuner.h"
#include "level/LevelFixture.h"

namespace tovel::testing {
namespace {

class CameraOrbitTest : public LevelTest {
 protected:
  void SetUp() override {
    savedYaw = {GameValue::cameraYawMin, GameValue::cameraYawMax};
    Load("Level0101");  // yaw 180, pitch 50
  }
  void TearDown() override {
    GameValue::cameraYawMin = savedYaw.first;
    GameValue::cameraYawMax = savedYaw.second;
    LevelTest::TearDown();
  }

  float Yaw() { return Controller()._cameraYaw->GetTransform().LocalEulerAngles().y; }
  float Pitch() { return Controller()._cameraPitch->GetTransform().LocalEulerAngles().x; }
  // A finger on empty space, moved to each point in a frame of its own.
  void Drag(glm::vec2 from, std::initializer_list<glm::vec2> to, bool lift = true) {
    Down(from);
    Step();
    glm::vec2 last = from;
    for (glm::vec2 p : to) {
      Move(p);
      Step();
      last = p;
    }
    if (lift) {
      Up(last);
      Step();
    }
  }
  // The values of the last clicked_boardrotation report.
  std::pair<std::string, std::string> LastReport() {
    for (auto it = provider->events.rbegin(); it != provider->events.rend(); ++it) {
      if (it->first != EventID::clicked_boardrotation) continue;
      const Vantor::Pairs& pairs = it->second;
      EXPECT_EQ(pairs.at(0).first, "camera_rotation_horizontal");
      EXPECT_EQ(pairs.at(1).first, "camera_rotation_vertical");
      return {pairs.at(0).second.value_or("null"), pairs.at(1).second.value_or("null")};
    }
    ADD_FAILURE() << "no clicked_boardrotation report";
    return {};
  }
  int Reports() {
    int n = 0;
    for (const auto& event : provider->events) n += event.first == EventID::clicked_boardrotation;
    return n;
  }

  std::pair<float, float> savedYaw;
  const glm::vec2 start{300, 100};  // the empty strip along the bottom
};

TEST_F(CameraOrbitTest, TheDragStartsOnlyBeyondTheDeadZone) {
  ASSERT_EQ(input().ScreenSize(), glm::ivec2(1080, 1920));
  // 54 pixels is 0.05 of the shorter side: still inside.
  Drag(start, {start + glm::vec2(54, 0), start + glm::vec2(0, -54), start + glm::vec2(-54, 54)},
       false);
  EXPECT_TRUE(Gameplay()._deadZoneLock);
  EXPECT_NEAR(Yaw(), 180.0f, 1e-3f);
  // One pixel more anchors the drag where the finger is, without turning yet.
  Move(start + glm::vec2(0, 55));
  Step();
  EXPECT_FALSE(Gameplay()._deadZoneLock);
  EXPECT_NEAR(Pitch(), 50.0f, 1e-3f);
  EXPECT_EQ(Gameplay()._touchPoint, Vec3(start.x, start.y + 55, 0));
  // From there each pixel turns 0.2 degrees; a finger moving up lowers the pitch.
  Move(start + glm::vec2(50, 55 + 25));
  Step();
  EXPECT_NEAR(Yaw(), 190.0f, 1e-3f);
  EXPECT_NEAR(Pitch(), 45.0f, 1e-3f);
}

// A camera drag cut short by a switch to an AR mode ends there: after switching back, the next
// drag starts behind the dead zone again, and a finger's jitter does not turn the view.
TEST_F(CameraOrbitTest, ADragCutShortByAModeSwitchLeavesTheDeadZoneLocked) {
  Drag(start, {start + glm::vec2(80, 0), start + glm::vec2(120, 0)}, false);
  ASSERT_FALSE(Gameplay()._deadZoneLock);
  Controller().SwitchGameplayMode(GameplayMode::GameplayARMode1);
  Step();  // the gesture in progress ends as by a lift
  Up(start + glm::vec2(120, 0));
  Step();
  Controller().SwitchGameplayMode(GameplayMode::GameplayNormal);
  Step();
  const float yaw = Yaw();
  const float pitch = Pitch();
  Drag(start, {start + glm::vec2(10, 0), start + glm::vec2(0, 10), start + glm::vec2(-10, 0)});
  EXPECT_NEAR(Yaw(), yaw, 1e-4f);
  EXPECT_NEAR(Pitch(), pitch, 1e-4f);
}

TEST_F(CameraOrbitTest, TheYawIsHeldAtItsLimitsAndTurnsBackAtOnce) {
  struct Case {
    float limit;  // the tuner's horizontal limit, or < 0 for the defaults
    float min;
    float max;
  };
  const Case cases[] = {{-1, 105, 255}, {30, 120, 240}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    if (c.limit >= 0) {
      Object& tuning = world().CreateObject("Tuning");
      tuning.AddComponent<GameValueTuner>()._cameraHorizontalLimit = c.limit;
      Step();  // its Start rewrites the limits
    }
    // Unlock, then far to the right in steps of 20 pixels (4 degrees): held at the limit.
    Down({100, 100});
    Step();
    for (float x = 160; x <= 1000; x += 20) {
      Move({x, 100});
      Step();
    }
    EXPECT_NEAR(Yaw(), c.max, 1e-3f);
    // Reversing turns back at once, from where the finger is.
    Move({950, 100});
    Step();
    EXPECT_NEAR(Yaw(), c.max - 10.0f, 1e-3f);
    // And all the way to the left: held at the lower limit.
    for (float x = 930; x >= 0; x -= 20) {
      Move({x, 100});
      Step();
    }
    EXPECT_NEAR(Yaw(), c.min, 1e-3f);
    Up({10, 100});
    Step();
    GameValue::cameraYawMin = savedYaw.first;
    GameValue::cameraYawMax = savedYaw.second;
    Unload();
    Load("Level0101");
  }
}

TEST_F(CameraOrbitTest, APitchReadBackBelowZeroIsHeldAtTheUpperLimit) {
  // Unlock, then a flick of 300 pixels up in one frame: 50 - 60 = -10 degrees reads back as
  // 350, which is above 75, not below 15.
  Drag(start, {start + glm::vec2(0, 60), start + glm::vec2(0, 360)});
  EXPECT_NEAR(Pitch(), 75.0f, 1e-3f);
  // A slow drag up lowers it to the lower limit and holds it there.
  Down(start);
  Step();
  for (float y = start.y + 60; y <= start.y + 700; y += 20) {
    Move({start.x, y});
    Step();
  }
  EXPECT_NEAR(Pitch(), 15.0f, 1e-3f);
}

TEST_F(CameraOrbitTest, TheReleaseReportsTheTurnWithFourDecimals) {
  // A tap on empty space still reports, with both values zero.
  Drag(start, {});
  EXPECT_EQ(Reports(), 1);
  EXPECT_EQ(LastReport(), std::make_pair(std::string("0.0000"), std::string("0.0000")));
  // There and back again: zero, however far it went.
  Drag(start, {start + glm::vec2(60, 0), start + glm::vec2(260, 100), start + glm::vec2(60, 0)});
  EXPECT_EQ(LastReport(), std::make_pair(std::string("0.0000"), std::string("0.0000")));
  // 100 pixels left and 50 down after the dead zone: yaw 180 -> 160, pitch 50 -> 60.
  Drag(start, {start + glm::vec2(-60, 0), start + glm::vec2(-160, -50)});
  auto [horizontal, vertical] = LastReport();
  EXPECT_NEAR(std::atof(horizontal.c_str()), 20.0, 1e-3);  // initial minus end: positive
  EXPECT_NEAR(std::atof(vertical.c_str()), 10.0, 1e-3);    // end minus initial: positive
  EXPECT_EQ(horizontal.size() - horizontal.find('.'), 5u);
  // And back the other way: both negative.
  Drag(start, {start + glm::vec2(60, 0), start + glm::vec2(160, 50)});
  std::tie(horizontal, vertical) = LastReport();
  EXPECT_NEAR(std::atof(horizontal.c_str()), -20.0, 1e-3);
  EXPECT_NEAR(std::atof(vertical.c_str()), -10.0, 1e-3);
  EXPECT_TRUE(LogHas("[VantorAnalytics] Logging event: clicked_boardrotation"));
}

}  // namespace
}  // namespace tovel::testing
