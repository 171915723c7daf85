#pragma once
// The window and its input, as a frame sees them: the native program's SDL window, the web
// build's canvas (platform/web's WebWindow). A headless run has none. Main thread only.

#include <functional>
#include <string>

#include <glm/vec2.hpp>

#include "platform/input/Input.h"

namespace tovel {

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;

  // Drains what the window system has queued, handing each input event it means to `deliver`,
  // in order (sizes and focus changes included).
  virtual void PumpEvents(const std::function<void(const InputEvent&)>& deliver) = 0;
  // The drawable surface in pixels, the size Input's ScreenSize reports.
  virtual glm::ivec2 DrawableSize() const = 0;
  // False while nobody can see the frames (minimised, in the background): they are then neither
  // drawn nor presented.
  virtual bool Visible() const = 0;
  // Shows the frame just drawn (the swap).
  virtual void Present() = 0;
  virtual void SetTitle(const std::string& title) = 0;
  // Something the player must see, shown once; the call may wait until it is dismissed.
  virtual void ShowMessage(const std::string& title, const std::string& text) = 0;
};

}  // namespace tovel
