/*
 * Turns SDL's event queue into the engine's own input events. DrainSdlEvents polls until the queue
 * is empty and passes each SDL event through the mapper, which appends what it amounts to, if
 * anything, for delivery before the next poll. Positions come out in drawable pixels measured from
 * the bottom left, so they depend on the cached surface sizes, which window events refresh. The
 * mapper also remembers which fingers are down, and folds keyboard focus, minimising and
 * backgrounding into a single focus state.
 */
#include "platform/app/SdlInput.h"

#include <cstddef>
#include <utility>

namespace tovel {

// The three ranges are mapped by offset, so Key must list its letters, digits and function keys
// consecutively in SDL's order: SDLK_c is SDLK_a + 2 and becomes Key::A + 2. Keys not listed give
// nullopt, and Map drops them.
std::optional<Key> KeyFromSdl(SDL_Keycode code) {
  if (code >= SDLK_a && code <= SDLK_z) {
    return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
  }
  if (code >= SDLK_0 && code <= SDLK_9) {
    return static_cast<Key>(static_cast<int>(Key::Num0) + (code - SDLK_0));
  }
  if (code >= SDLK_F1 && code <= SDLK_F12) {
    return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
  }
  switch (code) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:  // the phone's back button
      return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Return;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_DELETE:
      return Key::Delete;
    case SDLK_HOME:
      return Key::Home;
    case SDLK_END:
      return Key::End;
    case SDLK_PAGEUP:
      return Key::PageUp;
    case SDLK_PAGEDOWN:
      return Key::PageDown;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_LSHIFT:
      return Key::LeftShift;
    case SDLK_RSHIFT:
      return Key::RightShift;
    case SDLK_LCTRL:
      return Key::LeftControl;
    case SDLK_RCTRL:
      return Key::RightControl;
    case SDLK_LALT:
      return Key::LeftAlt;
    case SDLK_RALT:
      return Key::RightAlt;
    default:
      return std::nullopt;
  }
}

// The surface is queried through the member because the parameter has been moved from by then.
// Members initialise in declaration order, so _query must stay declared before _surface.
SdlInputMapper::SdlInputMapper(std::function<SdlSurface()> query)
    : _query(std::move(query)), _surface(_query()) {}

// Scales window units to drawable pixels, which differ on high-density screens, and flips y. With
// a 400 x 300 window and an 800 x 600 drawable, (100, 50) becomes (200, 600 - 100) = (200, 500).
glm::vec2 SdlInputMapper::FromWindowPoint(float x, float y) const {
  const glm::vec2 window(_surface.window);
  const glm::vec2 drawable(_surface.drawable);
  // A window side of zero would divide by zero; that axis then goes unscaled.
  const glm::vec2 scale(window.x > 0 ? drawable.x / window.x : 1.0f,
                        window.y > 0 ? drawable.y / window.y : 1.0f);
  return {x * scale.x, drawable.y - y * scale.y};
}

// SDL gives finger positions as fractions of the window from the top left, so the window size is
// not needed: (0.25, 0.25) on an 800 x 600 drawable is (200, 450).
glm::vec2 SdlInputMapper::FromFraction(float x, float y) const {
  const glm::vec2 drawable(_surface.drawable);
  return {x * drawable.x, (1.0f - y) * drawable.y};
}

void SdlInputMapper::Map(const SDL_Event& event, std::vector<InputEvent>& out) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      // SDL also synthesises mouse events from touches. The finger events already report those, so
      // passing these on would count one touch twice.
      if (event.motion.which == SDL_TOUCH_MOUSEID) return;
      out.push_back(InputEvent::MouseMove(
          FromWindowPoint(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y))));
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (event.button.which == SDL_TOUCH_MOUSEID) return;
      // The engine's numbering differs from SDL's, where middle is 2 and right is 3. Further
      // buttons stay at -1 and are dropped.
      int button = -1;
      if (event.button.button == SDL_BUTTON_LEFT) button = 0;
      if (event.button.button == SDL_BUTTON_RIGHT) button = 1;
      if (event.button.button == SDL_BUTTON_MIDDLE) button = 2;
      if (button < 0) return;
      const glm::vec2 at =
          FromWindowPoint(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
      out.push_back(event.type == SDL_MOUSEBUTTONDOWN ? InputEvent::MouseDown(button, at)
                                                      : InputEvent::MouseUp(button, at));
      return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      MapFinger(event.tfinger, event.type, out);
      return;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Held keys repeat as more downs; the game counts a press once.
      if (event.type == SDL_KEYDOWN && event.key.repeat != 0) return;
      std::optional<Key> key = KeyFromSdl(event.key.keysym.sym);
      if (!key) return;
      out.push_back(event.type == SDL_KEYDOWN ? InputEvent::KeyDown(*key)
                                              : InputEvent::KeyUp(*key));
      return;
    }
    case SDL_WINDOWEVENT:
      MapWindow(event.window, out);
      return;
    case SDL_APP_WILLENTERBACKGROUND:
      _background = true;
      UpdateFocus(out);
      return;
    case SDL_APP_DIDENTERFOREGROUND:
      _background = false;
      UpdateFocus(out);
      return;
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      out.push_back(InputEvent::Quit());
      return;
    default:
      return;
  }
}

void SdlInputMapper::MapFinger(const SDL_TouchFingerEvent& finger, Uint32 type,
                               std::vector<InputEvent>& out) {
  // The mirror of the mouse check in Map: touches that SDL synthesises from the mouse are skipped.
  if (finger.touchId == SDL_MOUSE_TOUCHID) return;
  const glm::vec2 at = FromFraction(finger.x, finger.y);
  std::size_t slot = 0;
  // A finger is matched on device and finger id together, since finger ids need not be unique
  // across touch devices.
  while (slot < _fingers.size() &&
         (_fingers[slot].device != finger.touchId || _fingers[slot].finger != finger.fingerId)) {
    ++slot;
  }
  const bool known = slot < _fingers.size();
  if (type == SDL_FINGERDOWN) {
    if (known) {
      // A second down of a finger already down is a move; Input reads it so too.
      out.push_back(InputEvent::TouchMove(_fingers[slot].id, at));
      return;
    }
    auto held = [this](int id) {
      for (const Finger& f : _fingers) {
        if (f.id == id) return true;
      }
      return false;
    };
    // Takes the lowest id not in use: with 0 and 1 down, lifting 0 leaves only 1 held, so the next
    // finger gets 0 again.
    int id = 0;
    while (held(id)) ++id;
    _fingers.push_back({finger.touchId, finger.fingerId, id});
    out.push_back(InputEvent::TouchDown(id, at));
    return;
  }
  // Moves and lifts of a finger whose down we never saw (it was down before the window
  // existed) cannot be placed in any touch.
  if (!known) return;
  const int id = _fingers[slot].id;
  if (type == SDL_FINGERMOTION) {
    out.push_back(InputEvent::TouchMove(id, at));
    return;
  }
  out.push_back(InputEvent::TouchUp(id, at));
  // Forgetting the finger frees its id for the next one down.
  _fingers.erase(_fingers.begin() + static_cast<std::ptrdiff_t>(slot));
}

void SdlInputMapper::MapWindow(const SDL_WindowEvent& window, std::vector<InputEvent>& out) {
  switch (window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      _keyboardFocus = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      _keyboardFocus = false;
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      _minimised = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
      _minimised = false;
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: {
      const SdlSurface surface = _query();
      // An empty size is ignored, so points go on being converted with the last usable surface.
      if (surface.window.x <= 0 || surface.window.y <= 0 || surface.drawable.x <= 0 ||
          surface.drawable.y <= 0) {
        return;
      }
      const bool changed = surface.drawable != _surface.drawable;
      // Stored even when the drawable is unchanged, because the window size alone alters the scale
      // in FromWindowPoint.
      _surface = surface;
      if (changed) out.push_back(InputEvent::ScreenSize(surface.drawable.x, surface.drawable.y));
      return;
    }
    default:
      return;
  }
  UpdateFocus(out);
}

// Reports only changes of the combined state. If minimising also loses keyboard focus, one
// Focus(false) goes out; Focus(true) waits until all three conditions hold again.
void SdlInputMapper::UpdateFocus(std::vector<InputEvent>& out) {
  const bool focus = _keyboardFocus && !_minimised && !_background;
  if (focus == _reportedFocus) return;
  _reportedFocus = focus;
  out.push_back(InputEvent::Focus(focus));
}

int DrainSdlEvents(SdlInputMapper& mapper, const std::function<void(const InputEvent&)>& deliver) {
  int delivered = 0;
  std::vector<InputEvent> events;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    // Map only appends, so without this earlier events would be delivered again.
    events.clear();
    mapper.Map(event, events);
    for (const InputEvent& e : events) {
      deliver(e);
      ++delivered;
    }
  }
  return delivered;
}

}  // namespace tovel
