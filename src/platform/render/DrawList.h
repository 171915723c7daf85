#pragma once
// One frame's drawing as plain data: what the extraction (DrawListExtractor.h) takes from the
// world and a RenderBackend draws. It holds no pointers into the world, so a backend needs
// nothing but this; it may be kept and refilled every frame, so its vectors keep their storage.
// Colours are RGB in [0, 1] as authored (not yet linear); matrices are column-major as GLM's,
// left-handed like the world.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/core/Handle.h"
#include "platform/render/BuiltinMeshes.h"

namespace tovel {

// The main camera's view.
struct DrawCamera {
  glm::mat4 view{1.0f};        // world to view
  glm::mat4 projection{1.0f};  // view to clip, OpenGL depth range -1 to 1
  glm::vec3 background{0.5f};
};

// The one directional light.
struct DrawLight {
  glm::vec3 direction{0, 0, 1};  // the way the light travels, unit length
  glm::vec3 colour{1.0f};        // colour x intensity
  bool shadows = true;
};

// The main camera's outline effect.
struct DrawOutline {
  bool enabled = false;
  glm::vec3 lineColours[2]{};
  float thickness = 0.0f;  // pixels at a screen 1080 high, scaled with the height
};

// An outline marker on a drawn renderer's object.
struct DrawMarker {
  std::int32_t colourIndex = 0;  // into DrawOutline::lineColours: 0 or 1
  bool erase = false;            // no line of its own; cuts the lines of others
};

// One renderer drawn this frame.
struct DrawItem {
  Id renderer = 0;  // the MeshRenderer's id, to tell items apart
  BuiltinMeshId mesh = BuiltinMeshId::Cube;
  glm::mat4 model{1.0f};
  glm::vec3 colour{1.0f};  // the drawn colour
  bool castsShadow = true;
  std::array<glm::vec3, 8> corners{};  // the mesh's box (the unit cell) in the world
  float size = 0.0f;                   // that box's diagonal, world units
  std::optional<DrawMarker> marker;
};

// The debug overlay's lines of one box class, in its colour: pairs of world points.
struct DebugLines {
  glm::vec4 colour{1.0f};
  std::vector<glm::vec3> points;
};

struct DrawList {
  glm::ivec2 screenSize{0, 0};  // pixels
  // None: nothing is drawn, the frame is cleared to a neutral grey; the rest is left empty.
  std::optional<DrawCamera> camera;
  std::optional<DrawLight> light;  // none: unlit but for the ambient
  DrawOutline outline;
  // Smallest first, so the big base and ground fail the depth test where covered.
  std::vector<DrawItem> items;
  // The debug overlay: collider boxes, one entry per box class, and the frame time, drawn over
  // the frame while on.
  bool debugOverlay = false;
  std::vector<DebugLines> debugLines;
  // UI quads and glyph runs come here once the UI draws through the list.
};

}  // namespace tovel
