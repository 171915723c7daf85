#pragma once
// The lit pass: clears the bound framebuffer to the camera's background and draws every item
// with its colour, the light (shadowed through the shadow pass's map) and a sky and ground
// ambient, output in gamma 2. Back faces are culled. Main thread only, with the context current.

#include <glm/mat4x4.hpp>

#include "platform/render/DrawList.h"
#include "platform/render/Gl.h"
#include "platform/render/GlMeshes.h"
#include "platform/render/GlShaders.h"
#include "platform/render/GlShadowPass.h"

namespace tovel {

// `list` has a camera; `viewProjection` is its projection times its view.
void DrawLitPass(const DrawList& list, const glm::mat4& viewProjection, const ShadowLookup& shadow,
                 GLuint shadowMap, const GlShaders& shaders, const GlMeshes& meshes);

}  // namespace tovel
