/*
 * Turns queued raw events into the touch, mouse, key and focus state that the getters read. Push
 * only appends; BeginFrame first resets what belonged to the last frame, then hands events in
 * order to the Apply function for their kind. An Apply function returns true when the event is
 * used up, whether it changed state or was dropped, and false when it must wait, which ends the
 * frame's sampling with that event still at the front. A pushed event is therefore invisible to
 * the state getters until a later BeginFrame reaches it.
 */
#include "platform/input/Input.h"

#include <cstddef>

namespace tovel {
namespace {

InputEvent MakeEvent(InputEventType type) {
  InputEvent event;
  event.type = type;
  return event;
}

InputEvent MakePointerEvent(InputEventType type, glm::vec2 position) {
  InputEvent event = MakeEvent(type);
  event.position = position;
  return event;
}

bool IsTouchEvent(InputEventType type) {
  return type == InputEventType::TouchDown || type == InputEventType::TouchMove ||
         type == InputEventType::TouchUp || type == InputEventType::TouchCancel;
}

bool IsMouseEvent(InputEventType type) {
  return type == InputEventType::MouseDown || type == InputEventType::MouseUp ||
         type == InputEventType::MouseMove;
}

bool IsFinished(TouchPhase phase) {
  return phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
}

// Has to pass before a button number is cast to std::size_t, since a negative one would turn into
// a huge array index.
bool ValidButton(int button) { return button >= 0 && button < Input::kMouseButtonCount; }

// Returns -1 for a value outside the key arrays, so callers test the sign before indexing.
int KeyIndex(Key key) {
  int index = static_cast<int>(key);
  return (index >= 0 && index < kKeyCount) ? index : -1;
}

}  // namespace

InputEvent InputEvent::TouchDown(int fingerId, glm::vec2 position) {
  InputEvent event = MakePointerEvent(InputEventType::TouchDown, position);
  event.fingerId = fingerId;
  return event;
}

InputEvent InputEvent::TouchMove(int fingerId, glm::vec2 position) {
  InputEvent event = MakePointerEvent(InputEventType::TouchMove, position);
  event.fingerId = fingerId;
  return event;
}

InputEvent InputEvent::TouchUp(int fingerId, glm::vec2 position) {
  InputEvent event = MakePointerEvent(InputEventType::TouchUp, position);
  event.fingerId = fingerId;
  return event;
}

InputEvent InputEvent::TouchCancel(int fingerId, glm::vec2 position) {
  InputEvent event = MakePointerEvent(InputEventType::TouchCancel, position);
  event.fingerId = fingerId;
  return event;
}

InputEvent InputEvent::MouseDown(int button, glm::vec2 position) {
  InputEvent event = MakePointerEvent(InputEventType::MouseDown, position);
  event.button = button;
  return event;
}

InputEvent InputEvent::MouseUp(int button, glm::vec2 position) {
  InputEvent event = MakePointerEvent(InputEventType::MouseUp, position);
  event.button = button;
  return event;
}

InputEvent InputEvent::MouseMove(glm::vec2 position) {
  return MakePointerEvent(InputEventType::MouseMove, position);
}

InputEvent InputEvent::KeyDown(Key key) {
  InputEvent event = MakeEvent(InputEventType::KeyDown);
  event.key = key;
  return event;
}

InputEvent InputEvent::KeyUp(Key key) {
  InputEvent event = MakeEvent(InputEventType::KeyUp);
  event.key = key;
  return event;
}

InputEvent InputEvent::Focus(bool hasFocus) {
  InputEvent event = MakeEvent(InputEventType::Focus);
  event.hasFocus = hasFocus;
  return event;
}

InputEvent InputEvent::ScreenSize(int width, int height) {
  InputEvent event = MakeEvent(InputEventType::ScreenSize);
  event.size = glm::ivec2(width, height);
  return event;
}

InputEvent InputEvent::Quit() { return MakeEvent(InputEventType::Quit); }

void Input::Push(const InputEvent& event) { queue_.push_back(event); }

void Input::BeginFrame() {
  // Touches that finished last frame have had their frame; drop them, keeping begin order.
  std::size_t kept = 0;
  // Compacts in place: with A ended, B moved and C stationary, B goes to slot 0, C to slot 1, and
  // the resize drops the rest. `kept` never passes `i`, so no unread slot is overwritten.
  for (std::size_t i = 0; i < touches_.size(); ++i) {
    if (!IsFinished(touches_[i].touch.phase)) touches_[kept++] = touches_[i];
  }
  touches_.resize(kept);
  // A finger that gets no event this frame must read as Stationary with zero delta, whatever it
  // reported last frame. The new frameStart is the base for this frame's deltas.
  for (TouchSlot& slot : touches_) {
    slot.touch.phase = TouchPhase::Stationary;
    slot.touch.deltaPosition = glm::vec2(0.0f);
    slot.frameStart = slot.touch.position;
    slot.beganThisFrame = false;
  }

  // Only the edges are cleared; held states and the pointer position carry over. This must precede
  // the loop, because the Apply functions treat a set edge as a conflict and would hold back
  // events over last frame's changes.
  buttonDown_.fill(false);
  buttonUp_.fill(false);
  buttonChangedThisFrame_ = false;
  keyDown_.fill(false);
  keyUp_.fill(false);
  focusChanged_.reset();

  while (!queue_.empty()) {
    const InputEvent& event = queue_.front();
    bool applied = true;
    if (IsTouchEvent(event.type)) {
      applied = ApplyTouch(event);
    } else if (IsMouseEvent(event.type)) {
      applied = ApplyMouse(event);
    } else if (event.type == InputEventType::KeyDown || event.type == InputEventType::KeyUp) {
      applied = ApplyKey(event);
    } else if (event.type == InputEventType::Focus) {
      applied = ApplyFocus(event.hasFocus);
    } else if (event.type == InputEventType::ScreenSize) {
      screenSize_ = event.size;
    } else if (event.type == InputEventType::Quit) {
      quitRequested_ = true;
    }
    // Stopping, rather than skipping the blocked event, keeps order across devices. For down, up
    // of one finger and then a key press, the first frame reports Began, and the next reports both
    // Ended and the key.
    if (!applied) break;
    queue_.pop_front();
  }
}

// The pointer refers into `touches_`, so adding or removing a slot invalidates it.
Input::TouchSlot* Input::FindTouch(int fingerId) {
  for (TouchSlot& slot : touches_) {
    if (slot.touch.fingerId == fingerId) return &slot;
  }
  return nullptr;
}

bool Input::ApplyTouch(const InputEvent& event) {
  TouchSlot* slot = FindTouch(event.fingerId);
  if (slot == nullptr) {
    // Moves and ends of a finger we never saw go down are dropped.
    if (event.type == InputEventType::TouchDown) {
      TouchSlot added;
      added.touch.fingerId = event.fingerId;
      added.touch.phase = TouchPhase::Began;
      added.touch.position = event.position;
      added.frameStart = event.position;
      added.beganThisFrame = true;
      touches_.push_back(added);
    }
    return true;
  }
  // Even a move waits here, as it would overwrite Began. A new down that reuses a finished
  // finger's id waits until BeginFrame has removed the old slot, then starts a new touch at the
  // end of the list.
  if (slot->beganThisFrame || IsFinished(slot->touch.phase)) return false;

  Touch& touch = slot->touch;
  touch.position = event.position;
  // Measured from the frame's start, not from the previous event, so merged moves add up: from x =
  // 10, moves to 15 and then 18 give a delta of 8.
  touch.deltaPosition = event.position - slot->frameStart;
  if (event.type == InputEventType::TouchUp) {
    touch.phase = TouchPhase::Ended;
  } else if (event.type == InputEventType::TouchCancel) {
    touch.phase = TouchPhase::Canceled;
  } else {
    touch.phase = event.position != slot->frameStart ? TouchPhase::Moved : TouchPhase::Stationary;
  }
  return true;
}

bool Input::ApplyMouse(const InputEvent& event) {
  // Must be taken before `mousePosition_` is overwritten below.
  bool moves = event.position != mousePosition_;
  if (event.type != InputEventType::MouseMove) {
    int b = event.button;
    // An invalid button uses up the event, position included, so it cannot block the queue.
    if (!ValidButton(b)) return true;
    std::size_t i = static_cast<std::size_t>(b);
    if (buttonDown_[i] || buttonUp_[i]) return false;
    bool press = event.type == InputEventType::MouseDown;
    if (press != buttonHeld_[i]) {
      // Two buttons can change in one frame only at the same point: left and right pressed at (5,
      // 5) are both reported, but a right press at (6, 5) waits.
      if (buttonChangedThisFrame_ && moves) return false;
      buttonHeld_[i] = press;
      (press ? buttonDown_ : buttonUp_)[i] = true;
      buttonChangedThisFrame_ = true;
      mousePosition_ = event.position;
      return true;
    }
    // A repeated press or release is only a pointer move.
  }
  if (buttonChangedThisFrame_ && moves) return false;
  mousePosition_ = event.position;
  return true;
}

bool Input::ApplyKey(const InputEvent& event) {
  int index = KeyIndex(event.key);
  if (index < 0) return true;
  std::size_t i = static_cast<std::size_t>(index);
  // Tested before the repeat check, so an auto-repeat arriving in the frame of the press also
  // waits, then changes nothing in the next.
  if (keyDown_[i] || keyUp_[i]) return false;
  bool press = event.type == InputEventType::KeyDown;
  if (press != keyHeld_[i]) {  // auto-repeat downs of a held key change nothing
    keyHeld_[i] = press;
    (press ? keyDown_ : keyUp_)[i] = true;
  }
  return true;
}

// Repeats of the current value are used up first, so only a real second change waits: losing and
// regaining focus between two frames is reported over two frames.
bool Input::ApplyFocus(bool hasFocus) {
  if (hasFocus == hasFocus_) return true;
  if (focusChanged_.has_value()) return false;
  hasFocus_ = hasFocus;
  focusChanged_ = hasFocus;
  return true;
}

// The result is a reference into `touches_`, which the next BeginFrame may rewrite or move; copy
// the touch to keep it longer. The placeholder is static so that its reference stays valid.
const Touch& Input::GetTouch(int index) const {
  if (index < 0 || index >= TouchCount()) {
    static const Touch kNone;
    return kNone;
  }
  return touches_[static_cast<std::size_t>(index)].touch;
}

bool Input::GetMouseButtonDown(int button) const {
  return ValidButton(button) && buttonDown_[static_cast<std::size_t>(button)];
}

bool Input::GetMouseButton(int button) const {
  return ValidButton(button) && buttonHeld_[static_cast<std::size_t>(button)];
}

bool Input::GetMouseButtonUp(int button) const {
  return ValidButton(button) && buttonUp_[static_cast<std::size_t>(button)];
}

bool Input::GetKeyDown(Key key) const {
  int index = KeyIndex(key);
  return index >= 0 && keyDown_[static_cast<std::size_t>(index)];
}

bool Input::GetKey(Key key) const {
  int index = KeyIndex(key);
  return index >= 0 && keyHeld_[static_cast<std::size_t>(index)];
}

// The held flag changes together with the edge, so in the release frame GetKey is already false
// while this is true.
bool Input::GetKeyUp(Key key) const {
  int index = KeyIndex(key);
  return index >= 0 && keyUp_[static_cast<std::size_t>(index)];
}

}  // namespace tovel
