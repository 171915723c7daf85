#pragma once
// The debug overlay pass: the list's collider lines over everything (no depth test), one draw
// per box class, and the frame time as a bar at the top left. Main thread only, with the
// context current (also when destroyed).

#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/render/DrawList.h"
#include "platform/render/Gl.h"
#include "platform/render/GlShaders.h"

namespace tovel {

class GlOverlayPass {
 public:
  GlOverlayPass() = default;
  ~GlOverlayPass();
  GlOverlayPass(const GlOverlayPass&) = delete;
  GlOverlayPass& operator=(const GlOverlayPass&) = delete;

  // Makes the vertex buffer the lines and bars stream through.
  void Init();

  // `frameMs`: the time between the last two frames, milliseconds.
  void Draw(const DrawList& list, const glm::mat4& viewProjection, float frameMs,
            const GlShaders& shaders);

 private:
  void DrawPoints(const std::vector<glm::vec3>& points, GLenum mode,
                  const glm::mat4& viewProjection, glm::vec4 colour, const FlatProgram& flat);

  GLuint _vao = 0, _vbo = 0;
};

}  // namespace tovel
