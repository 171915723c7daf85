/*
 * Picks the colour class of a collider box by testing its layer and trigger flag against an
 * ordered list. The first match wins, so the default list's catch-all second entry is reached by
 * solids alone.
 */
#include "platform/render/DebugBoxClass.h"

namespace tovel {

glm::vec4 DebugColour(int r, int g, int b) { return glm::vec4(r, g, b, 255) / 255.0f; }

std::span<const DebugBoxClass> DefaultDebugBoxClasses() {
  static const DebugBoxClass classes[] = {
      {~0u, TriggerFilter::TriggersOnly, DebugColour(30, 190, 80)},
      {~0u, TriggerFilter::Any, DebugColour(240, 130, 30)},
  };
  return classes;
}

int MatchDebugBoxClass(std::span<const DebugBoxClass> classes, int layer, bool isTrigger) {
  // A layer outside 0 to 31 gets no bit, so no class takes it; shifting by such a count would be
  // undefined.
  const std::uint32_t bit = layer >= 0 && layer < 32 ? 1u << layer : 0u;
  for (std::size_t i = 0; i < classes.size(); ++i) {
    const DebugBoxClass& c = classes[i];
    if ((c.layerMask & bit) == 0) continue;
    if (c.triggers == TriggerFilter::TriggersOnly && !isTrigger) continue;
    if (c.triggers == TriggerFilter::SolidsOnly && isTrigger) continue;
    return static_cast<int>(i);
  }
  return -1;
}

}  // namespace tovel
