// The block, cell, obstacle and goal prefabs of content/ build with the real component types and
// behave: a block from its prefab slides onto a cell from its prefab and plays its own sound, and
// a goal from its prefab holds the block standing where it asks for it without getting in the way
// of a press.

#include <gmock/gmock.h>

#include "platform/app/EngineTypes.h"
#include "platform/assets/Assets.h"
#include "platform/physics/LayerTable.h"
#include "platform/scene/SceneBuilder.h"
#include "platform/scene/SceneFile.h"
#include "puzzle/BlockFixture.h"
#include "puzzle/BlockTrigger.h"
#include "puzzle/EndTrigger.h"

namespace tovel::testing {
namespace {

class BlockPrefabTest : public BlockTest {
 protected:
  BlockPrefabTest() : assets(std::string(TOVEL_SOURCE_DIR) + "/content") {
    RegisterEngineAssetKinds(assets);
  }
  Object& Instance(const std::string& prefab, Vec3 position) {
    SceneSpec spec;
    std::string error;
    std::vector<Object*> roots;
    EXPECT_TRUE(SceneFile::ReadPrefab(assets.Root(), prefab, registry(), spec, error)) << error;
    EXPECT_TRUE(SceneBuilder::Build(spec, world(), registry(), &assets, roots, error)) << error;
    roots.at(0)->GetTransform().SetPosition(position);
    return *roots.at(0);
  }
  Assets assets;
};

TEST_F(BlockPrefabTest, BlocksFromThePrefabsSlideAndPushOnPrefabCells) {
  for (int x = 0; x < 4; ++x) Instance("prefabs/Cell.json", {static_cast<float>(x), 0, 0});
  Instance("prefabs/Cell.json", {0, 0, 1});
  Block& single = *Instance("prefabs/Block.json", {0, 0, 0}).GetComponent<Block>();
  Block& twoPart = *Instance("prefabs/TwoPartBlock.json", {1, 0, 0}).GetComponent<Block>();
  twoPart._canPushed = true;
  Instance("prefabs/Obstacle.json", {3, 0, 1});
  Begin();
  EXPECT_THAT(LogLines(), ::testing::Each(::testing::Not(::testing::HasSubstr("content error"))));
  EXPECT_EQ(single._boxColliders.size(), 1u);
  EXPECT_EQ(twoPart._boxColliders.size(), 2u);
  ASSERT_TRUE(single._blockMove);
  EXPECT_EQ(single._blockMove->Clip()->Name(), "move");
  EXPECT_EQ(single._blockInvalidMove->Clip()->Name(), "invalid");

  single.DragTo({1, 0, 0}, false);  // pushes the two-part block one cell on
  Step(30);
  EXPECT_NEAR(glm::distance(single.GetTransform().Position(), Vec3(1, 0, 0)), 0, 1e-5);
  EXPECT_NEAR(glm::distance(twoPart.GetTransform().Position(), Vec3(2, 0, 0)), 0, 1e-5);
  single.DragTo({1, 0, 0}, false);  // the two-part block's second part meets the obstacle
  Step(30);
  EXPECT_NEAR(glm::distance(twoPart.GetTransform().Position(), Vec3(2, 0, 0)), 0, 1e-5);
  EXPECT_TRUE(ShowsInvalid(single));
}

struct GoalCase {
  const char* what;
  const char* prefab;
  Vec3 block;  // where its root stands
  int turns;   // its quarter turns
  Vec3 goal;
  std::vector<int> accepts;  // the goal's quarter turns
  bool holds;
};

// A two-part block's marker sits between its cubes, so its goal, halfway between two cells, takes
// it lying across both, whichever end is its root, and never lying along the other axis or one
// cell off, whatever turns the goal accepts.
TEST_F(BlockPrefabTest, AGoalFromThePrefabHoldsItsBlockWhereItAsksAndLetsPressesThrough) {
  const std::vector<int> any{0, 1, 2, 3};
  const std::vector<GoalCase> cases = {
      {"a cube on its goal", "prefabs/Block.json", {1, 0, 1}, 0, {1, 0, 1}, any, true},
      {"a cube turned on its goal", "prefabs/Block.json", {1, 0, 1}, 3, {1, 0, 1}, any, true},
      {"a cube on a raised goal", "prefabs/Block.json", {1, 1, 1}, 0, {1, 1, 1}, any, true},
      {"a cube next to its goal", "prefabs/Block.json", {2, 0, 1}, 0, {1, 0, 1}, any, false},
      {"a cube turned as its goal refuses",
       "prefabs/Block.json",
       {1, 0, 1},
       1,
       {1, 0, 1},
       {0},
       false},
      {"two cubes along x, root on the left",
       "prefabs/TwoPartBlock.json",
       {1, 0, 1},
       1,
       {1.5f, 0, 1},
       {1, 3},
       true},
      {"two cubes along x, root on the right",
       "prefabs/TwoPartBlock.json",
       {2, 0, 1},
       3,
       {1.5f, 0, 1},
       {1, 3},
       true},
      {"two cubes along x, one cell off",
       "prefabs/TwoPartBlock.json",
       {2, 0, 1},
       1,
       {1.5f, 0, 1},
       {1, 3},
       false},
      {"two cubes along z over the goal's cells",
       "prefabs/TwoPartBlock.json",
       {1, 0, 1},
       0,
       {1.5f, 0, 1},
       any,
       false},
      {"two cubes along z on a goal along z",
       "prefabs/TwoPartBlock.json",
       {1, 0, 1},
       0,
       {1, 0, 1.5f},
       any,
       true},
  };
  for (const GoalCase& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    LayerTable layers;
    std::string error;
    ASSERT_TRUE(LayerTable::Read(assets.Root() + "/physics.json", layers, error)) << error;
    physics->SetLayerTable(layers);
    Cells(0, 3, 0, 3);
    Block& block = *Instance(c.prefab, c.block).GetComponent<Block>();
    block.GetTransform().SetLocalEulerAngles({0, 90.0f * c.turns, 0});
    Object& end = Make("Goals");
    end.AddComponent<EndTrigger>();
    Object& goalObject = Instance("prefabs/Goal.json", c.goal);
    goalObject.GetTransform().SetParent(&end.GetTransform());
    BlockTrigger& goal = *goalObject.GetComponent<BlockTrigger>();
    goal._linkedBlock = &block;
    bool* flags[] = {&goal._triggerOn0, &goal._triggerOn90, &goal._triggerOn180,
                     &goal._triggerOn270};
    for (bool* flag : flags) *flag = false;
    for (int turn : c.accepts) *flags[turn] = true;
    Begin();
    Step(10);
    EXPECT_EQ(goal._triggered, c.holds);

    // Straight down through the goal (off the seam between two cells), a press meets the block
    // standing on it, or the cell: the goal's mark and volume are on neither layer.
    RayQuery down;
    down.origin = c.goal + Vec3(0.1f, 100, 0.1f);
    down.direction = {0, -1, 0};
    down.layerMask = GameLayer::Mask(GameLayer::kPick) | GameLayer::Mask(GameLayer::kCell);
    RayHit hit;
    ASSERT_TRUE(physics->Raycast(down, hit));
    EXPECT_EQ(hit.collider->GetComponentInParent<BlockTrigger>(), nullptr);
    if (c.holds) {
      EXPECT_EQ(hit.collider->GetComponentInParent<Block>(), &block);
    }
  }
}

}  // namespace
}  // namespace tovel::testing
