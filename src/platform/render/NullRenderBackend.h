#pragma once
// The backend that draws nothing: it keeps the screen size and the background of the last
// list, and Capture writes a flat PNG of that size in the camera's background colour (neutral
// grey, 0.5, without a camera), so flows that wait for a capture finish without GL.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/render/RenderBackend.h"

namespace tovel {

class NullRenderBackend : public RenderBackend {
 public:
  void Draw(const DrawList& list) override;
  bool Capture(const std::string& path, std::string& error) override;

  // The last list's screen size; 0 x 0 before the first Draw.
  glm::ivec2 Size() const { return _size; }

 private:
  glm::ivec2 _size{0, 0};
  glm::vec3 _colour{0.5f};
};

}  // namespace tovel
