// Invisible trigger volumes: shadows switched off and on, the blocks they remember, the rule.

#include <gmock/gmock.h>

#include "puzzle/BlockFixture.h"
#include "puzzle/InvisibleTrigger.h"

namespace tovel::testing {
namespace {

// Each test builds a carrying block with one or two trigger volumes, calls Begin to start the
// scene, then brings another object into them and reads the result. Three things are compared: the
// shadow flag on that object's renderer, whether the volume reports anything held, and the
// carrier's own record of blocks, which its rule depends on. Contacts come from the physics, so
// MoveTo runs some steps after each change of place.
class InvisibleTriggerTest : public BlockTest {
 protected:
  // A carrying block at the origin with a volume at +X (local), optionally turned about Y.
  InvisibleTrigger& Volume(Block& carrier, Vec3 local, float yaw = 0) {
    Object& v = Make("Volume", &carrier.GetObject());
    v.SetLayer(12);
    v.GetTransform().SetLocalPosition(local);
    v.GetTransform().SetLocalEulerAngles({0, yaw, 0});
    BoxCollider& c = v.AddComponent<BoxCollider>();
    c._isTrigger = true;
    c._size = {0.9f, 0.9f, 0.9f};
    return v.AddComponent<InvisibleTrigger>();
  }
  Object& Scenery(Vec3 at) {
    Object& o = Make("Tree");
    o.GetTransform().SetPosition(at);
    o.AddComponent<MeshRenderer>();
    o.AddComponent<BoxCollider>();
    return o;
  }
  static bool CastsShadows(Object& o) {
    // Searches upward from the object and dereferences what it finds, so the object or an ancestor
    // must carry a MeshRenderer.
    return o.GetComponentInParent<MeshRenderer>()->_castShadows;
  }
  static MeshRenderer& RendererOf(Block& b) { return *b._boxRenderers[0]; }
  void MoveTo(Object& o, Vec3 at) {
    o.GetTransform().SetPosition(at);
    Step(3);  // the physics steps that see it there
  }
};

TEST_F(InvisibleTriggerTest, TheRuleFollowsWhatTheVolumesHold) {
  Block& carrier = MakeBlock("Carrier", {0, 0, 0});
  carrier._zOrder = 5;
  Volume(carrier, {1, 0, 0});
  Block& plain = MakeBlock("Plain", {10, 0, 0});
  Block& equal = MakeBlock("Equal", {4, 0, 0});
  equal._zOrder = 5;
  Block& lower = MakeBlock("Lower", {6, 0, 0});
  lower._zOrder = 4;
  Begin();
  EXPECT_TRUE(plain.isValidInvisibleTrigger()) << "no volumes: always";
  EXPECT_FALSE(carrier.isValidInvisibleTrigger()) << "hides nothing yet";
  MoveTo(equal.GetObject(), {1, 0, 0});
  EXPECT_TRUE(carrier.isValidInvisibleTrigger()) << "equal orders pass";
  EXPECT_FALSE(RendererOf(equal)._castShadows);
  // Both blocks are inside now, with orders 5 and 4 against the carrier's 5: one lower order is
  // enough to fail the rule, though the equal one alone passed.
  MoveTo(lower.GetObject(), {1, 0.2f, 0});
  EXPECT_FALSE(carrier.isValidInvisibleTrigger()) << "a lower order inside fails it";
  MoveTo(lower.GetObject(), {6, 0, 0});
  EXPECT_FALSE(carrier.isValidInvisibleTrigger())
      << "the carrier still remembers it while the volume holds another block";
  EXPECT_TRUE(RendererOf(lower)._castShadows);
  MoveTo(equal.GetObject(), {4, 0, 0});
  EXPECT_TRUE(carrier._disabledShadowBlock.empty()) << "emptied at the frame after";
  // A block that has a volume but remembers nothing fails the rule, just as it did before the
  // first move.
  EXPECT_FALSE(carrier.isValidInvisibleTrigger());
}

TEST_F(InvisibleTriggerTest, ATurnedVolumeTakesNothingInButStillGivesShadowsBack) {
  Block& carrier = MakeBlock("Carrier", {0, 0, 0});
  InvisibleTrigger& turned = Volume(carrier, {1, 0, 0}, 90);
  Block& other = MakeBlock("Other", {4, 0, 0});
  Begin();
  MoveTo(other.GetObject(), {1, 0, 0});
  EXPECT_TRUE(RendererOf(other)._castShadows);
  EXPECT_FALSE(turned.IsTriggeredAny());
  // The entry above left the flag on, so it has to be cleared by hand; otherwise the last check
  // would pass without the exit doing anything.
  RendererOf(other)._castShadows = false;  // as if an unturned volume had hidden it
  MoveTo(other.GetObject(), {4, 0, 0});
  EXPECT_TRUE(RendererOf(other)._castShadows);
}

TEST_F(InvisibleTriggerTest, SceneryLosesItsShadowButEntersNoMap) {
  Block& carrier = MakeBlock("Carrier", {0, 0, 0});
  InvisibleTrigger& volume = Volume(carrier, {1, 0, 0});
  Object& tree = Scenery({1, 0, 0});
  Begin();
  Step(3);
  EXPECT_FALSE(CastsShadows(tree));
  EXPECT_FALSE(volume.IsTriggeredAny());
  EXPECT_TRUE(carrier._disabledShadowBlock.empty());
}

TEST_F(InvisibleTriggerTest, TwoVolumesHoldingOneRendererGiveItBackAtTheFirstExit) {
  Block& carrier = MakeBlock("Carrier", {0, 0, 0});
  Volume(carrier, {1, 0, 0});
  Volume(carrier, {1.5f, 0, 0});
  Block& other = MakeBlock("Other", {4, 0, 0});
  Begin();
  // The volumes are 0.9 wide about x = 1 and x = 1.5, so they span 0.55 to 1.45 and 1.05 to 1.95;
  // halfway between the two centres the block is in both.
  MoveTo(other.GetObject(), {1.25f, 0, 0});
  EXPECT_FALSE(RendererOf(other)._castShadows);
  MoveTo(other.GetObject(), {2.2f, 0, 0});  // leaves the first, still in the second
  EXPECT_TRUE(RendererOf(other)._castShadows);
  EXPECT_FALSE(carrier._disabledShadowBlock.empty());
}

}  // namespace
}  // namespace tovel::testing
