#pragma once
// One frame's drawing as plain data: what the extraction (DrawListExtractor.h) takes from the
// world and a RenderBackend draws. It holds no pointers into the world, so a backend needs
// nothing but this; it may be kept and refilled every frame, so its vectors keep their storage.
// Colours are RGB in [0, 1] as authored (not yet linear); matrices are column-major as GLM's,
// left-handed like the world.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/core/Handle.h"
#include "platform/render/BuiltinMeshes.h"
#include "platform/render/Emblem.h"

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
  Emblem emblem = Emblem::None;        // drawn on the upward faces
  std::array<glm::vec3, 8> corners{};  // the mesh's box (the unit cell) in the world
  float size = 0.0f;                   // that box's diagonal, world units
  std::optional<DrawMarker> marker;
};

// A texture the UI draws from: one atlas page, its pixels shared with the asset that loaded it
// (the list holds no pointer into the world, and the page outlives any list that names it).
// `key` stays the same for the same page for the whole run, so a backend keeps one GPU texture
// per key and uploads it once.
struct UiTexture {
  enum class Format {
    Rgba8,         // sprites: RGBA, premultiplied alpha, top row first
    DistanceField  // glyphs: one byte a texel, a signed distance (128 on the edge), top row first
  };
  std::uint64_t key = 0;
  Format format = Format::Rgba8;
  glm::ivec2 size{0, 0};
  std::shared_ptr<const std::vector<std::uint8_t>> pixels;
  // DistanceField: the distance in texels that the bytes 0 and 255 stand for on either side of
  // the edge (the baked spread).
  float distanceRange = 0.0f;
};

// One corner of a UI quad. Positions are screen pixels, bottom-left origin; the colour is
// premultiplied by its alpha. `slot` picks the batch's texture (0 to kUiTextureSlots - 1, or -1
// for a flat colour); for a distance-field slot, `sharpness` is the screen pixels one texel of
// distance spans (how wide the edge's ramp is drawn).
struct UiVertex {
  glm::vec2 position{0.0f};
  glm::vec2 uv{0.0f};  // 0..1 across the texture, v down from the top row
  glm::vec4 colour{1.0f};
  float slot = -1.0f;
  float sharpness = 1.0f;
};

inline constexpr int kUiTextureSlots = 4;

// A run of quads drawn in one call: indices [firstIndex, firstIndex + indexCount) of
// DrawList::uiIndices, with up to kUiTextureSlots textures bound (indices into
// DrawList::uiTextures, -1 for none), clipped to a screen rectangle when it has one.
struct UiBatch {
  std::array<std::int32_t, kUiTextureSlots> textures{-1, -1, -1, -1};
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
  std::optional<glm::ivec4> clip;  // x, y, width, height in pixels, bottom-left origin
};

// The debug overlay's lines of one box class, in its colour: pairs of world points.
struct DebugLines {
  glm::vec4 colour{1.0f};
  std::vector<glm::vec3> points;
};

struct DrawList {
  glm::ivec2 screenSize{0, 0};  // pixels
  // None: no 3D view, the frame is cleared to a neutral grey and the 3D parts are left empty;
  // the UI is still drawn over it.
  std::optional<DrawCamera> camera;
  std::optional<DrawLight> light;  // none: unlit but for the ambient
  DrawOutline outline;
  // Smallest first, so the big base and ground fail the depth test where covered.
  std::vector<DrawItem> items;
  // The debug overlay: collider boxes, one entry per box class, and the frame time, drawn over
  // the frame while on.
  bool debugOverlay = false;
  std::vector<DebugLines> debugLines;
  // The UI, drawn over the 3D view and the overlay: canvases in sort order, each in hierarchy
  // order, quads and glyph runs batched in drawing order. Premultiplied alpha blending.
  std::vector<UiTexture> uiTextures;
  std::vector<UiVertex> uiVertices;
  std::vector<std::uint32_t> uiIndices;  // six a quad: 0 1 2, 0 2 3 of its four corners
  std::vector<UiBatch> uiBatches;
};

}  // namespace tovel
