#pragma once
// The portable half of rendering: reads the current world through its main camera into a
// DrawList (DrawList.h), with no GL anywhere. Main thread only.
//
// What it takes: every MeshRenderer enabled on an object active in hierarchy, with the first
// enabled OutlineMarker on its object; the first Light (Light::First); the main camera's
// OutlineEffect while it is enabled; and, while the overlay is asked for, every enabled
// BoxCollider's world box coloured by the first matching debug box class (DebugBoxClass.h).
// A built-in mesh name gives its mesh; a mesh file is not drawn yet and stands in as a cube,
// after one log line per renderer (the extractor remembers which it has reported).
// The list's UI part is left alone: platform/ui's UiDrawExtractor fills it (ui sits above
// render, so the program calls both).

#include <span>
#include <unordered_set>

#include <glm/vec2.hpp>

#include "platform/core/Handle.h"
#include "platform/render/DebugBoxClass.h"
#include "platform/render/DrawList.h"

namespace tovel {

struct ExtractOptions {
  glm::ivec2 screenSize{0, 0};  // pixels; the camera's aspect comes from Input::ScreenSize
  bool debugOverlay = false;
  // Not owned; must outlive the call.
  std::span<const DebugBoxClass> debugBoxClasses = DefaultDebugBoxClasses();
};

class DrawListExtractor {
 public:
  // Refills `list` from the current world, keeping its storage. With no main camera the list
  // holds the screen size only.
  void Extract(const ExtractOptions& options, DrawList& list);

 private:
  std::unordered_set<Id> _reportedMeshes;
};

}  // namespace tovel
