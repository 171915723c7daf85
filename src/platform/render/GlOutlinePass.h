#pragma once
// The outline pass, with the stencil buffer: the marked items' silhouettes are marked whole,
// then drawn once more grown on screen by the line thickness (each vertex moved along its
// smooth normal's direction on screen) where nothing is marked yet. Erasing markers mark their
// silhouette without drawing a line, so they cut the lines of others. The cost is two draws of
// each outlined mesh, not a screen pass; it replaced eight draws shifted in eight directions,
// which filled the silhouette eight times over (docs/performance.md has both measured). On a
// mesh with creases (the cube) the line is a little thinner along the edges than at the
// corners, where the smooth normals point; the blocks, the meshes outlined in play, are smooth.
// Main thread only, with the context current.

#include <glm/mat4x4.hpp>

#include "platform/render/DrawList.h"
#include "platform/render/GlMeshes.h"
#include "platform/render/GlShaders.h"

namespace tovel {

// Draws nothing unless the outline is enabled and some item has a marker.
void DrawOutlinePass(const DrawList& list, const glm::mat4& viewProjection,
                     const GlShaders& shaders, const GlMeshes& meshes);

}  // namespace tovel
