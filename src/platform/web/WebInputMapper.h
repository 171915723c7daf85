#pragma once
// The browser's pointer, touch, key and page events as the engine's input events: a plain
// function of the event and a little state, so it is tested without a browser (WebWindow feeds
// it from emscripten's html5 callbacks).
//
// - Positions come in CSS pixels from the canvas's top-left corner and become drawable pixels
//   from its bottom-left corner: times the canvas's pixels per CSS pixel, y flipped.
// - Touch identifiers are the browser's; each new touch gets the smallest of our finger ids not
//   held by another finger and keeps it until it lifts. A move or lift of a touch we never saw
//   go down (it began outside the canvas) is ignored.
// - Mouse events while a finger is down, or shortly after one lifted, are the browser's
//   compatibility mouse events made from the touch, and dropped: the touch came as a touch.
// - Keys are named by the DOM's `code` ("KeyA", "Digit1", "Escape", "ArrowLeft"); a key the game
//   has no name for means nothing. A held key's repeats are not new presses.
// - The page being hidden (another tab, the phone's home screen) is lost focus, which the
//   runtime turns into application pause; shown again, focus comes back. One Focus event per
//   change.
// - The canvas's size goes out as ScreenSize in drawable pixels when it changes.

#include <optional>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/input/Input.h"
#include "platform/input/Key.h"

namespace tovel {

// The game's key for a DOM KeyboardEvent.code; none for keys the game has no name for.
std::optional<Key> KeyFromDomCode(std::string_view code);

enum class WebTouchKind { Start, Move, End, Cancel };

// One of a touch event's changed touches.
struct WebTouch {
  long identifier = 0;
  glm::dvec2 css{0.0};  // from the canvas's top-left corner, CSS pixels
};

class WebInputMapper {
 public:
  // Compatibility mouse events arrive up to this long after the touch that made them.
  static constexpr double kTouchMouseSeconds = 1.0;

  // The canvas: its CSS size and its drawable size in pixels. Sends ScreenSize when the drawable
  // size changed (and is not empty).
  void Resize(glm::dvec2 cssSize, glm::ivec2 drawable, std::vector<InputEvent>& out);
  // `now` is any clock in seconds, the same for every call.
  void Touch(WebTouchKind kind, const std::vector<WebTouch>& changed, double now,
             std::vector<InputEvent>& out);
  // `button` is the DOM's (0 left, 1 middle, 2 right), given as the engine's 0, 2 and 1.
  void MouseDown(int button, glm::dvec2 css, double now, std::vector<InputEvent>& out);
  void MouseUp(int button, glm::dvec2 css, double now, std::vector<InputEvent>& out);
  void MouseMove(glm::dvec2 css, double now, std::vector<InputEvent>& out);
  // Whether the game took the key (so the page should not act on it as well).
  bool KeyEvent(bool down, std::string_view code, bool repeat, std::vector<InputEvent>& out);
  // The browser's back gesture: the back key pressed and let go.
  void Back(std::vector<InputEvent>& out);
  void PageHidden(bool hidden, std::vector<InputEvent>& out);

  glm::ivec2 Drawable() const { return _drawable; }
  bool Hidden() const { return _hidden; }

 private:
  struct Finger {
    long identifier = 0;
    int id = 0;
  };
  glm::vec2 ToPixels(glm::dvec2 css) const;
  bool MouseFromTouch(double now) const;
  bool IdTaken(int id) const;

  glm::dvec2 _cssSize{1.0};
  glm::ivec2 _drawable{0};
  std::vector<Finger> _fingers;  // touches down, with the id each was given
  double _lastTouch = -1e9;
  bool _hidden = false;
};

}  // namespace tovel
