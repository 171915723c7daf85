/*
 * Shades the draw list's items once each with the lit program, after clearing the target. Values
 * shared by the whole frame are set first, then the loop changes only what differs per item. It
 * reads the shadow pass's lookup and map, so that pass has to run before it.
 */
#include "platform/render/GlLitPass.h"

#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>

namespace tovel {

void DrawLitPass(const DrawList& list, const glm::mat4& viewProjection, const ShadowLookup& shadow,
                 GLuint shadowMap, const GlShaders& shaders, const GlMeshes& meshes) {
  const LitProgram& lit = shaders.lit;
  // Without a light: black light, so only the ambient shows and the direction does not matter.
  glm::vec3 toLight(0.3f, 0.8f, 0.5f);
  glm::vec3 lightColour(0.0f);
  if (list.light) {
    toLight = -list.light->direction;
    lightColour = list.light->colour;
  }

  const glm::vec3 background = list.camera->background;
  glClearColor(background.r, background.g, background.b, 1.0f);
  // The outline pass draws its line where the stencil equals 0, so the frame has to start from
  // that value.
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);

  glUseProgram(lit.id);
  glUniformMatrix4fv(lit.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniformMatrix4fv(lit.lightViewProjection, 1, GL_FALSE,
                     glm::value_ptr(shadow.lightViewProjection));
  glUniform1f(lit.normalOffset, shadow.normalOffset);
  glUniform3fv(lit.lightColor, 1, glm::value_ptr(lightColour));
  glUniform3fv(lit.toLight, 1, glm::value_ptr(toLight));
  // A soft sky from above and a warm bounce from below, in linear light.
  glUniform3f(lit.ambientSky, 0.42f, 0.44f, 0.5f);
  glUniform3f(lit.ambientGround, 0.3f, 0.27f, 0.24f);
  glUniform1f(lit.shadowStrength, shadow.on ? 0.85f : 0.0f);
  glUniform2f(lit.shadowTexel, 1.0f / GlShadowPass::kSize, 1.0f / GlShadowPass::kSize);
  glUniform4fv(lit.shadowRect, 1, glm::value_ptr(shadow.rect));
  glUniform1i(lit.shadowMap, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadowMap);
  for (const DrawItem& item : list.items) {
    // The inverse transpose keeps normals perpendicular to their faces under uneven scale: a scale
    // of (2, 1, 1) must halve a normal's x, not double it.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(item.model)));
    glUniformMatrix4fv(lit.model, 1, GL_FALSE, glm::value_ptr(item.model));
    glUniformMatrix3fv(lit.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
    // A channel of 0.5 becomes 0.25.
    const glm::vec3 linear = item.colour * item.colour;  // to linear light, gamma 2
    glUniform3fv(lit.color, 1, glm::value_ptr(linear));
    glUniform1i(lit.emblem, static_cast<GLint>(item.emblem));
    meshes[item.mesh].Draw();
  }
  // The outline and overlay passes that follow draw with culling off.
  glDisable(GL_CULL_FACE);
}

}  // namespace tovel
