#pragma once
// The game's window: SDL2 with an OpenGL 3.3 core context (depth and stencil buffers, as the
// renderer's outlines need the stencil), resizable and high-density aware, so sizes that matter
// to drawing and input are drawable pixels, and its input through SdlInputMapper. One per
// process: it starts SDL's video and leaves it up.

#include <SDL.h>

#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "platform/app/SdlInput.h"
#include "platform/app/WindowBackend.h"

namespace tovel {

class SdlWindow : public WindowBackend {
 public:
  SdlWindow() = default;
  ~SdlWindow() override;  // deletes the context and the window
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Opens a window of `size` points (portrait 540 x 960 by default), scaled down to fit the
  // display's usable area, and makes its context current with vsync where the driver has it.
  // False with a message when SDL, the window or a 3.3 core context cannot be had.
  bool Open(const std::string& title, glm::ivec2 size, std::string& error);

  SdlSurface Surface() const;
  // The driver accepted a swap interval; whether it really waits is for FramePacer to find out.
  bool Vsync() const { return _vsync; }
  // The display's refresh rate; 0 when SDL does not know it.
  double RefreshHz() const;
  void Swap();
  SDL_Window* Handle() { return _window; }

  void PumpEvents(const std::function<void(const InputEvent&)>& deliver) override;
  glm::ivec2 DrawableSize() const override;
  bool Visible() const override;
  void Present() override { Swap(); }
  void SetTitle(const std::string& title) override;
  // An SDL message box over the window, waiting until the player closes it.
  void ShowMessage(const std::string& title, const std::string& text) override;

 private:
  SDL_Window* _window = nullptr;
  SDL_GLContext _context = nullptr;
  bool _vsync = false;
  std::unique_ptr<SdlInputMapper> _mapper;  // made once the window is open
};

// The window size that fits `size` into `usable` (the display's area without panels), keeping
// its shape and leaving a margin; never larger than asked for, never under 1 x 1.
glm::ivec2 FitWindowSize(glm::ivec2 size, glm::ivec2 usable);

}  // namespace tovel
