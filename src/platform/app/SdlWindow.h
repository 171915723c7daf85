#pragma once
// The game's window: SDL2 with an OpenGL 3.3 core context (depth and stencil buffers, as the
// renderer's outlines need the stencil), resizable and high-density aware, so sizes that matter
// to drawing and input are drawable pixels. One per process: it starts SDL's video and leaves
// it up.

#include <SDL.h>

#include <string>

#include <glm/vec2.hpp>

#include "platform/app/SdlInput.h"

namespace tovel {

class SdlWindow {
 public:
  SdlWindow() = default;
  ~SdlWindow();  // deletes the context and the window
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

 private:
  SDL_Window* _window = nullptr;
  SDL_GLContext _context = nullptr;
  bool _vsync = false;
};

// The window size that fits `size` into `usable` (the display's area without panels), keeping
// its shape and leaving a margin; never larger than asked for, never under 1 x 1.
glm::ivec2 FitWindowSize(glm::ivec2 size, glm::ivec2 usable);

}  // namespace tovel
