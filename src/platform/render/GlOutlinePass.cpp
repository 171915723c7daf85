#include "platform/render/GlOutlinePass.h"

#include <algorithm>

#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>

#include "platform/render/Gl.h"

namespace tovel {

namespace {

void SetModel(const OutlineProgram& program, const glm::mat4& model) {
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
  glUniformMatrix4fv(program.model, 1, GL_FALSE, glm::value_ptr(model));
  glUniformMatrix3fv(program.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
}

}  // namespace

void DrawOutlinePass(const DrawList& list, const glm::mat4& viewProjection,
                     const GlShaders& shaders, const GlMeshes& meshes) {
  if (!list.outline.enabled) return;
  bool any = false;
  for (const DrawItem& item : list.items) any = any || item.marker.has_value();
  if (!any) return;
  const OutlineProgram& outline = shaders.outline;
  const glm::ivec2 size = list.screenSize;
  glUseProgram(outline.id);
  glUniformMatrix4fv(outline.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniform2f(outline.screen, static_cast<float>(size.x), static_cast<float>(size.y));
  glUniform1f(outline.grow, 0.0f);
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
    SetModel(outline, item.model);
    meshes[item.mesh].Draw();
  }
  // 2. The line: each silhouette grown by the thickness, drawn where the stencil is still
  //    clear; a drawn pixel is marked so nothing draws it twice.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilFunc(GL_EQUAL, 0, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
  const float thickness =
      std::max(1.0f, list.outline.thickness * static_cast<float>(size.y) / 1080.0f);
  glUniform1f(outline.grow, thickness);
  for (const DrawItem& item : list.items) {
    if (!item.marker || item.marker->erase) continue;
    const glm::vec3 line = list.outline.lineColours[item.marker->colourIndex == 1 ? 1 : 0];
    glUniform4f(outline.color, line.r, line.g, line.b, 1.0f);
    SetModel(outline, item.model);
    meshes[item.mesh].Draw();
  }
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
}

}  // namespace tovel
