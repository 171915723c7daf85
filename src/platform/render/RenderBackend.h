#pragma once
// What draws a frame: a backend takes the draw list the extraction made (DrawList.h) and draws
// it; Capture writes the finished frame as a PNG. GlRenderBackend draws with OpenGL;
// NullRenderBackend draws nothing and captures a flat picture, for runs without GL. Main thread
// only.

#include <string>

#include <glm/vec2.hpp>

#include "platform/render/DrawList.h"

namespace tovel {

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;

  // Draws one frame of `list`, list.screenSize pixels.
  virtual void Draw(const DrawList& list) = 0;
  // Writes the last drawn frame to `path` as a PNG. False with a message when nothing was
  // drawn yet or the file cannot be written.
  virtual bool Capture(const std::string& path, std::string& error) = 0;
};

// Writes `rgba` (width x height pixels, 4 bytes each, rows top-down) as a PNG file. False with
// a message when it cannot.
bool WritePngFile(const std::string& path, glm::ivec2 size, const unsigned char* rgba,
                  std::string& error);

}  // namespace tovel
