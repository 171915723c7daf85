#include "platform/render/GlOutlinePass.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/type_ptr.hpp>

#include "platform/render/Gl.h"

namespace tovel {

namespace {
constexpr float kPi = 3.14159265358979f;
}

void DrawOutlinePass(const DrawList& list, const glm::mat4& viewProjection,
                     const GlShaders& shaders, const GlMeshes& meshes) {
  if (!list.outline.enabled) return;
  bool any = false;
  for (const DrawItem& item : list.items) any = any || item.marker.has_value();
  if (!any) return;
  const FlatProgram& flat = shaders.flat;
  const glm::ivec2 size = list.screenSize;
  glUseProgram(flat.id);
  glUniformMatrix4fv(flat.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniform2f(flat.offset, 0.0f, 0.0f);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_STENCIL_TEST);
  glStencilMask(0xFF);
  // 1. Mark every outlined or erasing silhouette whole, occluded parts included, so a line is
  //    only ever drawn outside the shapes.
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glStencilFunc(GL_ALWAYS, 1, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  for (const DrawItem& item : list.items) {
    if (!item.marker) continue;
    glUniformMatrix4fv(flat.model, 1, GL_FALSE, glm::value_ptr(item.model));
    meshes[item.mesh].Draw();
  }
  // 2. The line: each silhouette shifted by the thickness in eight directions, drawn where
  //    the stencil is still clear; a drawn pixel is marked so nothing draws it twice.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilFunc(GL_EQUAL, 0, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
  const float thickness =
      std::max(1.0f, list.outline.thickness * static_cast<float>(size.y) / 1080.0f);
  for (const DrawItem& item : list.items) {
    if (!item.marker || item.marker->erase) continue;
    const glm::vec3 line = list.outline.lineColours[item.marker->colourIndex == 1 ? 1 : 0];
    glUniform4f(flat.color, line.r, line.g, line.b, 1.0f);
    glUniformMatrix4fv(flat.model, 1, GL_FALSE, glm::value_ptr(item.model));
    for (int k = 0; k < 8; ++k) {
      const float angle = static_cast<float>(k) * kPi / 4.0f;
      // Clip units: 2 / size per pixel.
      glUniform2f(flat.offset, std::cos(angle) * thickness * 2.0f / static_cast<float>(size.x),
                  std::sin(angle) * thickness * 2.0f / static_cast<float>(size.y));
      meshes[item.mesh].Draw();
    }
  }
  glUniform2f(flat.offset, 0.0f, 0.0f);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
}

}  // namespace tovel
