#pragma once
// Marks the renderer on its object for the main camera's outline effect. The outline is drawn
// while the marker is enabled on an object active in hierarchy, in the effect's line colour
// `_colorIndex` (0 or 1). With `_eraseRenderer` the renderer draws no line of its own; it
// erases the lines of other outlined renderers where it covers them.

#include <cstdint>

#include "platform/core/Component.h"

namespace tovel {

class MeshRenderer;

class OutlineMarker : public Component {
 public:
  std::int32_t _colorIndex = 0;
  bool _eraseRenderer = false;

  // The renderer on this marker's object; null when there is none.
  MeshRenderer* Renderer() const;
};

}  // namespace tovel
