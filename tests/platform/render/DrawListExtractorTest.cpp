// The extraction: a tiny world built in code read into a draw list, checked on the list alone
// (no GL): which renderers are drawn and with what, the markers, the light, the camera and its
// outline effect, and the overlay's collider lines by box class.

#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>

#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawListExtractor.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/OutlineEffect.h"
#include "platform/render/OutlineMarker.h"
#include "support/Harness.h"

namespace tovel::testing {
namespace {

using ::testing::HasSubstr;

// Each test builds its world through the helpers, then reads it with Extract into the one list
// they share. The extractor also lives for the whole test, which matters where repeated
// extractions must not repeat a report.
class DrawListExtractorTest : public RuntimeTest {
 protected:
  static constexpr glm::ivec2 kScreen{200, 100};

  // Queues the same size that Extract puts in its request, so the camera and the list speak of one
  // 200 by 100 screen.
  DrawListExtractorTest() { input().Push(InputEvent::ScreenSize(kScreen.x, kScreen.y)); }

  // Marked main because an extraction without a main camera yields no items and no light. Nearly
  // every check below needs this call first.
  Camera& AddCamera() {
    Camera& camera = Make("Camera").AddComponent<Camera>();
    camera._isMain = true;
    return camera;
  }
  MeshRenderer& AddRenderer(const std::string& name, Object* parent = nullptr) {
    return Make(name, parent).AddComponent<MeshRenderer>();
  }
  // Refills the shared list and returns it, so a result kept from an earlier call shows the newest
  // extraction. The classes are passed as a span, which does not own them: the caller's array must
  // outlive the call.
  const DrawList& Extract(bool overlay = false,
                          std::span<const DebugBoxClass> classes = DefaultDebugBoxClasses()) {
    extractor.Extract({.screenSize = kScreen, .debugOverlay = overlay, .debugBoxClasses = classes},
                      list);
    return list;
  }
  // Looks the item up by the renderer's id, since the list is ordered by size and not by creation.
  // Null means the renderer was not drawn. The pointer leads into the shared list, so look it up
  // again after another Extract.
  const DrawItem* ItemOf(const MeshRenderer& renderer) const {
    for (const DrawItem& item : list.items) {
      if (item.renderer == renderer.GetId()) return &item;
    }
    return nullptr;
  }

  DrawListExtractor extractor;
  DrawList list;
};

TEST_F(DrawListExtractorTest, OnlyRenderersEnabledOnObjectsActiveInHierarchyAreDrawn) {
  AddCamera();
  MeshRenderer& plain = AddRenderer("Plain");
  MeshRenderer& disabled = AddRenderer("Disabled");
  disabled.SetEnabled(false);
  MeshRenderer& inactive = AddRenderer("Inactive");
  inactive.GetObject().SetActive(false);
  // The renderer below is enabled and its own object is active; the parent alone hides it.
  Object& hiddenParent = Make("HiddenParent");
  AddRenderer("UnderHidden", &hiddenParent);
  hiddenParent.SetActive(false);
  MeshRenderer& child = AddRenderer("Child", &plain.GetObject());
  // Two on one object, one of them off.
  MeshRenderer& second = plain.GetObject().AddComponent<MeshRenderer>();
  MeshRenderer& secondOff = child.GetObject().AddComponent<MeshRenderer>();
  secondOff.SetEnabled(false);

  std::set<Id> drawn;
  for (const DrawItem& item : Extract().items) drawn.insert(item.renderer);
  EXPECT_EQ(drawn, (std::set<Id>{plain.GetId(), child.GetId(), second.GetId()}));
  // The set above would swallow a renderer listed twice; the count would not.
  EXPECT_EQ(list.items.size(), 3u);

  // Turning one back on brings it in on the next extraction; the list does not keep old items.
  disabled.SetEnabled(true);
  // This takes out three renderers at once: the two on Plain itself and the one on Child beneath
  // it. Disabled, now enabled, is the one left.
  plain.GetObject().SetActive(false);
  drawn.clear();
  for (const DrawItem& item : Extract().items) drawn.insert(item.renderer);
  EXPECT_EQ(drawn, (std::set<Id>{disabled.GetId()}));
}

TEST_F(DrawListExtractorTest, AnItemCarriesItsMeshColourShadowFlagAndWorldBox) {
  AddCamera();
  struct Case {
    const char* mesh;
    BuiltinMeshId id;
    Vec3 position, scale;
    bool castShadows;
  };
  // The rows are deliberately not in order of size, so the check at the end can tell sorting from
  // hierarchy order.
  const Case cases[] = {
      {"rounded-block", BuiltinMeshId::RoundedBlock, {0, -1, 0}, {8, 1, 8}, true},
      {"cube", BuiltinMeshId::Cube, {0, 0, 0}, {1, 1, 1}, true},
      {"plane", BuiltinMeshId::Plane, {1, 2, 3}, {2, 1, 1}, false},
      {"cylinder", BuiltinMeshId::Cylinder, {-4, 0, 1}, {1, 3, 1}, true},
  };
  // One material shared by all the renderers. Multiplied by their own (0.8, 0.4, 0.2) it gives
  // (0.4, 0.4, 0.1); the item's colour has no alpha.
  auto shared = std::make_shared<Material>(Color{0.5f, 1.0f, 0.5f, 1.0f});
  std::vector<MeshRenderer*> renderers;
  for (const Case& c : cases) {
    MeshRenderer& r = AddRenderer(c.mesh);
    r._mesh = c.mesh;
    r._castShadows = c.castShadows;
    r._color = {0.8f, 0.4f, 0.2f, 1.0f};
    r.SetSharedMaterial(shared);
    r.GetTransform().SetPosition(c.position);
    r.GetTransform().SetLocalScale(c.scale);
    renderers.push_back(&r);
  }
  Extract();
  ASSERT_EQ(list.items.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.mesh);
    const DrawItem* item = ItemOf(*renderers[i]);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->mesh, c.id);
    EXPECT_EQ(item->castsShadow, c.castShadows);
    // Own colour times the shared material's.
    EXPECT_EQ(item->colour, glm::vec3(0.4f, 0.4f, 0.1f));
    // The unit cell moved and scaled: every corner of the box, its centre and its diagonal.
    std::set<std::tuple<float, float, float>> corners, expected;
    // Sets compare the corners without depending on their order. No scale here is zero, so the
    // eight corners stay distinct.
    for (const glm::vec3& p : item->corners) corners.insert({p.x, p.y, p.z});
    for (float sx : {-0.5f, 0.5f}) {
      for (float sy : {-0.5f, 0.5f}) {
        for (float sz : {-0.5f, 0.5f}) {
          // Nothing is rotated, so scaling and then moving is enough. For the rounded block, y
          // runs from -1 - 0.5 = -1.5 to -1 + 0.5 = -0.5, and x from -4 to 4.
          const glm::vec3 p = c.position + glm::vec3(sx, sy, sz) * c.scale;
          expected.insert({p.x, p.y, p.z});
        }
      }
    }
    EXPECT_EQ(corners, expected);
    EXPECT_FLOAT_EQ(item->size, glm::length(c.scale));
    const glm::vec4 centre = item->model * glm::vec4(0, 0, 0, 1);
    EXPECT_EQ(glm::vec3(centre), c.position);
  }
  // Smallest first, whatever the hierarchy order.
  std::vector<Id> order;
  for (const DrawItem& item : list.items) order.push_back(item.renderer);
  // Size is the length of the scale: cube √3 ≈ 1.73, plane √6 ≈ 2.45, cylinder √11 ≈ 3.32, rounded
  // block √129 ≈ 11.36. That gives rows 1, 2, 3, 0.
  EXPECT_EQ(order, (std::vector<Id>{renderers[1]->GetId(), renderers[2]->GetId(),
                                    renderers[3]->GetId(), renderers[0]->GetId()}));
}

TEST_F(DrawListExtractorTest, AMeshItCannotDrawIsACubeReportedOncePerRenderer) {
  AddCamera();
  MeshRenderer& file = AddRenderer("Arch");
  file._mesh = "meshes/arch.obj";
  MeshRenderer& other = AddRenderer("Bridge");
  // The same mesh name as Arch, to show that reports are counted per renderer and not per name.
  other._mesh = "meshes/arch.obj";
  MeshRenderer& misspelt = AddRenderer("Ball");
  misspelt._mesh = "sphere";  // after Awake: nobody says so again
  // Several extractions with the same extractor: a report made on each frame would be counted
  // three times below.
  for (int frame = 0; frame < 3; ++frame) Extract();
  for (const MeshRenderer* r : {&file, &other, &misspelt}) {
    ASSERT_NE(ItemOf(*r), nullptr);
    EXPECT_EQ(ItemOf(*r)->mesh, BuiltinMeshId::Cube);
  }
  int arch = 0, bridge = 0;
  for (const std::string& line : LogLines()) {
    EXPECT_THAT(line, ::testing::Not(HasSubstr("sphere")));
    // The quotes belong to the search: they match the object's name as the message writes it, so a
    // mention of the path alone does not count.
    if (line.find("\"Arch\"") != std::string::npos) ++arch;
    if (line.find("\"Bridge\"") != std::string::npos) ++bridge;
  }
  EXPECT_EQ(arch, 1);
  EXPECT_EQ(bridge, 1);
  EXPECT_THAT(LogLines(), ::testing::Contains(HasSubstr(
                              "MeshRenderer on \"Arch\": _mesh \"meshes/arch.obj\": mesh files")));
}

// The markers are added in the order of each row, and that order decides which enabled one comes
// first. The valid indices are 0 and 1, matching the two line colours of the outline effect, so 7
// falls back to 0.
TEST_F(DrawListExtractorTest, TheFirstEnabledMarkerGivesTheColourIndexAndEraseFlag) {
  AddCamera();
  struct Marker {
    std::int32_t index;
    bool erase;
    bool enabled;
  };
  struct Case {
    const char* name;
    std::vector<Marker> markers;
    std::optional<DrawMarker> expected;
  };
  const Case cases[] = {
      {"none", {}, std::nullopt},
      {"first colour", {{0, false, true}}, DrawMarker{0, false}},
      {"second colour", {{1, false, true}}, DrawMarker{1, false}},
      {"an index out of range is the first colour", {{7, false, true}}, DrawMarker{0, false}},
      {"eraser", {{1, true, true}}, DrawMarker{1, true}},
      {"disabled", {{1, false, false}}, std::nullopt},
      {"a disabled one before", {{0, true, false}, {1, false, true}}, DrawMarker{1, false}},
  };
  std::vector<const MeshRenderer*> renderers;
  for (const Case& c : cases) {
    MeshRenderer& r = AddRenderer(c.name);
    for (const Marker& m : c.markers) {
      OutlineMarker& marker = r.GetObject().AddComponent<OutlineMarker>();
      marker._colorIndex = m.index;
      marker._eraseRenderer = m.erase;
      marker.SetEnabled(m.enabled);
    }
    renderers.push_back(&r);
  }
  Extract();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const DrawItem* item = ItemOf(*renderers[i]);
    ASSERT_NE(item, nullptr);
    // Stops the test unless both sides agree on having a marker. After the continue below, the
    // expected value can therefore be read as well.
    ASSERT_EQ(item->marker.has_value(), cases[i].expected.has_value());
    if (!item->marker) continue;
    EXPECT_EQ(item->marker->colourIndex, cases[i].expected->colourIndex);
    EXPECT_EQ(item->marker->erase, cases[i].expected->erase);
  }
}

TEST_F(DrawListExtractorTest, TheFirstEnabledLightIsTheListsLight) {
  AddCamera();
  EXPECT_FALSE(Extract().light.has_value());

  // A disabled light must count as no light, not as a dark one.
  Object& off = Make("Off");
  off.AddComponent<Light>().SetEnabled(false);
  EXPECT_FALSE(Extract().light.has_value());

  Object& sun = Make("Sun");
  sun.GetTransform().SetEulerAngles({90, 0, 0});  // straight down
  Light& light = sun.AddComponent<Light>();
  light._color = {1.0f, 0.5f, 0.25f, 1.0f};
  light._intensity = 2.0f;
  light._shadows = false;
  // A second enabled light, later in the hierarchy, which must not replace or add to the sun.
  Make("Second").AddComponent<Light>();
  ASSERT_TRUE(Extract().light.has_value());
  EXPECT_NEAR(list.light->direction.x, 0.0f, 1e-6f);
  EXPECT_NEAR(list.light->direction.y, -1.0f, 1e-6f);
  EXPECT_NEAR(list.light->direction.z, 0.0f, 1e-6f);
  // The colour arrives already multiplied by the intensity: (1, 0.5, 0.25) * 2 = (2, 1, 0.5).
  // Components above 1 are kept, not clamped.
  EXPECT_EQ(list.light->colour, glm::vec3(2.0f, 1.0f, 0.5f));
  EXPECT_FALSE(list.light->shadows);
}

TEST_F(DrawListExtractorTest, TheMainCameraGivesTheViewTheBackgroundAndTheOutline) {
  // The renderer, and the light added below, would both be drawn with a main camera, so their
  // absence from the list comes from the missing camera and not from an empty world.
  AddRenderer("Block");
  // No main camera: nothing to draw but the screen.
  Make("Unmarked").AddComponent<Camera>();
  Make("Sun").AddComponent<Light>();
  Extract();
  EXPECT_EQ(list.screenSize, kScreen);
  EXPECT_FALSE(list.camera.has_value());
  EXPECT_FALSE(list.light.has_value());
  EXPECT_TRUE(list.items.empty());

  Camera& camera = AddCamera();
  camera.GetTransform().SetPosition({1, 2, -5});
  camera.GetTransform().SetEulerAngles({20, 10, 0});
  camera._backgroundColor = {0.1f, 0.2f, 0.3f, 1.0f};
  Extract();
  ASSERT_TRUE(list.camera.has_value());
  // Compared exactly, without a tolerance: the list must carry the very matrices the camera gives.
  EXPECT_EQ(list.camera->view, camera.ViewMatrix());
  EXPECT_EQ(list.camera->projection, camera.ProjectionMatrix());
  EXPECT_EQ(list.camera->background, glm::vec3(0.1f, 0.2f, 0.3f));
  EXPECT_EQ(list.items.size(), 1u);
  EXPECT_FALSE(list.outline.enabled);

  // The effect goes on the main camera's own object. Before it was added the outline was off, and
  // disabling it later must turn the outline off again.
  OutlineEffect& effect = camera.GetObject().AddComponent<OutlineEffect>();
  effect._lineColor0 = {0, 1, 1, 1};
  effect._lineColor1 = {1, 0, 1, 1};
  effect._lineThickness = 3.0f;
  Extract();
  EXPECT_TRUE(list.outline.enabled);
  EXPECT_EQ(list.outline.lineColours[0], glm::vec3(0, 1, 1));
  EXPECT_EQ(list.outline.lineColours[1], glm::vec3(1, 0, 1));
  EXPECT_EQ(list.outline.thickness, 3.0f);

  effect.SetEnabled(false);
  EXPECT_FALSE(Extract().outline.enabled);
}

TEST_F(DrawListExtractorTest, TheOverlayHasEachColliderBoxInItsFirstMatchingClass) {
  AddCamera();
  constexpr int kCells = 14, kGoals = 9;
  // Order matters, since the first match wins. CellSolid would also suit the last class, which
  // takes solids on every layer, but the first class claims it.
  const DebugBoxClass classes[] = {
      {1u << kCells, TriggerFilter::Any, {0, 0, 1, 1}},
      {1u << kGoals, TriggerFilter::TriggersOnly, {0, 1, 0, 1}},
      {~0u, TriggerFilter::SolidsOnly, {1, 0.5f, 0, 1}},
  };
  auto addBox = [&](const char* name, int layer, bool trigger, Vec3 position) -> BoxCollider& {
    Object& o = Make(name);
    o.SetLayer(layer);
    o.GetTransform().SetPosition(position);
    BoxCollider& box = o.AddComponent<BoxCollider>();
    box._isTrigger = trigger;
    return box;
  };
  addBox("Cell", kCells, true, {0, 0, 0});
  addBox("CellSolid", kCells, false, {1, 0, 0});
  addBox("Goal", kGoals, true, {2, 0, 0});
  addBox("Wall", 3, false, {3, 0, 0});
  addBox("OtherTrigger", 3, true, {4, 0, 0});  // no class takes it
  addBox("Off", kCells, true, {5, 0, 0}).SetEnabled(false);
  // Added after Wall, the other box of the solids class, so that its points come second there. The
  // edge check below relies on that order.
  BoxCollider& big = addBox("Big", 3, false, {10, 0, 0});
  big._center = {0, 1, 0};
  big._size = {2, 4, 6};

  // Classes are passed but the overlay is off, so no lines may be gathered.
  EXPECT_FALSE(Extract(false, classes).debugOverlay);
  EXPECT_TRUE(list.debugLines.empty());

  Extract(true, classes);
  EXPECT_TRUE(list.debugOverlay);
  // One set of lines for each class, in the same order, so an index into the classes also finds
  // their lines.
  ASSERT_EQ(list.debugLines.size(), std::size(classes));
  const std::size_t kPointsPerBox = 24;  // twelve edges
  // Cell and CellSolid, then Goal, then Wall and Big. OtherTrigger matches no class, and Off is
  // disabled.
  const std::size_t expectedBoxes[] = {2, 1, 2};
  for (std::size_t k = 0; k < std::size(classes); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(list.debugLines[k].colour, classes[k].colour);
    EXPECT_EQ(list.debugLines[k].points.size(), expectedBoxes[k] * kPointsPerBox);
  }
  // The big box's edges: each joins two of its corners along one axis, the whole length.
  const std::vector<glm::vec3>& solid = list.debugLines[2].points;
  ASSERT_EQ(solid.size(), 2 * kPointsPerBox);
  // Position plus centre is (10, 1, 0), and half the size is (1, 2, 3), which gives these two
  // corners.
  const glm::vec3 lo(9, -1, -3), hi(11, 3, 3);
  int perAxis[3] = {0, 0, 0};
  // Starts past the 24 points of Wall and takes the points in pairs, one pair to an edge.
  for (std::size_t i = kPointsPerBox; i < solid.size(); i += 2) {
    const glm::vec3 a = solid[i], b = solid[i + 1];
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_TRUE(a[axis] == lo[axis] || a[axis] == hi[axis]) << i;
      // A proper edge differs along a single axis. A diagonal would count on two axes and a point
      // of no length on none, so four on each axis is what the twelve edges of a box should give.
      if (a[axis] != b[axis]) {
        ++perAxis[axis];
        EXPECT_EQ(std::abs(a[axis] - b[axis]), hi[axis] - lo[axis]) << i;
      }
    }
  }
  EXPECT_EQ(perAxis[0], 4);
  EXPECT_EQ(perAxis[1], 4);
  EXPECT_EQ(perAxis[2], 4);

  // With no class at all nothing is drawn.
  Extract(true, {});
  EXPECT_TRUE(list.debugLines.empty());
}

}  // namespace
}  // namespace tovel::testing
