#include "platform/render/GlShadowPass.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>

namespace tovel {

namespace {

// How far the rounded block's shadow stand-in lies inside its faces, in cell units.
constexpr float kStandInInset = 0.02f;

// Whether the item's shadow can fall on any other item, with the light shining along
// `direction`. Every built-in mesh is convex, so an item never shadows its own lit faces (those
// facing the light); what lies in its shadow, outside it, lies beyond one of its box's faces
// that look away from the light (the shadow of a convex shape is the shape swept along the
// light, and the sweep leaves it through those faces). So an item that has every corner of
// every other item inside those faces shadows nothing, and the shadow map can do without it:
// the diorama's base under the board is the usual case, a big caster that covers the whole map
// while it can only darken its own faces turned away from the light, which are unlit anyway.
bool ShadowsAnother(const std::vector<DrawItem>& items, std::size_t self, glm::vec3 direction) {
  const DrawItem& a = items[self];
  const glm::mat3 axes(a.model);
  if (std::abs(glm::determinant(axes)) < 1e-12f) return true;    // flat: keep it, to be safe
  const glm::mat3 normals = glm::transpose(glm::inverse(axes));  // columns: face normals
  const glm::vec3 centre(a.model[3]);
  glm::vec3 planeNormal[3];
  float planeOffset[3];
  int planes = 0;
  for (int k = 0; k < 3; ++k) {
    glm::vec3 n = glm::normalize(normals[k]);
    const float facing = glm::dot(n, direction);
    if (std::abs(facing) < 1e-6f) continue;  // parallel to the light: its sweep stays inside
    if (facing < 0.0f) n = -n;               // the face of this pair that looks away
    // The face's plane through the centre shifted by half the box along the axis.
    const float half = std::abs(glm::dot(n, axes[k])) * 0.5f;
    planeNormal[planes] = n;
    planeOffset[planes] = glm::dot(n, centre) + half;
    ++planes;
  }
  const float tolerance = 1e-4f * std::max(1.0f, a.size);
  for (std::size_t j = 0; j < items.size(); ++j) {
    if (j == self) continue;
    for (const glm::vec3& p : items[j].corners) {
      for (int k = 0; k < planes; ++k) {
        if (glm::dot(planeNormal[k], p) > planeOffset[k] + tolerance) return true;
      }
    }
  }
  return false;
}

// What the map draws for an item. A rounded block is drawn as a cube a little inside it: 12
// triangles for its 300, and its rounding is a few texels of the map, lost in the soft edge. The
// cube stays inside the block's lit faces (its edges within the rounded rims), else it would
// shadow the rims that face the light.
struct ShadowCaster {
  BuiltinMeshId mesh;
  glm::mat4 model;
};

ShadowCaster ShadowCasterOf(const DrawItem& item) {
  if (item.mesh != BuiltinMeshId::RoundedBlock) return {item.mesh, item.model};
  constexpr float kHalf = kRoundedBlockHalf - kStandInInset;
  return {BuiltinMeshId::Cube, glm::scale(item.model, glm::vec3(2.0f * kHalf))};
}

}  // namespace

GlShadowPass::~GlShadowPass() {
  // Only what Init made: without a context no GL call may be made at all.
  if (_framebuffer != 0) glDeleteFramebuffers(1, &_framebuffer);
  if (_map != 0) glDeleteTextures(1, &_map);
}

bool GlShadowPass::Init(std::string& error) {
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glGenTextures(1, &_map);
  glBindTexture(GL_TEXTURE_2D, _map);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kSize, kSize, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &_framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _map, 0);
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    error = fmt::format("renderer: the shadow map framebuffer is incomplete (0x{:x})",
                        static_cast<unsigned>(status));
    return false;
  }
  return true;
}

ShadowLookup GlShadowPass::Draw(const DrawList& list, const GlShaders& shaders,
                                const GlMeshes& meshes, GLuint target) {
  ShadowLookup lookup;
  const std::vector<DrawItem>& items = list.items;
  if (!list.light || !list.light->shadows || items.empty()) return lookup;
  const glm::vec3 direction = list.light->direction;
  // The items the map needs: those that cast and can shadow something else.
  std::vector<char> casts(items.size(), 0);
  bool anyCaster = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    casts[i] = items[i].castsShadow && ShadowsAnother(items, i, direction);
    anyCaster = anyCaster || casts[i];
  }
  if (!anyCaster) return lookup;
  lookup.on = true;

  // Fitted to the whole scene, not to the view, so the shadows stay put while the camera
  // orbits.
  glm::vec3 lo(1e30f), hi(-1e30f);
  for (const DrawItem& item : items) {
    for (const glm::vec3& p : item.corners) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
  }
  const glm::vec3 centre = (lo + hi) * 0.5f;
  const float radius = std::max(glm::length(hi - lo) * 0.5f, 0.5f);
  const glm::vec3 up = std::abs(direction.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  const glm::mat4 view = glm::lookAtLH(centre - direction * radius * 2.0f, centre, up);
  glm::vec3 viewLo(1e30f), viewHi(-1e30f);
  for (int c = 0; c < 8; ++c) {
    glm::vec3 p((c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z);
    glm::vec3 v = glm::vec3(view * glm::vec4(p, 1.0f));
    viewLo = glm::min(viewLo, v);
    viewHi = glm::max(viewHi, v);
  }
  const glm::mat4 projection =
      glm::orthoLH_NO(viewLo.x, viewHi.x, viewLo.y, viewHi.y, viewLo.z - 0.5f, viewHi.z + 0.5f);
  lookup.lightViewProjection = projection * view;

  // The casters' rectangle in the map, in texels. Only it is cleared and drawn; the lit
  // shader skips the lookups outside it less the reach of its taps (the 2 x 2 comparison
  // at up to 0.75 texel off), so no lookup ever reads a texel left from an earlier frame.
  glm::vec2 texLo(1e30f), texHi(-1e30f);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!casts[i]) continue;
    for (const glm::vec3& p : items[i].corners) {
      const glm::vec4 clip = lookup.lightViewProjection * glm::vec4(p, 1.0f);
      const glm::vec2 uv = (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * float(kSize);
      texLo = glm::min(texLo, uv);
      texHi = glm::max(texHi, uv);
    }
  }
  constexpr float kMargin = 4.0f;  // texels around the casters, cleared
  constexpr float kReach = 2.0f;   // a tap's farthest texel from the looked-up point
  const glm::ivec2 scissorLo =
      glm::clamp(glm::ivec2(glm::floor(texLo - kMargin)), glm::ivec2(0), glm::ivec2(kSize));
  const glm::ivec2 scissorHi =
      glm::clamp(glm::ivec2(glm::ceil(texHi + kMargin)), glm::ivec2(0), glm::ivec2(kSize));
  lookup.rect =
      glm::vec4(glm::vec2(scissorLo) + kReach, glm::vec2(scissorHi) - kReach) / float(kSize);

  glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
  glViewport(0, 0, kSize, kSize);
  glEnable(GL_SCISSOR_TEST);
  glScissor(scissorLo.x, scissorLo.y, scissorHi.x - scissorLo.x, scissorHi.y - scissorLo.y);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
  glUseProgram(shaders.depth.id);
  glUniformMatrix4fv(shaders.depth.viewProjection, 1, GL_FALSE,
                     glm::value_ptr(lookup.lightViewProjection));
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!casts[i]) continue;
    const ShadowCaster caster = ShadowCasterOf(items[i]);
    glUniformMatrix4fv(shaders.depth.model, 1, GL_FALSE, glm::value_ptr(caster.model));
    meshes[caster.mesh].Draw();
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, list.screenSize.x, list.screenSize.y);
  // One texel of the map in world units, for the lookup's offset along the normal.
  const float texel = std::max(viewHi.x - viewLo.x, viewHi.y - viewLo.y) / kSize;
  lookup.normalOffset = texel * 1.5f;
  return lookup;
}

}  // namespace tovel
