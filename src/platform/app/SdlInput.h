#pragma once
// SDL's events as the engine's input events. The mapping is a plain function of the event and
// of what the mapper remembers (the window's sizes, which SDL finger is which of our fingers,
// focus), so it is tested without a window.
//
// - Positions become drawable pixels with the origin at the bottom-left corner: mouse events
//   come in window points (fewer than pixels on a high-density display), finger events as
//   0-1 fractions of the window from its top-left corner.
// - Mouse events that SDL makes up from touches (`which == SDL_TOUCH_MOUSEID`) are dropped: the
//   touch itself arrives as a touch. Touches made up from the mouse are dropped too (the window
//   also turns them off with SDL_HINT_MOUSE_TOUCH_EVENTS).
// - SDL's finger ids are large and per device; each finger down gets the smallest of our ids
//   not held by another finger, and keeps it until it lifts.
// - Focus is lost when the window loses the keyboard focus, is minimised or hidden, or the app
//   goes to the background; one Focus event is sent per change of the combination.
// - A size change asks for the surface again (the drawable size may change with the display's
//   density too) and sends ScreenSize when the drawable size changed; a zero size (minimised
//   on some systems) is not sent.

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/input/Input.h"
#include "platform/input/Key.h"

namespace tovel {

// A window's size in points (what mouse events use) and in drawable pixels.
struct SdlSurface {
  glm::ivec2 window{0};
  glm::ivec2 drawable{0};
};

// The game's key for an SDL key code; none for keys the game has no name for.
std::optional<Key> KeyFromSdl(SDL_Keycode code);

class SdlInputMapper {
 public:
  // `query` reads the window's current surface; it is called once here and after every size
  // change.
  explicit SdlInputMapper(std::function<SdlSurface()> query);

  // Appends what `event` means to the game, in order (most events mean nothing).
  void Map(const SDL_Event& event, std::vector<InputEvent>& out);

  const SdlSurface& Surface() const { return _surface; }
  // False while the window is minimised, hidden or in the background.
  bool Visible() const { return !_minimised && !_background; }

 private:
  glm::vec2 FromWindowPoint(float x, float y) const;
  glm::vec2 FromFraction(float x, float y) const;
  void MapFinger(const SDL_TouchFingerEvent& finger, Uint32 type, std::vector<InputEvent>& out);
  void MapWindow(const SDL_WindowEvent& window, std::vector<InputEvent>& out);
  void UpdateFocus(std::vector<InputEvent>& out);

  std::function<SdlSurface()> _query;
  SdlSurface _surface;
  struct Finger {
    SDL_TouchID device = 0;
    SDL_FingerID finger = 0;
    int id = 0;
  };
  std::vector<Finger> _fingers;  // fingers down, with the id each was given
  bool _keyboardFocus = true;
  bool _minimised = false;
  bool _background = false;
  bool _reportedFocus = true;  // Input starts focused
};

// Takes every event SDL has queued through `mapper` and hands the results to `deliver`, in
// order. Returns the number of input events delivered.
int DrainSdlEvents(SdlInputMapper& mapper, const std::function<void(const InputEvent&)>& deliver);

}  // namespace tovel
