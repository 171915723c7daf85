// The debug overlay's box classes: the first class that takes a box wins, by layer and by the
// trigger filter; the engine's default tells triggers from solids on every layer alike.

#include <gmock/gmock.h>

#include "platform/render/DebugBoxClass.h"

namespace tovel::testing {
namespace {

TEST(DebugBoxClass, TheFirstClassThatTakesTheBoxWins) {
  const DebugBoxClass classes[] = {
      {1u << 14, TriggerFilter::Any, {0, 0, 1, 1}},
      {(1u << 9) | (1u << 12), TriggerFilter::TriggersOnly, {0, 1, 0, 1}},
      {~0u, TriggerFilter::SolidsOnly, {1, 0, 0, 1}},
      {1u << 31, TriggerFilter::Any, {1, 1, 1, 1}},
  };
  struct Case {
    int layer;
    bool trigger;
    int expected;
  };
  const Case cases[] = {
      {14, true, 0}, {14, false, 0},                 // the first class takes both kinds
      {9, true, 1},  {12, true, 1},  {9, false, 2},  // a solid on a trigger class's layer
      {3, false, 2}, {0, false, 2},  {31, false, 2},
      {3, true, -1}, {0, true, -1},  // no class takes a trigger there
      {31, true, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchDebugBoxClass(classes, c.layer, c.trigger), c.expected)
        << "layer " << c.layer << (c.trigger ? " trigger" : " solid");
  }
  EXPECT_EQ(MatchDebugBoxClass({}, 0, false), -1);
}

TEST(DebugBoxClass, TheDefaultKnowsNoLayers) {
  const std::span<const DebugBoxClass> classes = DefaultDebugBoxClasses();
  const int trigger = MatchDebugBoxClass(classes, 0, true);
  const int solid = MatchDebugBoxClass(classes, 0, false);
  ASSERT_GE(trigger, 0);
  ASSERT_GE(solid, 0);
  EXPECT_NE(classes[trigger].colour, classes[solid].colour);
  for (int layer = 0; layer < 32; ++layer) {
    EXPECT_EQ(MatchDebugBoxClass(classes, layer, true), trigger) << layer;
    EXPECT_EQ(MatchDebugBoxClass(classes, layer, false), solid) << layer;
  }
}

}  // namespace
}  // namespace tovel::testing
