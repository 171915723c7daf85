// SDL's events as the game's input: positions in drawable pixels from the bottom-left corner,
// fingers given small ids of their own, made-up mouse events dropped, keys, focus and sizes;
// and, through a real SDL event queue, touches reaching Input with their phases.

#include "platform/app/SdlInput.h"

#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "support/Harness.h"

namespace tovel {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// A window of 540 x 960 points drawn at twice the density.
constexpr SdlSurface kRetina{{540, 960}, {1080, 1920}};

// Every field that belongs to the event's type, so a mismatch reads plainly.
std::string Describe(const InputEvent& e) {
  // Coordinates that are whole numbers print without decimals, which is why the tables can say
  // (270, 480) for floats.
  switch (e.type) {
    case InputEventType::TouchDown:
      return fmt::format("touch down {} ({}, {})", e.fingerId, e.position.x, e.position.y);
    case InputEventType::TouchMove:
      return fmt::format("touch move {} ({}, {})", e.fingerId, e.position.x, e.position.y);
    case InputEventType::TouchUp:
      return fmt::format("touch up {} ({}, {})", e.fingerId, e.position.x, e.position.y);
    case InputEventType::TouchCancel:
      return fmt::format("touch cancel {} ({}, {})", e.fingerId, e.position.x, e.position.y);
    case InputEventType::MouseDown:
      return fmt::format("mouse down {} ({}, {})", e.button, e.position.x, e.position.y);
    case InputEventType::MouseUp:
      return fmt::format("mouse up {} ({}, {})", e.button, e.position.x, e.position.y);
    case InputEventType::MouseMove:
      return fmt::format("mouse move ({}, {})", e.position.x, e.position.y);
    case InputEventType::KeyDown:
      return fmt::format("key down {}", KeyName(e.key));
    case InputEventType::KeyUp:
      return fmt::format("key up {}", KeyName(e.key));
    case InputEventType::Focus:
      return e.hasFocus ? "focus gained" : "focus lost";
    case InputEventType::ScreenSize:
      return fmt::format("screen {}x{}", e.size.x, e.size.y);
    case InputEventType::Quit:
      return "quit";
  }
  // Reached by a type outside the cases above. No table expects this text, so such an event fails
  // its match.
  return "?";
}

// `x` and `y` are fractions of the window measured from the top-left corner. On kRetina, 0.25 and
// 0.75 become x = 0.25 * 1080 = 270 and y = (1 - 0.75) * 1920 = 480. The default device is an
// ordinary one; passing SDL_MOUSE_TOUCHID marks a touch that SDL made from the mouse.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID device = 7) {
  SDL_Event e{};
  // SDL_Event is a union and its type tells which member counts, so the type passed in has to be
  // one that goes with `tfinger`.
  e.type = type;
  e.tfinger.touchId = device;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// Mouse positions are in window points from the top-left corner, not fractions. On kRetina, 100
// and 200 become x = 100 * 2 = 200 and y = (960 - 200) * 2 = 1520. `which` names the mouse;
// SDL_TOUCH_MOUSEID there marks an event made from a touch.
SDL_Event Button(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.which = which;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event Motion(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = which;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// SDL sends further key-down events while a key is held and sets `repeat` on them. The mapper has
// to drop those, or one long press would look like many.
SDL_Event KeyEvent(Uint32 type, SDL_Keycode code, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = code;
  e.key.repeat = repeat;
  return e;
}

// Window events share one type, and the kind is in a field of its own, so both must be set.
SDL_Event Window(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

// For events that say everything by their type, such as quitting or going into the background.
SDL_Event Plain(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

// Maps `events` in order through one mapper; the results as text.
std::vector<std::string> MapAll(SdlInputMapper& mapper, const std::vector<SDL_Event>& events) {
  std::vector<InputEvent> out;
  // Map adds to `out` and leaves earlier results there, so the list covers the whole sequence. An
  // event the game has no use for adds nothing, which is how an empty expectation is met.
  for (const SDL_Event& e : events) mapper.Map(e, out);
  std::vector<std::string> text;
  for (const InputEvent& e : out) text.push_back(Describe(e));
  return text;
}

// Covers each sort of event once, on its own. SDL can mirror a touch as a mouse event and the
// other way round; those copies must vanish, or one tap would act twice. Several SDL keys may
// stand for one key of the game: the back button gives Escape and keypad enter gives Return.
TEST(SdlInputMapper, EachEventMapsToDrawablePixelsFromTheBottomLeft) {
  struct Case {
    const char* what;
    SDL_Event event;
    std::vector<std::string> expected;
  };
  // The button numbers change on the way: SDL puts middle before right, while the game counts left
  // 0, right 1, middle 2.
  const Case cases[] = {
      {"finger down", Finger(SDL_FINGERDOWN, 123456789, 0.25f, 0.75f), {"touch down 0 (270, 480)"}},
      {"finger at the top-left corner",
       Finger(SDL_FINGERDOWN, 5, 0.0f, 0.0f),
       {"touch down 0 (0, 1920)"}},
      {"finger at the bottom-right corner",
       Finger(SDL_FINGERDOWN, 5, 1.0f, 1.0f),
       {"touch down 0 (1080, 0)"}},
      {"left button",
       Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 200),
       {"mouse down 0 (200, 1520)"}},
      {"right button up",
       Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 0, 960),
       {"mouse up 1 (0, 0)"}},
      {"middle button",
       Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 540, 0),
       {"mouse down 2 (1080, 1920)"}},
      {"a side button the game has no use for",
       Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1, 1),
       {}},
      {"motion", Motion(10, 20), {"mouse move (20, 1880)"}},
      {"a press made up from a touch",
       Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10, SDL_TOUCH_MOUSEID),
       {}},
      {"a release made up from a touch",
       Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 10, SDL_TOUCH_MOUSEID),
       {}},
      {"motion made up from a touch", Motion(10, 10, SDL_TOUCH_MOUSEID), {}},
      {"a touch made up from the mouse",
       Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID),
       {}},
      {"escape", KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE), {"key down Escape"}},
      {"the phone's back button", KeyEvent(SDL_KEYDOWN, SDLK_AC_BACK), {"key down Escape"}},
      {"a held key repeating", KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE, 1), {}},
      {"escape released", KeyEvent(SDL_KEYUP, SDLK_ESCAPE), {"key up Escape"}},
      {"a letter", KeyEvent(SDL_KEYDOWN, SDLK_q), {"key down Q"}},
      {"the last letter", KeyEvent(SDL_KEYDOWN, SDLK_z), {"key down Z"}},
      {"a digit", KeyEvent(SDL_KEYDOWN, SDLK_7), {"key down 7"}},
      {"the screenshot key", KeyEvent(SDL_KEYDOWN, SDLK_F12), {"key down F12"}},
      {"the overlay key", KeyEvent(SDL_KEYUP, SDLK_F3), {"key up F3"}},
      {"an arrow", KeyEvent(SDL_KEYDOWN, SDLK_LEFT), {"key down Left"}},
      {"right control", KeyEvent(SDL_KEYDOWN, SDLK_RCTRL), {"key down RightControl"}},
      {"keypad enter", KeyEvent(SDL_KEYDOWN, SDLK_KP_ENTER), {"key down Return"}},
      {"a key the game has no name for", KeyEvent(SDL_KEYDOWN, SDLK_CAPSLOCK), {}},
      {"quit", Plain(SDL_QUIT), {"quit"}},
      {"the system ending the app", Plain(SDL_APP_TERMINATING), {"quit"}},
      {"focus lost", Window(SDL_WINDOWEVENT_FOCUS_LOST), {"focus lost"}},
      {"focus gained while focused", Window(SDL_WINDOWEVENT_FOCUS_GAINED), {}},
      {"minimised", Window(SDL_WINDOWEVENT_MINIMIZED), {"focus lost"}},
      {"hidden", Window(SDL_WINDOWEVENT_HIDDEN), {"focus lost"}},
      {"into the background", Plain(SDL_APP_WILLENTERBACKGROUND), {"focus lost"}},
      {"the pointer leaving the window", Window(SDL_WINDOWEVENT_LEAVE), {}},
      {"a wheel", Plain(SDL_MOUSEWHEEL), {}},
  };
  for (const Case& c : cases) {
    // The mapper remembers fingers and focus, so each row gets a new one. With a shared mapper the
    // second finger to go down would not get id 0, and "minimised" after "focus lost" would send
    // nothing.
    SdlInputMapper mapper([] { return kRetina; });
    EXPECT_THAT(MapAll(mapper, {c.event}), ElementsAreArray(c.expected)) << c.what;
  }
}

TEST(SdlInputMapper, FingersGetTheSmallestFreeIdAndKeepItUntilTheyLift) {
  // All events go through one mapper, since the ids live in it. Thirteen events give eleven lines:
  // the move of 555 and the second lift of 9000 belong to fingers that are not down and leave no
  // trace. Once the last finger has lifted, the next one starts at 0 again.
  SdlInputMapper mapper([] { return kRetina; });
  EXPECT_THAT(
      MapAll(mapper,
             {
                 Finger(SDL_FINGERDOWN, 9000, 0.5f, 0.5f),
                 Finger(SDL_FINGERDOWN, 42, 0.1f, 0.1f),
                 // The same SDL finger id on another device is another finger.
                 Finger(SDL_FINGERDOWN, 42, 0.2f, 0.2f, 8),
                 Finger(SDL_FINGERMOTION, 42, 0.1f, 0.5f),
                 Finger(SDL_FINGERUP, 9000, 0.5f, 0.25f),
                 // Id 0 is free again; 1 and 2 are still held.
                 Finger(SDL_FINGERDOWN, 77, 1.0f, 0.0f),
                 // A second down of a finger that is down is a move.
                 Finger(SDL_FINGERDOWN, 77, 0.5f, 0.0f),
                 // Moves and lifts of fingers never seen going down are dropped.
                 Finger(SDL_FINGERMOTION, 555, 0.3f, 0.3f),
                 Finger(SDL_FINGERUP, 9000, 0.3f, 0.3f),
                 Finger(SDL_FINGERUP, 42, 0.2f, 0.2f, 8),
                 Finger(SDL_FINGERUP, 42, 0.1f, 0.5f),
                 Finger(SDL_FINGERUP, 77, 0.5f, 0.0f),
                 Finger(SDL_FINGERDOWN, 3, 0.0f, 1.0f),
             }),
      ElementsAre("touch down 0 (540, 960)", "touch down 1 (108, 1728)", "touch down 2 (216, 1536)",
                  "touch move 1 (108, 960)", "touch up 0 (540, 1440)", "touch down 0 (1080, 1920)",
                  "touch move 0 (540, 1920)", "touch up 2 (216, 1536)", "touch up 1 (108, 960)",
                  "touch up 0 (540, 1920)", "touch down 0 (0, 0)"));
}

// The keyboard being elsewhere, the window being out of sight and the app being in the background
// each count as a cause. In the first row, losing the keyboard sends "focus lost"; minimising adds
// a second cause and sends nothing; regaining the keyboard leaves the window minimised, so there
// is still nothing; restoring removes the last cause and sends "focus gained".
TEST(SdlInputMapper, FocusIsLostWhileAnyCauseHoldsAndSentOncePerChange) {
  struct Case {
    const char* what;
    std::vector<SDL_Event> events;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"focus lost, then minimised, then focus back while minimised, then restored",
       {Window(SDL_WINDOWEVENT_FOCUS_LOST), Window(SDL_WINDOWEVENT_MINIMIZED),
        Window(SDL_WINDOWEVENT_FOCUS_GAINED), Window(SDL_WINDOWEVENT_RESTORED)},
       {"focus lost", "focus gained"}},
      {"minimised and restored",
       {Window(SDL_WINDOWEVENT_MINIMIZED), Window(SDL_WINDOWEVENT_RESTORED)},
       {"focus lost", "focus gained"}},
      {"restored while still without the keyboard",
       {Window(SDL_WINDOWEVENT_FOCUS_LOST), Window(SDL_WINDOWEVENT_MINIMIZED),
        Window(SDL_WINDOWEVENT_RESTORED), Window(SDL_WINDOWEVENT_FOCUS_GAINED)},
       {"focus lost", "focus gained"}},
      {"background and foreground around a lost focus",
       {Plain(SDL_APP_WILLENTERBACKGROUND), Window(SDL_WINDOWEVENT_FOCUS_LOST),
        Plain(SDL_APP_DIDENTERFOREGROUND), Window(SDL_WINDOWEVENT_FOCUS_GAINED)},
       {"focus lost", "focus gained"}},
      {"lost twice",
       {Window(SDL_WINDOWEVENT_FOCUS_LOST), Window(SDL_WINDOWEVENT_FOCUS_LOST)},
       {"focus lost"}},
      {"shown after hidden",
       {Window(SDL_WINDOWEVENT_HIDDEN), Window(SDL_WINDOWEVENT_SHOWN)},
       {"focus lost", "focus gained"}},
  };
  for (const Case& c : cases) {
    SdlInputMapper mapper([] { return kRetina; });
    EXPECT_THAT(MapAll(mapper, c.events), ElementsAreArray(c.expected)) << c.what;
    // This holds for "lost twice" as well, which ends without focus: a window that has lost the
    // keyboard can still be seen.
    EXPECT_EQ(mapper.Visible(), true) << c.what;
  }
  SdlInputMapper mapper([] { return kRetina; });
  MapAll(mapper, {Window(SDL_WINDOWEVENT_MINIMIZED)});
  // Minimising takes away both focus and visibility, so the two answers have to be kept apart.
  EXPECT_FALSE(mapper.Visible());
}

TEST(SdlInputMapper, ASizeChangeReadsTheSurfaceAgainAndRescalesLaterEvents) {
  // The mapper's callback reads this variable by reference, so assigning to it plays the part of
  // the window changing. The mapper notices only when it asks again.
  SdlSurface surface = kRetina;
  int queries = 0;
  SdlInputMapper mapper([&] {
    ++queries;
    return surface;
  });
  // The constructor asks once, so positions can be scaled before any size event has come.
  EXPECT_EQ(queries, 1);
  // Wider, at the same density.
  surface = {{800, 600}, {1600, 1200}};
  // The size event stands first, so the two behind it use the new surface: 400 points become 800
  // pixels, and y = 0 at the top becomes (600 - 0) * 2 = 1200.
  EXPECT_THAT(MapAll(mapper, {Window(SDL_WINDOWEVENT_SIZE_CHANGED), Motion(400, 0),
                              Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f)}),
              ElementsAre("screen 1600x1200", "mouse move (800, 1200)", "touch down 0 (800, 600)"));
  // One query from the constructor and one from the size event. Motion and fingers use the surface
  // kept from then.
  EXPECT_EQ(queries, 2);
  // Moved to a display of normal density: same points, fewer pixels.
  surface = {{800, 600}, {800, 600}};
  // At one pixel per point, y is 600 - 100 = 500.
  EXPECT_THAT(MapAll(mapper, {Window(SDL_WINDOWEVENT_DISPLAY_CHANGED), Motion(400, 100)}),
              ElementsAre("screen 800x600", "mouse move (400, 500)"));
  // A size event that changes no pixel sends nothing.
  EXPECT_THAT(MapAll(mapper, {Window(SDL_WINDOWEVENT_SIZE_CHANGED)}), IsEmpty());
  // Nothing to draw into (minimised on some systems): ignored, the last size stays.
  surface = {{0, 0}, {0, 0}};
  // The motion lands where it did before the empty surface was reported, so the 800 x 600 size is
  // still the one in use.
  EXPECT_THAT(MapAll(mapper, {Window(SDL_WINDOWEVENT_SIZE_CHANGED), Motion(400, 100)}),
              ElementsAre("mouse move (400, 500)"));
  EXPECT_EQ(mapper.Surface().drawable, glm::ivec2(800, 600));
}

TEST(SdlKeys, EveryKeyOfTheGameHasAnSdlKeyAndNoTwoShareOne) {
  // Each of the game's keys is reachable: walk the keycodes SDL has for them.
  const SDL_Keycode codes[] = {
      SDLK_ESCAPE, SDLK_RETURN, SDLK_SPACE,    SDLK_BACKSPACE, SDLK_TAB,   SDLK_DELETE, SDLK_HOME,
      SDLK_END,    SDLK_PAGEUP, SDLK_PAGEDOWN, SDLK_LEFT,      SDLK_RIGHT, SDLK_UP,     SDLK_DOWN,
      SDLK_LSHIFT, SDLK_RSHIFT, SDLK_LCTRL,    SDLK_RCTRL,     SDLK_LALT,  SDLK_RALT,   SDLK_F1,
      SDLK_F2,     SDLK_F3,     SDLK_F4,       SDLK_F5,        SDLK_F6,    SDLK_F7,     SDLK_F8,
      SDLK_F9,     SDLK_F10,    SDLK_F11,      SDLK_F12,       SDLK_a,     SDLK_b,      SDLK_c,
      SDLK_d,      SDLK_e,      SDLK_f,        SDLK_g,         SDLK_h,     SDLK_i,      SDLK_j,
      SDLK_k,      SDLK_l,      SDLK_m,        SDLK_n,         SDLK_o,     SDLK_p,      SDLK_q,
      SDLK_r,      SDLK_s,      SDLK_t,        SDLK_u,         SDLK_v,     SDLK_w,      SDLK_x,
      SDLK_y,      SDLK_z,      SDLK_0,        SDLK_1,         SDLK_2,     SDLK_3,      SDLK_4,
      SDLK_5,      SDLK_6,      SDLK_7,        SDLK_8,         SDLK_9,
  };
  // Checked before the loop, which indexes `codes` up to kKeyCount and would run past the end of a
  // shorter list.
  ASSERT_EQ(static_cast<int>(std::size(codes)), kKeyCount);
  // In the enum's order, so each code lands on its own key.
  for (int i = 0; i < kKeyCount; ++i) {
    std::optional<Key> key = KeyFromSdl(codes[i]);
    // Stops the test here, because the next line reads the optional's value.
    ASSERT_TRUE(key.has_value()) << SDL_GetKeyName(codes[i]);
    // Each code has to land on its own index, so passing for all of them also shows that no two
    // codes give the same key.
    EXPECT_EQ(static_cast<int>(*key), i) << SDL_GetKeyName(codes[i]) << " became " << KeyName(*key);
  }
}

// A real SDL event queue, on SDL's dummy video driver (no display, no touch device here).
class SdlQueueTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    // SDL chooses its video driver during SDL_Init, so this has to come first. The 1 replaces a
    // value already set in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    sdlUp = true;
  }
  void TearDown() override {
    RuntimeTest::TearDown();
    // TearDown runs even when the ASSERT in SetUp has failed, so SDL is shut down only if it was
    // started.
    if (sdlUp) SDL_Quit();
  }
  // SDL_PushEvent wants a pointer it may write through and copies the event into its queue, so a
  // parameter by value will do.
  void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  // What the window program does before each frame: drain SDL into Input.
  int Drain() {
    // Returns how many events were passed on to Input, not how many SDL had. They are just queued
    // there; a Step is needed before Input shows them.
    return DrainSdlEvents(mapper, [this](const InputEvent& e) { input().Push(e); });
  }

  bool sdlUp = false;
  // One mapper for the whole test, so a finger keeps its id from one Drain to the next.
  SdlInputMapper mapper{[] { return kRetina; }};
};

// Follows one finger through every phase with the same order each time: push to SDL, drain into
// Input, step a frame, look.
TEST_F(SdlQueueTest, PushedFingerEventsReachInputAsTouchesWithTheirPhases) {
  Push(Finger(SDL_FINGERDOWN, 31337, 0.25f, 0.5f));
  // SDL's own mouse copy of the touch, as it sends on systems that make one.
  Push(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 135, 480, SDL_TOUCH_MOUSEID));
  // Two events went in and one came out, because the mouse copy of the touch is dropped.
  EXPECT_EQ(Drain(), 1);
  Step();
  ASSERT_EQ(input().TouchCount(), 1);
  EXPECT_EQ(input().GetTouch(0).fingerId, 0);
  EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(input().GetTouch(0).position, glm::vec2(270, 960));
  // This would be true if the mouse copy had got through.
  EXPECT_FALSE(input().GetMouseButton(0));

  Push(Finger(SDL_FINGERMOTION, 31337, 0.5f, 0.25f));
  EXPECT_EQ(Drain(), 1);
  Step();
  ASSERT_EQ(input().TouchCount(), 1);
  EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(input().GetTouch(0).position, glm::vec2(540, 1440));
  // The finger went from (270, 960) to (540, 1440). SDL's y fell from 0.5 to 0.25, which is
  // upwards, so the game's y grows by 480.
  EXPECT_EQ(input().GetTouch(0).deltaPosition, glm::vec2(270, 480));

  // A frame without a new event: the finger is still down, so its touch stays in the list but no
  // longer counts as moved.
  Step();
  ASSERT_EQ(input().TouchCount(), 1);
  EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Stationary);

  // Lifted, and a new finger tapped, all within one drain. The new finger gets the id just
  // freed, so the queue holds its down until the lift has had its frame, and its up for the
  // frame after that: every end of both touches is seen.
  Push(Finger(SDL_FINGERUP, 31337, 0.5f, 0.25f));
  Push(Finger(SDL_FINGERDOWN, 8, 1.0f, 1.0f));
  Push(Finger(SDL_FINGERUP, 8, 1.0f, 1.0f));
  EXPECT_EQ(Drain(), 3);
  const struct {
    TouchPhase phase;
    glm::vec2 position;
  } frames[] = {{TouchPhase::Ended, {540, 1440}},
                {TouchPhase::Began, {1080, 0}},
                {TouchPhase::Ended, {1080, 0}}};
  // No further drain happens in this loop; the three frames are fed by what the single one above
  // left in the queue.
  for (const auto& frame : frames) {
    Step();
    ASSERT_EQ(input().TouchCount(), 1);
    EXPECT_EQ(input().GetTouch(0).fingerId, 0);
    EXPECT_EQ(input().GetTouch(0).phase, frame.phase);
    EXPECT_EQ(input().GetTouch(0).position, frame.position);
  }
  // An ended touch is listed for one frame, so a frame later the list is empty.
  Step();
  EXPECT_EQ(input().TouchCount(), 0);
  EXPECT_FALSE(input().GetMouseButton(0));
}

TEST_F(SdlQueueTest, AClickWithinOneFrameGivesAPressAndThenARelease) {
  Push(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 270, 480));
  Push(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 270, 480));
  Push(KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE));
  EXPECT_EQ(Drain(), 3);
  // The press takes this frame alone. The release of the same button has to wait for the next, or
  // a quick click would never be seen as down.
  Step();
  EXPECT_TRUE(input().GetMouseButtonDown(0));
  EXPECT_FALSE(input().GetMouseButtonUp(0));
  // 270 * 2 = 540, and (960 - 480) * 2 = 960.
  EXPECT_EQ(input().MousePosition(), glm::vec2(540, 960));
  // Escape keeps its place in the queue, behind the release.
  EXPECT_FALSE(input().GetKey(Key::Escape));
  // With the press shown, the release goes through, and the Escape waiting behind it arrives in
  // the same frame.
  Step();
  EXPECT_FALSE(input().GetMouseButtonDown(0));
  EXPECT_TRUE(input().GetMouseButtonUp(0));
  EXPECT_TRUE(input().GetKeyDown(Key::Escape));
  // Escape is a key like the others to Input; it takes SDL_QUIT to ask for the end.
  EXPECT_FALSE(input().QuitRequested());
  Push(Plain(SDL_QUIT));
  EXPECT_EQ(Drain(), 1);
  Step();
  EXPECT_TRUE(input().QuitRequested());
}

}  // namespace
}  // namespace tovel
