// The block, cell and obstacle prefabs of content/ build with the real component types and
// behave: a block from its prefab slides onto a cell from its prefab and plays its own sound.

#include <gmock/gmock.h>

#include "platform/app/EngineTypes.h"
#include "platform/assets/Assets.h"
#include "platform/scene/SceneBuilder.h"
#include "platform/scene/SceneFile.h"
#include "puzzle/BlockFixture.h"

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

}  // namespace
}  // namespace tovel::testing
