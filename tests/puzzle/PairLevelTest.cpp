// A fixture level read from its scene file (tests/scenes/PairLevel.json): blocks from the
// content prefabs, a mirror link, the analytics providers. The blocks are driven through their
// own operations; positions, orientations, log lines and both services' event files are checked.

#include <gmock/gmock.h>

#include "app/GameTypes.h"
#include "platform/app/EngineTypes.h"
#include "platform/audio/Audio.h"
#include "platform/physics/Physics.h"
#include "platform/render/OutlineMarker.h"
#include "platform/scene/SceneBuilder.h"
#include "platform/scene/SceneFile.h"
#include "platform/services/AttributionService.h"
#include "platform/services/ServiceFixture.h"
#include "puzzle/Block.h"
#include "services/AnalyticsManager.h"
#include "services/VantorFirebaseProvider.h"

namespace tovel::testing {
namespace {

using ::testing::ElementsAre;

class PairLevelTest : public ServiceFixture {
 protected:
  PairLevelTest() {
    Vantor::Analytics::detail::ResetAnalyticsManagerForTesting();
    RegisterAllTypes(registry());
    RegisterEngineAssetKinds(assets);
    settings.Override(EventAnalyticsService::kDelaySetting, "0");
    physics = std::make_unique<Physics>(runtime());
    LayerTable layers;
    std::string error;
    EXPECT_TRUE(LayerTable::Read(assets.Root() + "/physics.json", layers, error)) << error;
    physics->SetLayerTable(layers);
    audio = std::make_unique<Audio>(runtime());
  }
  void TearDown() override {
    audio.reset();
    physics.reset();
    ServiceFixture::TearDown();
    Vantor::Analytics::detail::ResetAnalyticsManagerForTesting();
  }
  void Load() {
    SceneSpec spec;
    std::string error;
    std::vector<Object*> roots;
    ASSERT_TRUE(SceneFile::ReadSceneAt(
        assets.Root(), TOVEL_SOURCE_DIR "/tests/scenes/PairLevel.json", registry(), spec, error))
        << error;
    ASSERT_TRUE(SceneBuilder::Validate(spec, registry(), &assets, error)) << error;
    ASSERT_TRUE(SceneBuilder::Build(spec, world(), registry(), &assets, roots, error)) << error;
    Step();
  }
  Block& BlockNamed(const char* name) { return *world().Find(name)->GetComponent<Block>(); }
  static float X(Block& b) { return b.GetTransform().Position().x; }

  std::unique_ptr<Physics> physics;
  std::unique_ptr<Audio> audio;
};

TEST_F(PairLevelTest, DragsPushesAndTurnsReachTheGridTheLinkAndBothServices) {
  Load();
  auto* firebase =
      world().Find("Services")->GetComponent<Vantor::Analytics::VantorFirebaseProvider>();
  ASSERT_NE(firebase, nullptr);
  ASSERT_TRUE(StepUntil([&] { return firebase->IsDependencyCheckComplete(); }));
  Step();

  Block& a = BlockNamed("BlockA");
  Block& b = BlockNamed("BlockB");
  Block& pushable = BlockNamed("Pushable");
  a.SetSelected(true, false);
  EXPECT_TRUE(b._outlineRenderers[0]->IsEnabled()) << "the partner is selected too";

  // A pushes the pushable block on; the mirrored partner would slide into the very cell the
  // pushed block is heading for, so it is refused and stays.
  a.DragTo({1, 0, 0}, false);
  Step(20);
  EXPECT_NEAR(X(a), 1, 1e-5);
  EXPECT_NEAR(X(pushable), 2, 1e-5);
  EXPECT_NEAR(X(b), 3, 1e-5);

  // A turn of A turns B the other way: two events, the partner's first.
  ClearLog();
  a.Rotate(1, false);
  Step(20);
  EXPECT_EQ(a.GetRotation(), 1);
  EXPECT_EQ(b.GetRotation(), 3);
  EXPECT_NEAR(math::Angle(b.GetTransform().Rotation(), math::Euler(0, 270, 0)), 0, 1e-3);
  EXPECT_THAT(LinesStartingWith("[VantorAnalytics] Logging event"),
              ElementsAre("[VantorAnalytics] Logging event: clicked_blockrotation",
                          "[VantorAnalytics] Logging event: clicked_blockrotation"));
  // Each service holds exactly the two events, each with only the advertising identifier.
  std::vector<std::string> attribution = Records(AttributionService::kEventsFile);
  std::vector<std::string> analytics = Records(EventAnalyticsService::kEventsFile);
  ASSERT_EQ(attribution.size(), 2u);
  ASSERT_EQ(analytics.size(), 2u);
  EXPECT_EQ(attribution[0], attribution[1]);
  EXPECT_THAT(analytics[0], ::testing::HasSubstr("\"clicked_blockrotation\""));
  EXPECT_THAT(analytics[0], ::testing::HasSubstr("gadid"));
}

}  // namespace
}  // namespace tovel::testing
