#pragma once
// The shadow pass: the light's depth map of the casters, for the lit pass to look up. The map
// (kSize texels square) is fitted to the whole scene, not to the view, so the shadows stay put
// while the camera orbits. Only casters whose shadow can fall on another item are drawn, and
// only inside their rectangle of the map, which is all that is cleared; the lit pass skips the
// lookups outside it. Main thread only, with the context current (also when destroyed).

#include <string>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "platform/render/DrawList.h"
#include "platform/render/Gl.h"
#include "platform/render/GlMeshes.h"
#include "platform/render/GlShaders.h"

namespace tovel {

// What the lit pass needs to read the map.
struct ShadowLookup {
  bool on = false;  // false: nothing casts, the lit pass does no lookup
  glm::mat4 lightViewProjection{1.0f};
  glm::vec4 rect{0.0f};       // where lookups are needed, u, v from .xy to .zw
  float normalOffset = 0.0f;  // world units along the normal, against acne
};

class GlShadowPass {
 public:
  static constexpr int kSize = 1024;

  GlShadowPass() = default;
  ~GlShadowPass();
  GlShadowPass(const GlShadowPass&) = delete;
  GlShadowPass& operator=(const GlShadowPass&) = delete;

  // Makes the map and its framebuffer. False with a message when the framebuffer is incomplete.
  bool Init(std::string& error);

  // Draws the map for `list`'s light when it has shadows and something casts; then binds
  // `target` again with a viewport of the list's screen size.
  ShadowLookup Draw(const DrawList& list, const GlShaders& shaders, const GlMeshes& meshes,
                    GLuint target);

  GLuint Map() const { return _map; }

 private:
  GLuint _framebuffer = 0, _map = 0;
};

}  // namespace tovel
