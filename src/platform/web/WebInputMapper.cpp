/*
 * Turns browser events into engine input events, appended in order to the caller's vector. Resize
 * stores the two sizes that ToPixels scales by, so it has to run before positions mean anything.
 * Touch keeps the list of fingers down and the time of the last touch, and the mouse methods
 * consult both through MouseFromTouch to drop what a touch already reported. Keys and page
 * visibility need neither the sizes nor the fingers.
 */
#include "platform/web/WebInputMapper.h"

#include <array>
#include <utility>

namespace tovel {

namespace {

struct NamedCode {
  std::string_view code;
  Key key;
};

// The DOM's names for the keys that are not a letter, a digit or a function key.
constexpr std::array<NamedCode, 21> kNamedCodes = {{
    {"Escape", Key::Escape},
    {"Enter", Key::Return},
    {"NumpadEnter", Key::Return},
    {"Space", Key::Space},
    {"Backspace", Key::Backspace},
    {"Tab", Key::Tab},
    {"Delete", Key::Delete},
    {"Home", Key::Home},
    {"End", Key::End},
    {"PageUp", Key::PageUp},
    {"PageDown", Key::PageDown},
    {"ArrowLeft", Key::Left},
    {"ArrowRight", Key::Right},
    {"ArrowUp", Key::Up},
    {"ArrowDown", Key::Down},
    {"ShiftLeft", Key::LeftShift},
    {"ShiftRight", Key::RightShift},
    {"ControlLeft", Key::LeftControl},
    {"ControlRight", Key::RightControl},
    {"AltLeft", Key::LeftAlt},
    {"AltRight", Key::RightAlt},
}};

// Needs the Key values of the letters, of the digits and of F1 to F12 to be consecutive and in
// order; a value put in between would shift the keys after it.
Key Offset(Key first, int by) { return static_cast<Key>(static_cast<int>(first) + by); }

}  // namespace

std::optional<Key> KeyFromDomCode(std::string_view code) {
  if (code == "BrowserBack" || code == "GoBack") return Key::Escape;  // a phone's back button
  for (const NamedCode& named : kNamedCodes) {
    if (named.code == code) return named.key;
  }
  // The length is tested first so that code[3] exists. "KeyC" is 2 past Key::A.
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
    return Offset(Key::A, code[3] - 'A');
  }
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') {
    return Offset(Key::Num0, code[5] - '0');
  }
  // "F12" builds 1, then 12, and lands 11 past F1. "Fn" leaves at its first non-digit; "F0" and
  // "F13" parse but fail the range test and end as no key.
  if ((code.size() == 2 || code.size() == 3) && code[0] == 'F') {
    int number = 0;
    for (char c : code.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      number = number * 10 + (c - '0');
    }
    if (number >= 1 && number <= 12) return Offset(Key::F1, number - 1);
  }
  return std::nullopt;
}

void WebInputMapper::Resize(glm::dvec2 cssSize, glm::ivec2 drawable, std::vector<InputEvent>& out) {
  // Stored even when the drawable size is unchanged and no event goes out, because ToPixels
  // divides by it. Refusing zero and negative sizes keeps that division valid; the starting value
  // is 1.
  if (cssSize.x > 0 && cssSize.y > 0) _cssSize = cssSize;
  if (drawable.x <= 0 || drawable.y <= 0 || drawable == _drawable) return;
  _drawable = drawable;
  out.push_back(InputEvent::ScreenSize(drawable.x, drawable.y));
}

glm::vec2 WebInputMapper::ToPixels(glm::dvec2 css) const {
  // A canvas of 400x300 CSS pixels with 800x600 drawable pixels has scale 2, so CSS (100, 50)
  // becomes (200, 600 - 100) = (200, 500).
  const glm::dvec2 scale = glm::dvec2(_drawable) / _cssSize;
  return {static_cast<float>(css.x * scale.x),
          static_cast<float>(static_cast<double>(_drawable.y) - css.y * scale.y)};
}

void WebInputMapper::Touch(WebTouchKind kind, const std::vector<WebTouch>& changed, double now,
                           std::vector<InputEvent>& out) {
  // Set for every kind of touch event, also for touches that are not tracked, so the mouse is held
  // off from the latest of them.
  _lastTouch = now;
  for (const WebTouch& touch : changed) {
    const glm::vec2 at = ToPixels(touch.css);
    // Ends at _fingers.size() when the identifier is not held, which is what `known` tests.
    std::size_t slot = 0;
    while (slot < _fingers.size() && _fingers[slot].identifier != touch.identifier) ++slot;
    const bool known = slot < _fingers.size();
    if (kind == WebTouchKind::Start) {
      // A second Start for a touch already down goes out as a move, so the engine never gets two
      // downs for one finger.
      if (known) {
        out.push_back(InputEvent::TouchMove(_fingers[slot].id, at));
        continue;
      }
      // The smallest free id: with 0, 1 and 2 down and 1 lifted, the next touch gets 1 again.
      int id = 0;
      while (IdTaken(id)) ++id;
      _fingers.push_back({touch.identifier, id});
      out.push_back(InputEvent::TouchDown(id, at));
      continue;
    }
    if (!known) continue;
    const int id = _fingers[slot].id;
    if (kind == WebTouchKind::Move) {
      out.push_back(InputEvent::TouchMove(id, at));
      continue;
    }
    out.push_back(kind == WebTouchKind::End ? InputEvent::TouchUp(id, at)
                                            : InputEvent::TouchCancel(id, at));
    // Both End and Cancel drop the finger, which frees its id for a later Start.
    _fingers.erase(_fingers.begin() + static_cast<std::ptrdiff_t>(slot));
  }
}

bool WebInputMapper::IdTaken(int id) const {
  for (const Finger& finger : _fingers) {
    if (finger.id == id) return true;
  }
  return false;
}

bool WebInputMapper::MouseFromTouch(double now) const {
  // After a touch at 10.0 s a mouse event at 10.9 s is dropped and one at 11.0 s passes.
  // _lastTouch starts far in the past, so a mouse works before the first touch.
  return !_fingers.empty() || now - _lastTouch < kTouchMouseSeconds;
}

namespace {
// The DOM numbers the middle button 1 and the right one 2; the engine the other way round.
int EngineButton(int domButton) {
  if (domButton == 0) return 0;
  if (domButton == 2) return 1;
  if (domButton == 1) return 2;
  // Other buttons have no engine number; the callers drop them on a negative result.
  return -1;
}
}  // namespace

void WebInputMapper::MouseDown(int button, glm::dvec2 css, double now,
                               std::vector<InputEvent>& out) {
  const int engine = EngineButton(button);
  if (engine < 0 || MouseFromTouch(now)) return;
  out.push_back(InputEvent::MouseDown(engine, ToPixels(css)));
}

void WebInputMapper::MouseUp(int button, glm::dvec2 css, double now, std::vector<InputEvent>& out) {
  const int engine = EngineButton(button);
  if (engine < 0 || MouseFromTouch(now)) return;
  out.push_back(InputEvent::MouseUp(engine, ToPixels(css)));
}

void WebInputMapper::MouseMove(glm::dvec2 css, double now, std::vector<InputEvent>& out) {
  if (MouseFromTouch(now)) return;
  out.push_back(InputEvent::MouseMove(ToPixels(css)));
}

bool WebInputMapper::KeyEvent(bool down, std::string_view code, bool repeat,
                              std::vector<InputEvent>& out) {
  const std::optional<tovel::Key> key = KeyFromDomCode(code);
  if (!key) return false;
  // A repeat sends nothing but still returns true below, so the page is told that the held key is
  // taken.
  if (down && !repeat) out.push_back(InputEvent::KeyDown(*key));
  if (!down) out.push_back(InputEvent::KeyUp(*key));
  return true;
}

void WebInputMapper::Back(std::vector<InputEvent>& out) {
  out.push_back(InputEvent::KeyDown(Key::Escape));
  out.push_back(InputEvent::KeyUp(Key::Escape));
}

void WebInputMapper::PageHidden(bool hidden, std::vector<InputEvent>& out) {
  // The mapper starts as shown, so a first call with false sends nothing.
  if (hidden == _hidden) return;
  _hidden = hidden;
  out.push_back(InputEvent::Focus(!hidden));
}

}  // namespace tovel
