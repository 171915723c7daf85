#include "platform/app/SdlWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>
#include <glm/common.hpp>

namespace tovel {

glm::ivec2 FitWindowSize(glm::ivec2 size, glm::ivec2 usable) {
  size = glm::max(size, glm::ivec2(1));
  if (usable.x <= 0 || usable.y <= 0) return size;
  // Nine tenths of the area, so the title bar and the window's edges fit too.
  const double scale = std::min({1.0, 0.9 * usable.x / size.x, 0.9 * usable.y / size.y});
  return glm::max(glm::ivec2(static_cast<int>(std::floor(size.x * scale)),
                             static_cast<int>(std::floor(size.y * scale))),
                  glm::ivec2(1));
}

SdlWindow::~SdlWindow() {
  if (_context) SDL_GL_DeleteContext(_context);
  if (_window) SDL_DestroyWindow(_window);
  // SDL's video stays up until the process ends: shutting it down unloads the GL driver and the
  // window system's libraries, whose cached allocations then read as leaks with no stack to
  // suppress them by, and nothing in the process needs it shut.
}

bool SdlWindow::Open(const std::string& title, glm::ivec2 size, std::string& error) {
  // No window system named at all: say so before SDL's probing prints complaints of its own.
  auto unset = [](const char* name) {
    const char* value = std::getenv(name);
    return !value || !*value;
  };
  if (unset("SDL_VIDEODRIVER") && unset("DISPLAY") && unset("WAYLAND_DISPLAY")) {
    error =
        "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
        "`tovel run` plays without a window";
    return false;
  }
  // Touches come as touches; SDL making more of them out of the mouse would double every click.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = fmt::format("cannot start SDL's video: {}", SDL_GetError());
    return false;
  }
  // With no window system SDL falls back to a driver that shows nothing, and the game would run
  // unseen for ever. One asked for by name (SDL_VIDEODRIVER, as tests do) is what was wanted.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (driver && (!asked || !*asked) &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    error = fmt::format(
        "no display to open a window on (SDL found no window system and fell back to its \"{}\" "
        "driver; is DISPLAY or WAYLAND_DISPLAY set?); `tovel run` plays without a window",
        driver);
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
  const glm::ivec2 fitted = FitWindowSize(size, {usable.w, usable.h});
  _window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             fitted.x, fitted.y,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!_window) {
    error = fmt::format("cannot open a window: {}", SDL_GetError());
    return false;
  }
  _context = SDL_GL_CreateContext(_window);
  if (!_context) {
    error = fmt::format("cannot make an OpenGL 3.3 core context: {}", SDL_GetError());
    return false;
  }
  if (SDL_GL_MakeCurrent(_window, _context) != 0) {
    error = fmt::format("cannot make the OpenGL context current: {}", SDL_GetError());
    return false;
  }
  _vsync = SDL_GL_SetSwapInterval(1) == 0;
  _mapper = std::make_unique<SdlInputMapper>([this] { return Surface(); });
  return true;
}

SdlSurface SdlWindow::Surface() const {
  SdlSurface surface;
  if (!_window) return surface;
  SDL_GetWindowSize(_window, &surface.window.x, &surface.window.y);
  SDL_GL_GetDrawableSize(_window, &surface.drawable.x, &surface.drawable.y);
  return surface;
}

double SdlWindow::RefreshHz() const {
  if (!_window) return 0.0;
  const int display = SDL_GetWindowDisplayIndex(_window);
  SDL_DisplayMode mode;
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0.0;
  return mode.refresh_rate > 0 ? mode.refresh_rate : 0.0;
}

void SdlWindow::Swap() {
  if (_window) SDL_GL_SwapWindow(_window);
}

void SdlWindow::PumpEvents(const std::function<void(const InputEvent&)>& deliver) {
  if (_mapper) DrainSdlEvents(*_mapper, deliver);
}

glm::ivec2 SdlWindow::DrawableSize() const {
  return _mapper ? _mapper->Surface().drawable : Surface().drawable;
}

bool SdlWindow::Visible() const { return _mapper && _mapper->Visible(); }

void SdlWindow::SetTitle(const std::string& title) {
  if (_window) SDL_SetWindowTitle(_window, title.c_str());
}

void SdlWindow::ShowMessage(const std::string& title, const std::string& text) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), _window);
}

}  // namespace tovel
