/*
 * Draws debug lines and a frame-time bar over the finished scene by streaming points through one
 * vertex buffer. Draw sends the lines with the camera's matrix and the bar with a pixel matrix,
 * both through DrawPoints and the flat program. Init has to come first, as it makes that buffer.
 */
#include "platform/render/GlOverlayPass.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace tovel {

GlOverlayPass::~GlOverlayPass() {
  // Only what Init made: without a context no GL call may be made at all.
  if (_vao != 0) glDeleteVertexArrays(1, &_vao);
  if (_vbo != 0) glDeleteBuffers(1, &_vbo);
}

void GlOverlayPass::Init() {
  glGenVertexArrays(1, &_vao);
  glBindVertexArray(_vao);
  glGenBuffers(1, &_vbo);
  glBindBuffer(GL_ARRAY_BUFFER, _vbo);
  glEnableVertexAttribArray(0);
  // Records _vbo in the vertex array, so DrawPoints only has to refill the buffer.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), nullptr);
  glBindVertexArray(0);
}

void GlOverlayPass::DrawPoints(const std::vector<glm::vec3>& points, GLenum mode,
                               const glm::mat4& viewProjection, glm::vec4 colour,
                               const FlatProgram& flat) {
  if (points.empty()) return;
  glUseProgram(flat.id);
  const glm::mat4 identity(1.0f);
  glUniformMatrix4fv(flat.model, 1, GL_FALSE, glm::value_ptr(identity));
  glUniformMatrix4fv(flat.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniform4f(flat.color, colour.r, colour.g, colour.b, colour.a);
  glBindVertexArray(_vao);
  glBindBuffer(GL_ARRAY_BUFFER, _vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(points.size() * sizeof(glm::vec3)),
               points.data(), GL_STREAM_DRAW);
  glDrawArrays(mode, 0, static_cast<GLsizei>(points.size()));
}

void GlOverlayPass::Draw(const DrawList& list, const glm::mat4& viewProjection, float frameMs,
                         const GlShaders& shaders) {
  const glm::ivec2 size = list.screenSize;
  glDisable(GL_DEPTH_TEST);
  for (const DebugLines& lines : list.debugLines) {
    DrawPoints(lines.points, GL_LINES, viewProjection, lines.colour, shaders.flat);
  }
  // The frame time as a bar at the top left: the full width of the frame stands for 50 ms, the
  // ticks mark 1/60 s and 1/30 s.
  const glm::mat4 pixels =
      glm::ortho(0.0f, static_cast<float>(size.x), 0.0f, static_cast<float>(size.y));
  // Sizes grow with pictures above 1080 lines and never shrink: 2160 gives 2, 720 stays at 1.
  const float unit = std::max(1.0f, static_cast<float>(size.y) / 1080.0f);
  const float top = static_cast<float>(size.y) - 8.0f * unit;
  const float height = 10.0f * unit;
  const float full = static_cast<float>(size.x) * 0.5f;
  // With the depth test off a later quad covers an earlier one, so the background, the fill and
  // the ticks must come in that order.
  auto bar = [&](float x0, float x1, glm::vec4 colour) {
    std::vector<glm::vec3> quad = {{x0, top - height, 0}, {x1, top - height, 0}, {x1, top, 0},
                                   {x0, top - height, 0}, {x1, top, 0},          {x0, top, 0}};
    DrawPoints(quad, GL_TRIANGLES, pixels, colour, shaders.flat);
  };
  const float x0 = 8.0f * unit;
  bar(x0, x0 + full, {0.0f, 0.0f, 0.0f, 1.0f});
  // A longer frame fills the bar instead of running past its end.
  const float ms = std::min(frameMs, 50.0f);
  // The limit is about 17.17 ms, so slight jitter around 60 Hz stays green.
  const glm::vec4 barColour = frameMs <= 1000.0f / 60.0f + 0.5f ? glm::vec4(0.2f, 0.8f, 0.3f, 1.0f)
                                                                : glm::vec4(0.9f, 0.3f, 0.2f, 1.0f);
  bar(x0, x0 + full * ms / 50.0f, barColour);
  for (float tick : {1000.0f / 60.0f, 1000.0f / 30.0f}) {
    const float x = x0 + full * tick / 50.0f;
    bar(x - unit, x + unit, {1.0f, 1.0f, 1.0f, 1.0f});
  }
  glEnable(GL_DEPTH_TEST);
}

}  // namespace tovel
