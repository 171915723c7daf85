#pragma once
// The outline pass, with the stencil buffer: the marked items' silhouettes are marked whole,
// then drawn again shifted by the line thickness in eight directions where nothing is marked
// yet. Erasing markers mark their silhouette without drawing a line, so they cut the lines of
// others. The cost is a few draws of the outlined meshes, not a screen pass. Main thread only,
// with the context current.

#include <glm/mat4x4.hpp>

#include "platform/render/DrawList.h"
#include "platform/render/GlMeshes.h"
#include "platform/render/GlShaders.h"

namespace tovel {

// Draws nothing unless the outline is enabled and some item has a marker.
void DrawOutlinePass(const DrawList& list, const glm::mat4& viewProjection,
                     const GlShaders& shaders, const GlMeshes& meshes);

}  // namespace tovel
