/*
 * Turns the current world into one frame's draw list: the camera first, then the items sorted by
 * size, then light, outline and debug boxes. Extract resets these parts before it looks for a
 * camera, so an early return leaves nothing of the previous frame's 3D view in a reused list.
 * Between calls the extractor itself keeps only the set of renderers it has already reported.
 */
#include "platform/render/DrawListExtractor.h"

#include <algorithm>
#include <optional>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Log.h"
#include "platform/core/MessageText.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/OutlineEffect.h"
#include "platform/render/OutlineMarker.h"

namespace tovel {

namespace {

glm::vec3 Rgb(Color c) { return {c.r, c.g, c.b}; }

// Each GLM call multiplies on the right, so a point is scaled first, then rotated, then moved.
glm::mat4 WorldMatrix(const Transform& t) {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), t.Position());
  m *= glm::mat4_cast(t.Rotation());
  return glm::scale(m, t.LossyScale());
}

// Every edge of a box given by its eight corners (bit k of a corner's index: the + side along
// axis k), as pairs of points.
void AddEdges(const glm::vec3 (&corners)[8], std::vector<glm::vec3>& points) {
  for (int c = 0; c < 8; ++c) {
    for (int bit = 1; bit < 8; bit <<= 1) {
      // Taking an edge only from the corner whose bit is clear gives each edge once, 12 edges as
      // 24 points: corner 0 pairs with 1, 2 and 4, corner 7 starts none.
      if ((c & bit) == 0) {
        points.push_back(corners[c]);
        points.push_back(corners[c | bit]);
      }
    }
  }
}

void AddDebugBoxes(World& world, std::span<const DebugBoxClass> classes, DrawList& list) {
  // There is one entry per class, even if it stays empty, so the index from MatchDebugBoxClass
  // also finds the entry in debugLines. Clearing the points inside the entries keeps their
  // storage.
  list.debugLines.resize(classes.size());
  for (std::size_t i = 0; i < classes.size(); ++i) {
    list.debugLines[i].colour = classes[i].colour;
    list.debugLines[i].points.clear();
  }
  for (const Object* object : world.HierarchyOrder()) {
    if (!object->ActiveInHierarchy()) continue;
    for (BoxCollider* collider : object->GetComponents<BoxCollider>()) {
      if (!collider->IsActiveAndEnabled()) continue;
      const int kind = MatchDebugBoxClass(classes, object->GetLayer(), collider->_isTrigger);
      if (kind < 0) continue;
      const OrientedBox box = collider->WorldBox();
      glm::vec3 corners[8];
      for (int c = 0; c < 8; ++c) {
        // The bit order is the one AddEdges relies on: corner 5 (binary 101) is (+1, -1, +1). The
        // half extents are applied along the box's own axes, before the rotation.
        glm::vec3 sign((c & 1) ? 1.0f : -1.0f, (c & 2) ? 1.0f : -1.0f, (c & 4) ? 1.0f : -1.0f);
        corners[c] = box.center + box.orientation * (sign * box.halfExtents);
      }
      AddEdges(corners, list.debugLines[static_cast<std::size_t>(kind)].points);
    }
  }
}

}  // namespace

void DrawListExtractor::Extract(const ExtractOptions& options, DrawList& list) {
  list.screenSize = options.screenSize;
  list.camera.reset();
  list.light.reset();
  list.outline = {};
  list.items.clear();
  list.debugOverlay = false;
  World* world = World::Current();
  Camera* camera = Camera::Main();
  if (world == nullptr || camera == nullptr) {
    list.debugLines.clear();
    return;
  }
  list.camera =
      DrawCamera{camera->ViewMatrix(), camera->ProjectionMatrix(), Rgb(camera->_backgroundColor)};

  for (const Object* object : world->HierarchyOrder()) {
    if (!object->ActiveInHierarchy()) continue;
    for (MeshRenderer* renderer : object->GetComponents<MeshRenderer>()) {
      if (!renderer->IsActiveAndEnabled()) continue;
      // The reference holds for the rest of this pass, because items does not grow again until the
      // next renderer.
      DrawItem& item = list.items.emplace_back();
      item.renderer = renderer->GetId();
      const std::optional<BuiltinMeshId> mesh = FindBuiltinMesh(renderer->_mesh);
      item.mesh = mesh.value_or(BuiltinMeshId::Cube);
      // A name MeshRenderer rejects was logged when it woke; only a mesh file is news here.
      std::string why;
      // The order of the tests matters: an id is remembered only for a name that is not built in
      // and that CheckMesh accepts. The insert succeeds once per id, so a renderer given another
      // mesh file later is not reported again.
      if (!mesh && MeshRenderer::CheckMesh(renderer->_mesh, why) &&
          _reportedMeshes.insert(renderer->GetId()).second) {
        Log::Format("MeshRenderer on {}: _mesh {}: mesh files are not drawn yet; drawing a cube",
                    QuoteText(object->GetName()), QuoteText(renderer->_mesh, kShownLineLength));
      }
      item.model = WorldMatrix(object->GetTransform());
      item.colour = Rgb(renderer->DrawnColor());
      item.castsShadow = renderer->_castShadows;
      // An unknown name was logged when the renderer woke.
      item.emblem = FindEmblem(renderer->_emblem).value_or(Emblem::None);
      // With reversed extremes to start from, the first corner sets both lo and hi. The size is
      // the diagonal of the axis-aligned bounds, so it depends on the rotation: a unit cube gives
      // about 1.73, and turned 45 degrees about Y it gives sqrt(2 + 1 + 2), about 2.24.
      glm::vec3 lo(1e30f), hi(-1e30f);
      for (int corner = 0; corner < 8; ++corner) {
        glm::vec3 local((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f,
                        (corner & 4) ? 0.5f : -0.5f);
        glm::vec3 p = glm::vec3(item.model * glm::vec4(local, 1.0f));
        item.corners[corner] = p;
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
      }
      item.size = glm::length(hi - lo);
      for (OutlineMarker* marker : object->GetComponents<OutlineMarker>()) {
        if (marker->IsActiveAndEnabled()) {
          // OutlineEffect::LineColor's rule: 1 is the second colour, anything else the first.
          item.marker = DrawMarker{marker->_colorIndex == 1 ? 1 : 0, marker->_eraseRenderer};
          break;
        }
      }
    }
  }
  // A stable sort leaves items of equal size in hierarchy order, so their drawing order does not
  // change from frame to frame without cause.
  std::stable_sort(list.items.begin(), list.items.end(),
                   [](const DrawItem& a, const DrawItem& b) { return a.size < b.size; });

  if (const Light* light = Light::First()) {
    // The intensity is multiplied in here, so the light's colour may exceed 1.
    list.light = DrawLight{glm::normalize(light->Direction()),
                           Rgb(light->_color) * light->_intensity, light->_shadows};
  }
  if (const OutlineEffect* effect = camera->GetComponent<OutlineEffect>();
      effect != nullptr && effect->IsActiveAndEnabled()) {
    list.outline.enabled = true;
    list.outline.lineColours[0] = Rgb(effect->LineColor(0));
    list.outline.lineColours[1] = Rgb(effect->LineColor(1));
    list.outline.thickness = effect->_lineThickness;
  }
  list.debugOverlay = options.debugOverlay;
  if (options.debugOverlay) {
    AddDebugBoxes(*world, options.debugBoxClasses, list);
  } else {
    list.debugLines.clear();
  }
}

}  // namespace tovel
