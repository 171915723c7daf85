/*
 * Checks how queued input events turn into state that holds for one frame. A test pushes events
 * into an Input, calls BeginFrame to apply them in arrival order, and then reads buttons, keys,
 * touches, pointer and focus. An event that would hide an earlier one of the same frame is left
 * queued together with everything behind it, and HasPendingEvents reports that. The tables explore
 * which events merge into one frame and which must wait for the next. The last tests convert keys
 * to names and back.
 */
#include "platform/input/Input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace tovel {
namespace {

using Ev = InputEvent;

// Only queues the events, in list order; the caller still has to call BeginFrame. The order
// matters, since it decides which event is held back.
void PushAll(Input& input, const std::vector<InputEvent>& events) {
  for (const InputEvent& event : events) input.Push(event);
}

// Lists ids by touch index, so comparing the result checks the number of touches and their order
// at once.
std::vector<int> FingerIds(const Input& input) {
  std::vector<int> ids;
  for (int i = 0; i < input.TouchCount(); ++i) ids.push_back(input.GetTouch(i).fingerId);
  return ids;
}

// The count is checked first, because GetTouch(0) on an empty list gives a placeholder and not a
// real touch.
bool OnlyTouchIs(const Input& input, TouchPhase phase) {
  return input.TouchCount() == 1 && input.GetTouch(0).phase == phase;
}

// The touch counterpart of a held button: an ended or canceled touch is still listed in its last
// frame but no longer counts as down.
bool OnlyTouchIsLive(const Input& input) {
  return input.TouchCount() == 1 && input.GetTouch(0).phase != TouchPhase::Ended &&
         input.GetTouch(0).phase != TouchPhase::Canceled;
}

// --- A press and its release arriving in one frame -------------------------------------------

struct GestureCase {
  const char* name;
  std::vector<InputEvent> events;  // the start and the end of the gesture
  // Buttons, keys and touches are queried through different calls; these predicates let the same
  // three frames of checks run for all of them.
  std::function<bool(const Input&)> started;
  std::function<bool(const Input&)> held;
  std::function<bool(const Input&)> ended;
};

TEST(InputTest, StartAndEndInOneFrameAreReportedInTwoFrames) {
  const glm::vec2 p(30.0f, 40.0f);
  // The predicates capture `b` by value because they are called after this lambda has returned;
  // `p` may be taken by reference as it lives for the whole test.
  auto mouse = [&](int b) {
    return GestureCase{"mouse button",
                       {Ev::MouseDown(b, p), Ev::MouseUp(b, p)},
                       [b](const Input& in) { return in.GetMouseButtonDown(b); },
                       [b](const Input& in) { return in.GetMouseButton(b); },
                       [b](const Input& in) { return in.GetMouseButtonUp(b); }};
  };
  auto key = [](Key k) {
    return GestureCase{"key",
                       {Ev::KeyDown(k), Ev::KeyUp(k)},
                       [k](const Input& in) { return in.GetKeyDown(k); },
                       [k](const Input& in) { return in.GetKey(k); },
                       [k](const Input& in) { return in.GetKeyUp(k); }};
  };
  const std::vector<GestureCase> cases = {
      mouse(0),
      mouse(1),
      mouse(2),
      key(Key::Space),
      key(Key::Escape),
      {"touch up",
       {Ev::TouchDown(3, p), Ev::TouchUp(3, p)},
       [](const Input& in) { return OnlyTouchIs(in, TouchPhase::Began); },
       OnlyTouchIsLive,
       [](const Input& in) { return OnlyTouchIs(in, TouchPhase::Ended); }},
      {"touch cancel",
       {Ev::TouchDown(3, p), Ev::TouchCancel(3, p)},
       [](const Input& in) { return OnlyTouchIs(in, TouchPhase::Began); },
       OnlyTouchIsLive,
       [](const Input& in) { return OnlyTouchIs(in, TouchPhase::Canceled); }},
  };
  for (const GestureCase& c : cases) {
    SCOPED_TRACE(c.name);
    Input input;
    PushAll(input, c.events);

    // Frame 1 applies the press only. The release stays queued, so a game that polls once per
    // frame still sees a tap shorter than a frame.
    input.BeginFrame();
    EXPECT_TRUE(c.started(input));
    EXPECT_TRUE(c.held(input));
    EXPECT_FALSE(c.ended(input));
    EXPECT_TRUE(input.HasPendingEvents());

    // Frame 2 applies the release: the input is no longer held, and the end is reported for this
    // frame.
    input.BeginFrame();
    EXPECT_FALSE(c.started(input));
    EXPECT_FALSE(c.held(input));
    EXPECT_TRUE(c.ended(input));
    EXPECT_FALSE(input.HasPendingEvents());

    // Frame 3 has no events. Start and end are reported for a single frame each, so all three
    // predicates are now false, and the touch has left the list.
    input.BeginFrame();
    EXPECT_FALSE(c.started(input));
    EXPECT_FALSE(c.held(input));
    EXPECT_FALSE(c.ended(input));
  }
}

TEST(InputTest, EventsWaitForBeginFrame) {
  Input input;
  EXPECT_FALSE(input.HasPendingEvents());
  input.Push(Ev::MouseDown(0, glm::vec2(5.0f, 5.0f)));
  input.Push(Ev::KeyDown(Key::A));
  EXPECT_TRUE(input.HasPendingEvents());
  // Queued events are invisible to queries, so state cannot change in the middle of a frame.
  EXPECT_FALSE(input.GetMouseButton(0));
  EXPECT_FALSE(input.GetKey(Key::A));

  // Presses of a button and of a key do not conflict, so one frame takes both.
  input.BeginFrame();
  EXPECT_FALSE(input.HasPendingEvents());
  EXPECT_TRUE(input.GetMouseButtonDown(0));
  EXPECT_TRUE(input.GetKeyDown(Key::A));
}

// --- Touches ---------------------------------------------------------------------------------

TEST(InputTest, TouchBeginAndMoveInOneFrameReportsMoveNextFrame) {
  Input input;
  const glm::vec2 start(100.0f, 200.0f);
  const glm::vec2 moved(130.0f, 180.0f);
  PushAll(input, {Ev::TouchDown(7, start), Ev::TouchMove(7, moved)});

  // A touch has a single phase per frame, so Began and Moved cannot both be reported. The move
  // waits, and position and delta still show the plain start.
  input.BeginFrame();
  ASSERT_EQ(input.TouchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).fingerId, 7);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(input.GetTouch(0).position, start);
  EXPECT_EQ(input.GetTouch(0).deltaPosition, glm::vec2(0.0f));

  input.BeginFrame();
  ASSERT_EQ(input.TouchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(input.GetTouch(0).position, moved);
  // The held-back move is measured from the start position: (130 - 100, 180 - 200) = (30, -20).
  EXPECT_EQ(input.GetTouch(0).deltaPosition, moved - start);
}

// One row: events for a touch that is already down, and the state they must leave after a single
// BeginFrame.
struct TouchFrameCase {
  const char* name;
  std::vector<InputEvent> events;  // pushed in the frame after the touch began at kStart
  TouchPhase phase;
  glm::vec2 position;
  glm::vec2 delta;
  // Whether an event must still be queued after that frame.
  bool pending;
};

TEST(InputTest, TouchEventsWithinAFrame) {
  const glm::vec2 kStart(100.0f, 200.0f);
  const int f = 4;
  // Moves merge, and only the net change from kStart counts: ending at (105, 207) gives delta (5,
  // 7), while going away and coming back gives Stationary. An end or cancel takes in the moves
  // before it, so (104, 204) gives (4, 4). Once the touch has ended, a further move cannot join
  // the frame and stays queued.
  const std::vector<TouchFrameCase> cases = {
      {"no events", {}, TouchPhase::Stationary, kStart, {0, 0}, false},
      {"one move", {Ev::TouchMove(f, {110, 190})}, TouchPhase::Moved, {110, 190}, {10, -10}, false},
      {"moves merge",
       {Ev::TouchMove(f, {101, 201}), Ev::TouchMove(f, {102, 203}), Ev::TouchMove(f, {105, 207})},
       TouchPhase::Moved,
       {105, 207},
       {5, 7},
       false},
      {"move to the same place",
       {Ev::TouchMove(f, kStart)},
       TouchPhase::Stationary,
       kStart,
       {0, 0},
       false},
      {"away and back",
       {Ev::TouchMove(f, {150, 250}), Ev::TouchMove(f, kStart)},
       TouchPhase::Stationary,
       kStart,
       {0, 0},
       false},
      {"moves then end",
       {Ev::TouchMove(f, {101, 201}), Ev::TouchUp(f, {104, 204})},
       TouchPhase::Ended,
       {104, 204},
       {4, 4},
       false},
      {"moves then cancel",
       {Ev::TouchMove(f, {90, 201}), Ev::TouchCancel(f, {80, 202})},
       TouchPhase::Canceled,
       {80, 202},
       {-20, 2},
       false},
      {"end in place", {Ev::TouchUp(f, kStart)}, TouchPhase::Ended, kStart, {0, 0}, false},
      {"move after end waits",
       {Ev::TouchUp(f, {101, 200}), Ev::TouchMove(f, {300, 300})},
       TouchPhase::Ended,
       {101, 200},
       {1, 0},
       true},
      {"repeated down counts as a move",
       {Ev::TouchDown(f, {100, 230})},
       TouchPhase::Moved,
       {100, 230},
       {0, 30},
       false},
  };
  for (const TouchFrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    Input input;
    // The Began phase gets a frame of its own here; otherwise it would hold back the events under
    // test.
    input.Push(Ev::TouchDown(f, kStart));
    input.BeginFrame();
    PushAll(input, c.events);
    input.BeginFrame();
    ASSERT_EQ(input.TouchCount(), 1);
    const Touch& touch = input.GetTouch(0);
    EXPECT_EQ(touch.fingerId, f);
    EXPECT_EQ(touch.phase, c.phase);
    EXPECT_EQ(touch.position, c.position);
    EXPECT_EQ(touch.deltaPosition, c.delta);
    EXPECT_EQ(input.HasPendingEvents(), c.pending);
  }
}

// The last move goes from (10, 0) to (10, 25), so the delta is (0, 25); measured from where the
// touch began it would be (10, 25).
TEST(InputTest, DeltaIsMeasuredFromThePreviousFrame) {
  Input input;
  input.Push(Ev::TouchDown(1, {0, 0}));
  input.BeginFrame();
  input.Push(Ev::TouchMove(1, {10, 0}));
  input.BeginFrame();
  input.Push(Ev::TouchMove(1, {10, 25}));
  input.BeginFrame();
  EXPECT_EQ(input.GetTouch(0).deltaPosition, glm::vec2(0, 25));
  input.BeginFrame();  // no events: stationary again, no leftover delta
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);
  EXPECT_EQ(input.GetTouch(0).deltaPosition, glm::vec2(0, 0));
  EXPECT_EQ(input.GetTouch(0).position, glm::vec2(10, 25));
}

TEST(InputTest, EndedTouchCountsInItsFrameThenIsGone) {
  Input input;
  input.Push(Ev::TouchDown(2, {5, 5}));
  input.BeginFrame();
  input.Push(Ev::TouchUp(2, {6, 6}));
  input.BeginFrame();
  ASSERT_EQ(input.TouchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);

  // The ended touch is removed when the next frame begins, even though no new event arrived.
  input.BeginFrame();
  EXPECT_EQ(input.TouchCount(), 0);

  // Stray events of a finger that is gone are dropped, not kept queued.
  PushAll(input, {Ev::TouchMove(2, {7, 7}), Ev::TouchUp(2, {7, 7})});
  input.BeginFrame();
  EXPECT_EQ(input.TouchCount(), 0);
  EXPECT_FALSE(input.HasPendingEvents());
}

// Conflicts between touch events are judged per finger: one finger's move and the other's release
// fit in the same frame.
TEST(InputTest, TwoFingersAreIndependent) {
  Input input;
  PushAll(input, {Ev::TouchDown(1, {10, 10}), Ev::TouchDown(2, {50, 50})});
  input.BeginFrame();
  ASSERT_EQ(input.TouchCount(), 2);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::Began);

  PushAll(input, {Ev::TouchMove(1, {12, 10}), Ev::TouchUp(2, {50, 50})});
  input.BeginFrame();
  ASSERT_EQ(input.TouchCount(), 2);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::Ended);
  EXPECT_FALSE(input.HasPendingEvents());

  input.BeginFrame();
  // Finger 2 was listed in its Ended frame and is gone now; finger 1, with no new event, falls
  // back to Stationary.
  EXPECT_EQ(FingerIds(input), std::vector<int>{1});
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);
}

// The release of finger 1 conflicts with its own press. Everything queued behind it waits as well,
// even unrelated keys and the quit request, so events are never applied out of order.
TEST(InputTest, ConflictHoldsBackEverythingAfterItInOrder) {
  Input input;
  PushAll(input, {Ev::TouchDown(1, {10, 10}), Ev::TouchUp(1, {10, 10}), Ev::TouchDown(2, {50, 50}),
                  Ev::MouseDown(0, {1, 1}), Ev::KeyDown(Key::Space), Ev::Quit()});

  input.BeginFrame();
  EXPECT_EQ(FingerIds(input), std::vector<int>{1});
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
  EXPECT_FALSE(input.GetMouseButton(0));
  EXPECT_FALSE(input.GetKey(Key::Space));
  EXPECT_FALSE(input.QuitRequested());
  EXPECT_TRUE(input.HasPendingEvents());

  // The remaining events do not conflict with each other, so a single further frame takes them
  // all.
  input.BeginFrame();
  EXPECT_EQ(FingerIds(input), (std::vector<int>{1, 2}));
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::Began);
  EXPECT_TRUE(input.GetMouseButtonDown(0));
  EXPECT_TRUE(input.GetKeyDown(Key::Space));
  EXPECT_TRUE(input.QuitRequested());
  EXPECT_FALSE(input.HasPendingEvents());
}

TEST(InputTest, TouchesAreListedInBeginOrder) {
  Input input;
  PushAll(input, {Ev::TouchDown(5, {0, 0}), Ev::TouchDown(2, {0, 0}), Ev::TouchDown(9, {0, 0})});
  input.BeginFrame();
  EXPECT_EQ(FingerIds(input), (std::vector<int>{5, 2, 9}));

  // An ended touch keeps its place while it is still listed, so the indices of the others do not
  // shift in that frame.
  input.Push(Ev::TouchUp(2, {0, 0}));
  input.BeginFrame();
  EXPECT_EQ(FingerIds(input), (std::vector<int>{5, 2, 9}));

  // Finger 2 comes back as a new touch and goes to the end; the order follows when touches began,
  // not their ids.
  input.Push(Ev::TouchDown(2, {0, 0}));
  input.BeginFrame();
  EXPECT_EQ(FingerIds(input), (std::vector<int>{5, 9, 2}));
}

TEST(InputTest, FingerIdReusedWithinAFrameBecomesANewTouchNextFrame) {
  Input input;
  input.Push(Ev::TouchDown(1, {10, 10}));
  input.BeginFrame();
  // Ended and Began for the same id cannot share a frame, so the new press waits until the old
  // touch has been reported as ended.
  PushAll(input, {Ev::TouchUp(1, {10, 10}), Ev::TouchDown(1, {80, 90})});

  input.BeginFrame();
  ASSERT_EQ(input.TouchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);

  input.BeginFrame();
  ASSERT_EQ(input.TouchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(input.GetTouch(0).position, glm::vec2(80, 90));
  // The new touch takes nothing from the old one: its delta is zero, not the (70, 80) between the
  // two positions.
  EXPECT_EQ(input.GetTouch(0).deltaPosition, glm::vec2(0, 0));
}

// An index outside the list is allowed and yields fingerId -1, whether the list is empty, the
// index is past the end or it is negative.
TEST(InputTest, TouchIndexOutOfRangeGivesPlaceholder) {
  Input input;
  EXPECT_EQ(input.GetTouch(0).fingerId, -1);
  input.Push(Ev::TouchDown(3, {0, 0}));
  input.BeginFrame();
  EXPECT_EQ(input.GetTouch(1).fingerId, -1);
  EXPECT_EQ(input.GetTouch(-1).fingerId, -1);
}

// --- Mouse -----------------------------------------------------------------------------------

TEST(InputTest, MouseMoveAfterPressWaitsAFrame) {
  Input input;
  // The moves before the press merge and give way to the press position (5, 5). The move after it
  // has to wait, or the press would be reported at (9, 9), a place where it did not happen.
  PushAll(input, {Ev::MouseMove({1, 1}), Ev::MouseMove({2, 2}), Ev::MouseDown(0, {5, 5}),
                  Ev::MouseMove({9, 9})});

  input.BeginFrame();
  EXPECT_TRUE(input.GetMouseButtonDown(0));
  EXPECT_EQ(input.MousePosition(), glm::vec2(5, 5));
  EXPECT_TRUE(input.HasPendingEvents());

  input.BeginFrame();
  EXPECT_FALSE(input.GetMouseButtonDown(0));
  EXPECT_TRUE(input.GetMouseButton(0));
  EXPECT_EQ(input.MousePosition(), glm::vec2(9, 9));
  EXPECT_FALSE(input.HasPendingEvents());
}

struct PointerAfterPressCase {
  const char* name;
  InputEvent second;  // follows a left press at kAt in the same frame
  bool waits;
};

// What makes the second event wait is a change of position, not its kind: at kAt both a move and
// another button's press join the frame, while one unit to the side both are held back.
TEST(InputTest, PointerChangesAfterAPressWait) {
  const glm::vec2 kAt(5, 5);
  const std::vector<PointerAfterPressCase> cases = {
      {"move elsewhere", Ev::MouseMove({6, 5}), true},
      {"move in place", Ev::MouseMove(kAt), false},
      {"other button elsewhere", Ev::MouseDown(1, {6, 5}), true},
      {"other button in place", Ev::MouseDown(1, kAt), false},
  };
  for (const PointerAfterPressCase& c : cases) {
    SCOPED_TRACE(c.name);
    Input input;
    PushAll(input, {Ev::MouseDown(0, kAt), c.second});
    input.BeginFrame();
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    EXPECT_EQ(input.MousePosition(), kAt);
    EXPECT_EQ(input.HasPendingEvents(), c.waits);
    // Button 1 is reported only in the row where its press was applied in place; the other rows
    // either hold it back or contain no such press.
    EXPECT_EQ(input.GetMouseButtonDown(1), !c.waits && c.second.type == InputEventType::MouseDown);
  }
}

// Button events carry their own position, on release as well as on press, so no separate move
// event is needed.
TEST(InputTest, MouseButtonEventMovesThePointer) {
  Input input;
  input.Push(Ev::MouseDown(1, {3, 4}));
  input.BeginFrame();
  EXPECT_EQ(input.MousePosition(), glm::vec2(3, 4));
  input.Push(Ev::MouseUp(1, {7, 8}));
  input.BeginFrame();
  EXPECT_TRUE(input.GetMouseButtonUp(1));
  EXPECT_EQ(input.MousePosition(), glm::vec2(7, 8));
}

TEST(InputTest, RepeatedAndInvalidButtonEventsChangeNoButton) {
  Input input;
  input.Push(Ev::MouseDown(0, {1, 1}));
  input.BeginFrame();

  // The repeated press and the release of an idle button move the pointer to (2, 2) and then (3,
  // 3) without reporting a change. Buttons 5 and -1 are dropped whole, so their (9, 9) does not
  // reach the pointer.
  PushAll(input, {Ev::MouseDown(0, {2, 2}), Ev::MouseUp(2, {3, 3}), Ev::MouseDown(5, {9, 9}),
                  Ev::MouseDown(-1, {9, 9})});
  input.BeginFrame();
  EXPECT_FALSE(input.HasPendingEvents());
  EXPECT_FALSE(input.GetMouseButtonDown(0));
  EXPECT_TRUE(input.GetMouseButton(0));
  EXPECT_FALSE(input.GetMouseButtonUp(2));
  EXPECT_FALSE(input.GetMouseButton(5));
  EXPECT_FALSE(input.GetMouseButton(-1));
  EXPECT_EQ(input.MousePosition(), glm::vec2(3, 3));  // redundant events still carry the pointer
}

// --- Keys ------------------------------------------------------------------------------------

TEST(InputTest, KeysAreIndependentAndRepeatsAreIgnored) {
  Input input;
  // Z was never down, so its release is not reported; nor does it hold up the two presses.
  PushAll(input, {Ev::KeyDown(Key::Left), Ev::KeyDown(Key::F12), Ev::KeyUp(Key::Z)});
  input.BeginFrame();
  EXPECT_TRUE(input.GetKeyDown(Key::Left));
  EXPECT_TRUE(input.GetKeyDown(Key::F12));
  EXPECT_FALSE(input.GetKeyUp(Key::Z));
  EXPECT_FALSE(input.GetKey(Key::Right));

  // An auto-repeat down while held does not report a second press.
  PushAll(input, {Ev::KeyDown(Key::Left), Ev::KeyUp(Key::F12)});
  input.BeginFrame();
  EXPECT_FALSE(input.GetKeyDown(Key::Left));
  EXPECT_TRUE(input.GetKey(Key::Left));
  // The press of F12 was reported in the frame before, so its release applies at once.
  EXPECT_TRUE(input.GetKeyUp(Key::F12));
  EXPECT_FALSE(input.GetKey(Key::F12));
  EXPECT_FALSE(input.HasPendingEvents());

  // One past the last key: such an event is dropped and not left queued, and asking for the key
  // answers false.
  const Key outside = static_cast<Key>(kKeyCount);
  input.Push(Ev::KeyDown(outside));
  input.BeginFrame();
  EXPECT_FALSE(input.GetKey(outside));
  EXPECT_FALSE(input.HasPendingEvents());
}

// --- Focus, screen size, quit ----------------------------------------------------------------

TEST(InputTest, FocusLossIsReportedOnce) {
  Input input;
  // A new Input counts as focused without reporting a change, so the first loss of focus is a real
  // change.
  EXPECT_TRUE(input.HasFocus());
  EXPECT_FALSE(input.FocusChangedThisFrame().has_value());

  input.Push(Ev::Focus(false));
  input.BeginFrame();
  EXPECT_FALSE(input.HasFocus());
  // An empty optional means no change in this frame; otherwise it holds the new state, which keeps
  // "lost focus" apart from "nothing happened".
  EXPECT_EQ(input.FocusChangedThisFrame(), std::optional<bool>(false));

  input.Push(Ev::Focus(false));  // no change
  input.BeginFrame();
  EXPECT_FALSE(input.HasFocus());
  EXPECT_FALSE(input.FocusChangedThisFrame().has_value());
}

// Merged into one frame, the two changes would cancel out and the loss would go unseen, so the
// second one waits.
TEST(InputTest, FocusToggledTwiceInAFrameIsSeenTwice) {
  Input input;
  PushAll(input, {Ev::Focus(false), Ev::Focus(true)});
  input.BeginFrame();
  EXPECT_EQ(input.FocusChangedThisFrame(), std::optional<bool>(false));
  EXPECT_TRUE(input.HasPendingEvents());

  input.BeginFrame();
  EXPECT_EQ(input.FocusChangedThisFrame(), std::optional<bool>(true));
  EXPECT_TRUE(input.HasFocus());
}

TEST(InputTest, ScreenSizeAndQuitApplyAlongsideOtherEvents) {
  Input input;
  // The size reported before any ScreenSize event has arrived.
  EXPECT_EQ(input.ScreenSize(), glm::ivec2(1080, 1920));
  EXPECT_FALSE(input.QuitRequested());

  // Neither a resize nor a quit conflicts with a press or with another resize, so all four apply
  // together and the last size, 640 by 480, wins.
  PushAll(input, {Ev::MouseDown(0, {1, 1}), Ev::ScreenSize(800, 600), Ev::ScreenSize(640, 480),
                  Ev::Quit()});
  input.BeginFrame();
  EXPECT_TRUE(input.GetMouseButtonDown(0));
  EXPECT_EQ(input.ScreenSize(), glm::ivec2(640, 480));
  EXPECT_TRUE(input.QuitRequested());
  EXPECT_FALSE(input.HasPendingEvents());

  input.BeginFrame();
  EXPECT_TRUE(input.QuitRequested());  // a request stays until the app acts on it
}

// --- Key names -------------------------------------------------------------------------------

TEST(KeyTest, EveryKeyHasAUniqueNameThatParsesBack) {
  for (int i = 0; i < kKeyCount; ++i) {
    const Key key = static_cast<Key>(i);
    SCOPED_TRACE(i);
    EXPECT_GT(std::strlen(KeyName(key)), 0u);
    // The round trip also proves the names unique: if two keys shared one, KeyFromName could
    // return only one of them and the other would fail here.
    EXPECT_EQ(KeyFromName(KeyName(key)), std::optional<Key>(key));
  }
  // A value outside the range gives an empty string and not a null pointer, so the result can be
  // used as a string without a check.
  EXPECT_STREQ(KeyName(static_cast<Key>(kKeyCount)), "");
}

TEST(KeyTest, ParsesNamesIgnoringCase) {
  struct Case {
    const char* name;
    std::optional<Key> key;
  };
  // Case is ignored, but the whole name must match: "Esc", "Escape " and "AA" are refused. Digit
  // keys go by the bare digit, so "0" parses and "Num0" does not. "F" is the letter key, while
  // "F0" and "F13" name no key.
  const std::vector<Case> cases = {
      {"Escape", Key::Escape},
      {"escape", Key::Escape},
      {"ESCAPE", Key::Escape},
      {"f12", Key::F12},
      {"F1", Key::F1},
      {"a", Key::A},
      {"Z", Key::Z},
      {"0", Key::Num0},
      {"9", Key::Num9},
      {"LEFT", Key::Left},
      {"return", Key::Return},
      {"backspace", Key::Backspace},
      {"", std::nullopt},
      {"F13", std::nullopt},
      {"F", Key::F},
      {"F0", std::nullopt},
      {"AA", std::nullopt},
      {"Esc", std::nullopt},
      {"Escape ", std::nullopt},
      {"Num0", std::nullopt},
      {"10", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeyFromName(c.name), c.key);
  }
  // Going the other way, a key gives one fixed spelling, with its capitals, whatever spellings the
  // parser accepts.
  EXPECT_EQ(KeyName(Key::Num0), std::string("0"));
  EXPECT_EQ(KeyName(Key::Escape), std::string("Escape"));
}

}  // namespace
}  // namespace tovel
