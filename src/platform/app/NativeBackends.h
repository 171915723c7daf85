#pragma once
// The desktop's backends (Backends.h): what the native window program and the headless runner
// choose from. The web build brings its own.

#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "platform/app/Backends.h"

namespace tovel {

// The preference store and the games service as SQLite files in the data folder.
void UseDesktopStores(Backends& backends);

// Draws offscreen, with no display (EGL on Mesa's surfaceless platform), into a framebuffer of
// `size` pixels: `tovel run --screenshot`. Null with a message when there is no such context.
std::unique_ptr<RenderBackend> MakeOffscreenRenderBackend(glm::ivec2 size, std::string& error);

}  // namespace tovel
