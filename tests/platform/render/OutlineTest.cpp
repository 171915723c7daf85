// The outline effect's colours by marker index, and the renderer a marker belongs to.

#include <gmock/gmock.h>

#include "platform/render/MeshRenderer.h"
#include "platform/render/OutlineEffect.h"
#include "platform/render/OutlineMarker.h"
#include "support/Harness.h"

namespace tovel::testing {
namespace {

// Checks the colour an outline effect gives for a marker's index, and that a marker finds a
// renderer on its own object but not on a child.
class OutlineTest : public RuntimeTest {};

TEST_F(OutlineTest, IndexOneIsTheSecondColourAndAnyOtherTheFirst) {
  OutlineEffect& effect = Make("Camera").AddComponent<OutlineEffect>();
  effect._lineColor0 = {0, 1, 1, 1};
  effect._lineColor1 = {1, 0, 0, 1};
  // The indices 2 and -1 name no colour and fall back to the first one, so an odd value in a scene
  // still yields a defined colour.
  const std::pair<int, Color> cases[] = {
      {0, {0, 1, 1, 1}}, {1, {1, 0, 0, 1}}, {2, {0, 1, 1, 1}}, {-1, {0, 1, 1, 1}}};
  for (const auto& [index, color] : cases) EXPECT_EQ(effect.LineColor(index), color) << index;
}

TEST_F(OutlineTest, AMarkerOutlinesTheRendererOnItsOwnObject) {
  Object& block = Make("Block");
  Object& part = Make("Part", &block);
  MeshRenderer& renderer = part.AddComponent<MeshRenderer>();
  OutlineMarker& marker = part.AddComponent<OutlineMarker>();
  // The marker sits on the parent and the sole renderer on the child, so a lookup that searched
  // downwards would wrongly find one here.
  OutlineMarker& onRoot = block.AddComponent<OutlineMarker>();
  EXPECT_EQ(marker.Renderer(), &renderer);
  EXPECT_EQ(onRoot.Renderer(), nullptr) << "a renderer on a child is not the marker's";
}

}  // namespace
}  // namespace tovel::testing
