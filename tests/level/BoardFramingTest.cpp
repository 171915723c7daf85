// The whole board stays in view: the sample level drawn offscreen on upright phones (9:16, 9:21)
// and a landscape screen (16:9), from the camera's yaw limits and pitch limits, never reaches
// the picture's edge; and the fit is made again when the screen changes shape.

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "level/BoardFraming.h"
#include "level/LevelFixture.h"
#include "platform/render/DrawListExtractor.h"
#include "platform/render/EglContext.h"
#include "platform/render/GlRenderBackend.h"

namespace tovel::testing {
namespace {

struct Frame {
  glm::ivec2 size;
  const char* shape;
};

class BoardFramingTest : public LevelTest {
 protected:
  BoardFraming& Framing() { return *Camera::Main()->GetObject().GetComponent<BoardFraming>(); }
  float Distance() { return -Camera::Main()->GetTransform().LocalPosition().z; }
  void Orbit(float yaw, float pitch) {
    Controller()._cameraYaw->GetTransform().SetLocalRotation(math::Euler(0, yaw, 0));
    Controller()._cameraPitch->GetTransform().SetLocalRotation(math::Euler(pitch, 0, 0));
  }
};

// The pixels of the picture's outermost rows and columns that are not the background.
int BoardPixelsOnTheEdge(const std::string& png, std::string& where) {
  int width = 0, height = 0, channels = 0;
  unsigned char* data = stbi_load(png.c_str(), &width, &height, &channels, 3);
  if (!data) {
    where = "the picture cannot be read";
    return -1;
  }
  auto at = [&](int x, int y) { return data + (static_cast<std::size_t>(y) * width + x) * 3; };
  const unsigned char* background = at(0, 0);
  int count = 0;
  auto look = [&](int x, int y) {
    const unsigned char* p = at(x, y);
    for (int c = 0; c < 3; ++c) {
      if (std::abs(p[c] - background[c]) > 2) {
        if (count++ == 0) where = fmt::format("({}, {})", x, y);
        return;
      }
    }
  };
  for (int x = 0; x < width; ++x) {
    look(x, 0);
    look(x, height - 1);
  }
  for (int y = 0; y < height; ++y) {
    look(0, y);
    look(width - 1, y);
  }
  stbi_image_free(data);
  return count;
}

TEST_F(BoardFramingTest, TheBoardStaysInsideThePictureForEveryShapeAndOrbit) {
  const Frame frames[] = {{{270, 480}, "9:16"}, {{270, 630}, "9:21"}, {{480, 270}, "16:9"}};
  const std::pair<float, float> orbits[] = {
      {GameValue::cameraYawMin, GameValue::cameraPitchMin},
      {GameValue::cameraYawMin, GameValue::cameraPitchMax},
      {GameValue::cameraYawMax, GameValue::cameraPitchMin},
      {GameValue::cameraYawMax, GameValue::cameraPitchMax},
      {180, 50},
  };
  for (const Frame& frame : frames) {
    SCOPED_TRACE(frame.shape);
    EglContext context;
    std::string error;
    if (!context.Create(frame.size, error)) {
      if (context.NoDisplay()) GTEST_SKIP() << "no EGL display here: " << error;
      FAIL() << error;
    }
    GlRenderBackend backend;
    ASSERT_TRUE(backend.Init(error)) << error;
    Load("Level0101");
    input().Push(InputEvent::ScreenSize(frame.size.x, frame.size.y));
    Step();  // the framing fits again for this screen
    for (const auto& [yaw, pitch] : orbits) {
      SCOPED_TRACE(fmt::format("yaw {}, pitch {}", yaw, pitch));
      Orbit(yaw, pitch);
      DrawListExtractor extractor;
      DrawList list;
      extractor.Extract({.screenSize = frame.size}, list);
      backend.Draw(list);
      const std::string path = content.Path("frame.png");
      ASSERT_TRUE(backend.Capture(path, error)) << error;
      std::string where;
      EXPECT_EQ(BoardPixelsOnTheEdge(path, where), 0) << "the first at " << where;
    }
    Unload();
  }
}

// A narrower screen needs the camera further back; the fit follows the screen as it changes.
TEST_F(BoardFramingTest, TheFitFollowsTheScreensShape) {
  Load("Level0101");
  input().Push(InputEvent::ScreenSize(1080, 1920));
  Step();
  const float upright = Distance();
  EXPECT_NEAR(upright, Framing().FittedDistance(), 1e-4f);
  input().Push(InputEvent::ScreenSize(1080, 2520));
  Step(2);
  const float narrower = Distance();
  input().Push(InputEvent::ScreenSize(1920, 1080));
  Step(2);
  const float landscape = Distance();
  EXPECT_GT(narrower, upright * 1.05f);
  EXPECT_LT(landscape, upright * 0.95f);
}

}  // namespace
}  // namespace tovel::testing
