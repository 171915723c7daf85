// A window session's recording replays to the same state: SDL events, as the window delivers
// them, go through the mapper into the game and the recorder; the recorded script, played
// headless by ScriptPlayer against a fresh load of the sample level, ends in the same state.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "level/LevelFixture.h"
#include "platform/app/InputRecorder.h"
#include "platform/app/InputScript.h"
#include "platform/app/ScriptPlayer.h"
#include "platform/app/SdlInput.h"

namespace tovel::testing {
namespace {

// The sample level's screen (1080 x 1920 pixels) in a window of half as many points.
constexpr SdlSurface kSurface{{540, 960}, {1080, 1920}};

class WindowRecordingTest : public LevelTest {
 protected:
  // A pixel of the game's screen as SDL reports the mouse there: window points, top-left.
  static glm::ivec2 Points(glm::vec2 pixel) {
    return {static_cast<int>(std::lround(pixel.x / 2.0f)),
            static_cast<int>(std::lround((1920.0f - pixel.y) / 2.0f))};
  }
  void Mouse(Uint32 type, glm::vec2 pixel) {
    SDL_Event e{};
    e.type = type;
    const glm::ivec2 p = Points(pixel);
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = p.x;
      e.motion.y = p.y;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = p.x;
      e.button.y = p.y;
    }
    Deliver(e);
  }
  void Finger(Uint32 type, glm::vec2 pixel) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 3;
    e.tfinger.fingerId = 901;
    e.tfinger.x = pixel.x / 1080.0f;
    e.tfinger.y = 1.0f - pixel.y / 1920.0f;
    Deliver(e);
  }
  void WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    Deliver(e);
  }
  void Deliver(const SDL_Event& e) {
    std::vector<InputEvent> events;
    mapper.Map(e, events);
    for (const InputEvent& event : events) {
      input().Push(event);
      recorder.Event(event);
    }
  }
  // One frame with a delta as uneven as a real clock's.
  void Frame() {
    const double deltas[] = {1.0 / 60.0, 0.0171234, 0.0158, 1.0 / 45.0, 0.0166001};
    const double delta = deltas[frames++ % 5];
    recorder.Frame(delta);
    Step(1, delta);
  }

  SdlInputMapper mapper{[] { return kSurface; }};
  InputRecorder recorder;
  int frames = 0;
};

TEST_F(WindowRecordingTest, ARecordedSessionReplaysHeadlessToTheSameState) {
  TempFolder folder;
  const std::string path = folder.Path("session.script");
  std::string error;
  Load("Level0101");
  ASSERT_TRUE(recorder.Open(path, error)) << error;
  Deliver([] {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    return e;
  }());  // sends nothing: the size is unchanged
  recorder.Event(InputEvent::ScreenSize(1080, 1920));
  for (int i = 0; i < 30; ++i) Frame();

  Object& block = Find("Long");
  const Vec3 start = Where(block);
  // Drag the long block one cell along +x with the mouse, as a player would.
  const glm::vec2 press = ScreenOf(block);
  const Vec3 target = Camera::Main()->WorldToScreenPoint(block.GetTransform().Position() +
                                                         Vec3(1, 0, 0) + Vec3(0, 0.5f, 0));
  Mouse(SDL_MOUSEBUTTONDOWN, press);
  Frame();
  for (int i = 1; i <= 6; ++i) {
    const glm::vec2 at = press + (glm::vec2(target.x, target.y) - press) * (i / 6.0f);
    Mouse(SDL_MOUSEMOTION, at);
    Frame();
  }
  for (int i = 0; i < 40; ++i) Frame();
  Mouse(SDL_MOUSEBUTTONUP, {target.x, target.y});
  for (int i = 0; i < 30; ++i) Frame();
  const Vec3 moved = Where(block);

  // The window loses focus for a few frames, then a finger orbits the camera from the strip
  // kept free of blocks, pressing and lifting in the same frame at the end.
  WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  Frame();
  Frame();
  WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  Frame();
  glm::vec2 finger = EmptySpace();
  Finger(SDL_FINGERDOWN, finger);
  Frame();
  for (int i = 0; i < 12; ++i) {
    finger.x += 25.0f;
    Finger(SDL_FINGERMOTION, finger);
    Frame();
  }
  Finger(SDL_FINGERUP, finger);
  Finger(SDL_FINGERDOWN, finger);
  Finger(SDL_FINGERUP, finger);
  for (int i = 0; i < 30; ++i) Frame();
  ASSERT_TRUE(recorder.Close(error)) << error;
  const std::uint64_t recorded = StateHash(world(), &prefs);
  // The session did something for the replay to repeat.
  EXPECT_GT(moved.x, start.x + 0.5f) << "the drag did not move the block";

  Unload();
  Load("Level0101");
  EXPECT_NE(StateHash(world(), &prefs), recorded);
  InputScript script;
  ASSERT_TRUE(InputScript::Load(path, script, error)) << error;
  ScriptPlayer player(script, runtime(), &prefs);
  int replayed = 0;
  for (;;) {
    const ScriptPlayer::Step step = player.Next();
    ASSERT_NE(step.kind, ScriptPlayer::Step::Kind::Failed) << player.Error();
    if (step.kind == ScriptPlayer::Step::Kind::Finished) break;
    Step(1, step.delta);
    ++replayed;
  }
  EXPECT_EQ(replayed, frames);
  EXPECT_EQ(Where(Find("Long")), moved);
  EXPECT_EQ(StateHash(world(), &prefs), recorded);
}

}  // namespace
}  // namespace tovel::testing
