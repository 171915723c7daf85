#pragma once
// The sampled input state of one frame plus the queue of raw events that feeds it.
//
// Backends (the SDL window, the script runner) Push events whenever they arrive; BeginFrame, the
// first step of every frame, consumes them in order. Events are never merged across a transition:
// if a press and its release arrive within one frame, the press is reported this frame and the
// release the next, so game code never misses either end of a gesture.
//
// Main thread only: Push and BeginFrame are not synchronised.
//
// Screen positions are pixels, origin at the bottom-left corner, y up. Backends convert; this class
// stores what it is given.

#include <array>
#include <deque>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/input/Key.h"

namespace tovel {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = -1;
  TouchPhase phase = TouchPhase::Stationary;
  glm::vec2 position{0.0f};
  // Position change since the previous frame; zero in the frame the touch began.
  glm::vec2 deltaPosition{0.0f};
};

enum class InputEventType {
  TouchDown,
  TouchMove,
  TouchUp,
  TouchCancel,
  MouseDown,
  MouseUp,
  MouseMove,
  KeyDown,
  KeyUp,
  Focus,
  ScreenSize,
  Quit,
};

// One raw event. Only the fields that belong to `type` are meaningful; build events with the
// factory functions so the rest stay at their defaults.
struct InputEvent {
  InputEventType type = InputEventType::Quit;
  int fingerId = 0;          // touch events
  int button = 0;            // mouse button events: 0 left (primary), 1 right, 2 middle
  glm::vec2 position{0.0f};  // touch and mouse events
  Key key = Key::Escape;     // key events
  bool hasFocus = true;      // focus
  glm::ivec2 size{0};        // screen size

  static InputEvent TouchDown(int fingerId, glm::vec2 position);
  static InputEvent TouchMove(int fingerId, glm::vec2 position);
  static InputEvent TouchUp(int fingerId, glm::vec2 position);
  static InputEvent TouchCancel(int fingerId, glm::vec2 position);
  static InputEvent MouseDown(int button, glm::vec2 position);
  static InputEvent MouseUp(int button, glm::vec2 position);
  static InputEvent MouseMove(glm::vec2 position);
  static InputEvent KeyDown(Key key);
  static InputEvent KeyUp(Key key);
  static InputEvent Focus(bool hasFocus);
  static InputEvent ScreenSize(int width, int height);
  static InputEvent Quit();
};

class Input {
 public:
  static constexpr int kMouseButtonCount = 3;

  // Queues an event for the next BeginFrame.
  void Push(const InputEvent& event);

  // Samples the queue into this frame's state. Consumption stops, leaving the rest queued in order,
  // at the first event that would overwrite something this frame already reports:
  //  - a touch event for a finger that began, ended or was cancelled this frame;
  //  - a mouse button event for a button that went down or up this frame;
  //  - once any button went down or up, any event that would move the pointer (the press is
  //    reported at its own position);
  //  - a key event for a key that went down or up this frame;
  //  - a second focus change.
  // Moves of one finger, or of the mouse, merge (the last position wins). The first event of a
  // frame never conflicts, so the queue always drains.
  // Events that cannot apply are dropped: moves or ends of unknown fingers, buttons outside
  // [0, kMouseButtonCount). A repeated down of a held finger counts as a move; a repeated down
  // of a held button or key, or an up of a released one, changes nothing but the pointer.
  void BeginFrame();

  bool HasPendingEvents() const { return !queue_.empty(); }

  // Touches in the order they began. A touch that ended or was cancelled is still listed in that
  // frame and gone the next. A touch is Moved only if its position differs from the previous
  // frame's; moving away and back within one frame reads as Stationary.
  int TouchCount() const { return static_cast<int>(touches_.size()); }
  // Index in [0, TouchCount()); out of range yields a placeholder touch with fingerId -1.
  const Touch& GetTouch(int index) const;

  // Down: pressed this frame. Held: down now, including the frame it was pressed. Up: released
  // this frame. Buttons outside [0, kMouseButtonCount) read as false.
  bool GetMouseButtonDown(int button) const;
  bool GetMouseButton(int button) const;
  bool GetMouseButtonUp(int button) const;
  glm::vec2 MousePosition() const { return mousePosition_; }

  bool GetKeyDown(Key key) const;
  bool GetKey(Key key) const;
  bool GetKeyUp(Key key) const;

  // Initially true. FocusChangedThisFrame holds the new value in the frame focus changed.
  bool HasFocus() const { return hasFocus_; }
  std::optional<bool> FocusChangedThisFrame() const { return focusChanged_; }

  // Pixels; portrait 1080 x 1920 until a backend reports the real size.
  glm::ivec2 ScreenSize() const { return screenSize_; }
  // Stays true once a quit request has been sampled.
  bool QuitRequested() const { return quitRequested_; }

 private:
  struct TouchSlot {
    Touch touch;
    glm::vec2 frameStart{0.0f};  // position at the start of this frame, for phase and delta
    bool beganThisFrame = false;
  };

  // Each returns false when the event conflicts with this frame and must wait.
  bool ApplyTouch(const InputEvent& event);
  bool ApplyMouse(const InputEvent& event);
  bool ApplyKey(const InputEvent& event);
  bool ApplyFocus(bool hasFocus);
  TouchSlot* FindTouch(int fingerId);

  std::deque<InputEvent> queue_;

  std::vector<TouchSlot> touches_;

  std::array<bool, kMouseButtonCount> buttonHeld_{};
  std::array<bool, kMouseButtonCount> buttonDown_{};
  std::array<bool, kMouseButtonCount> buttonUp_{};
  bool buttonChangedThisFrame_ = false;
  glm::vec2 mousePosition_{0.0f};

  std::array<bool, kKeyCount> keyHeld_{};
  std::array<bool, kKeyCount> keyDown_{};
  std::array<bool, kKeyCount> keyUp_{};

  bool hasFocus_ = true;
  std::optional<bool> focusChanged_;
  glm::ivec2 screenSize_{1080, 1920};
  bool quitRequested_ = false;
};

}  // namespace tovel
