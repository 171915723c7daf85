#pragma once
// The desktop's backends (Backends.h): what the native window program and the headless runner
// choose from. The web build brings its own.

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/app/Backends.h"
#include "platform/services/UrlOpener.h"

namespace tovel {

// The preference store and the games service as SQLite files in the data folder.
void UseDesktopStores(Backends& backends);

// The desktop's opener for web pages: `xdg-open URL` (DesktopUrlOpener). Only the window
// program uses it; a headless run keeps the logging one.
void UseDesktopUrlOpener(Backends& backends);

// Starts `program URL` (found on PATH) without a shell, the URL its one argument, and does not
// wait for it: children that have ended are reaped at the next open and when the opener goes.
class DesktopUrlOpener : public UrlOpener {
 public:
  explicit DesktopUrlOpener(std::string program = "xdg-open") : _program(std::move(program)) {}
  ~DesktopUrlOpener() override;
  DesktopUrlOpener(const DesktopUrlOpener&) = delete;
  DesktopUrlOpener& operator=(const DesktopUrlOpener&) = delete;

  void Open(const std::string& url) override;

 private:
  void Reap();

  std::string _program;
  std::vector<pid_t> _children;
};

// Draws offscreen, with no display (EGL on Mesa's surfaceless platform), into a framebuffer of
// `size` pixels: `tovel run --screenshot`. Null with a message when there is no such context.
std::unique_ptr<RenderBackend> MakeOffscreenRenderBackend(glm::ivec2 size, std::string& error);

}  // namespace tovel
