/*
 * Looks the renderer up on each call; no pointer is kept.
 */
#include "platform/render/OutlineMarker.h"

#include "platform/core/Object.h"
#include "platform/render/MeshRenderer.h"

namespace tovel {

MeshRenderer* OutlineMarker::Renderer() const { return GetComponent<MeshRenderer>(); }

}  // namespace tovel
