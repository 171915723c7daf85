// The game's debug overlay classes: grid cells have their own colour, whatever the trigger
// flag; every other box is coloured as the engine's default colours it.

#include <gmock/gmock.h>

#include "app/GameTypes.h"
#include "puzzle/GameLayer.h"

namespace tovel::testing {
namespace {

TEST(GameDebugBoxClasses, CellsFirstThenTheEngineDefault) {
  const std::vector<DebugBoxClass> game = GameDebugBoxClasses();
  const std::span<const DebugBoxClass> engine = DefaultDebugBoxClasses();
  auto colour = [](std::span<const DebugBoxClass> classes, int layer, bool trigger) {
    const int k = MatchDebugBoxClass(classes, layer, trigger);
    return k < 0 ? glm::vec4(-1.0f) : classes[static_cast<std::size_t>(k)].colour;
  };
  const glm::vec4 cell = colour(game, GameLayer::kCell, true);
  EXPECT_EQ(colour(game, GameLayer::kCell, false), cell);
  for (const int layer :
       {GameLayer::kPick, GameLayer::kGoalVolume, GameLayer::kGoalMarker, GameLayer::kSolid,
        GameLayer::kInvisibleVolume, GameLayer::kSelfCheck, 0}) {
    for (const bool trigger : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "layer " << layer << " trigger " << trigger);
      EXPECT_EQ(colour(game, layer, trigger), colour(engine, layer, trigger));
      EXPECT_NE(colour(game, layer, trigger), cell);
    }
  }
}

}  // namespace
}  // namespace tovel::testing
