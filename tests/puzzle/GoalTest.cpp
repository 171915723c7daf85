// Goals and the end of a level on the sample level's board, with its link taken out so every
// block moves alone: goal volumes under an end trigger, the level's HUD, the blocks driven
// through their own operations. The end of the level is seen through the HUD's report of it
// (one "level_completed" event per call of its GameEnd).

#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "../level/LevelFixture.h"
#include "hud/GameMenuController.h"
#include "puzzle/BlockTrigger.h"
#include "puzzle/EndTrigger.h"
#include "puzzle/ValidBlockPosition.h"
#include "services/EventID.h"

namespace tovel::testing {
namespace {

using nlohmann::json;

struct Goal {
  std::string name;
  std::string block;  // the id of the designated block
  int x = 0;
  int z = 0;
  std::vector<int> accepts{0};  // quarter turns
};

// Counts the physics steps.
class StepCounter : public Component {
 public:
  void FixedUpdate() override { ++steps; }
  int steps = 0;
};

class GoalTest : public LevelTest {
 protected:
  StepCounter* counter = nullptr;
  // The sample level without its link and its goals, with `goals` under an end trigger (and
  // `strays` outside it), and a HUD.
  std::string LevelWith(const std::vector<Goal>& goals, const std::vector<Goal>& strays = {}) {
    json level = json::parse(sampleLevel);
    json& root = level["objects"][0]["children"][0];  // TovelRoot
    json& normal = root["children"][0];               // NormalMode
    json& parts = normal["children"];
    for (json& part : parts) {
      if (part["name"] == "Blocks") {
        for (json& block : part["children"]) {
          if (block.contains("name")) block["id"] = block["name"];
        }
      }
    }
    // Its link, its own goals and its HUD make way for the test's.
    parts.erase(
        std::remove_if(parts.begin(), parts.end(),
                       [](const json& p) { return p["name"] == "Links" || p["name"] == "Goals"; }),
        parts.end());
    json& objects = level["objects"];
    objects.erase(std::remove_if(objects.begin(), objects.end(),
                                 [](const json& o) { return o["name"] == "HUD"; }),
                  objects.end());
    json end = {{"name", "End"}, {"components", json::array({{{"type", "EndTrigger"}}})}};
    for (const Goal& g : goals) end["children"].push_back(GoalObject(g));
    parts.push_back(end);
    for (const Goal& g : strays) parts.push_back(GoalObject(g));
    level["objects"].push_back(
        {{"name", "HUD"}, {"components", json::array({{{"type", "GameMenuController"}}})}});
    return level.dump();
  }
  static json GoalObject(const Goal& g) {
    json fields = {{"_triggerOn0", false}, {"_linkedBlock", {{"ref", g.block}}}};
    for (int turn : g.accepts) fields["_triggerOn" + std::to_string(turn * 90)] = true;
    return {{"name", g.name},
            {"layer", GameLayer::kGoalVolume},
            {"position", {g.x, 0, g.z}},
            {"components",
             json::array({{{"type", "BoxCollider"},
                           {"fields", {{"_size", {0.5, 0.5, 0.5}}, {"_isTrigger", true}}}},
                          {{"type", "BlockTrigger"}, {"fields", fields}}})}};
  }

  BlockTrigger& GoalNamed(const std::string& name) {
    return *Find(name).GetComponent<BlockTrigger>();
  }
  EndTrigger& End() { return *Find("End").GetComponent<EndTrigger>(); }
  int Ends() const {
    return static_cast<int>(
        std::count_if(provider->events.begin(), provider->events.end(),
                      [](const auto& e) { return e.first == EventID::level_completed; }));
  }
  std::vector<std::string> SwitchLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : LogLines()) {
      if (line.rfind("Switch trigger ", 0) == 0) lines.push_back(line);
    }
    return lines;
  }
  // Runs frames until `steps` more physics steps have run.
  void Physics(int steps = 1) {
    if (!counter) counter = &world().CreateObject("StepCounter").AddComponent<StepCounter>();
    const int until = counter->steps + steps;
    while (counter->steps < until) Step();
  }
  bool StepUntil(const std::function<bool()>& done, int steps = 200) {
    for (int i = 0; i < steps && !done(); ++i) Physics();
    return done();
  }
};

TEST_F(GoalTest, ThreeGoalsCompleteTheLevelWhenTheThirdHolds) {
  // Crate and TwinA stand on their goals; TwinB must slide one cell to reach its own.
  Load("Level0101", LevelWith({{"GoalCrate", "Crate", 1, 1},
                               {"GoalTwinA", "TwinA", 0, 3},
                               {"GoalTwinB", "TwinB", 4, 0}}));
  EXPECT_EQ(End()._countBlockTrigger, 3);
  EXPECT_EQ(End()._gameMenuController.Get(), GameMenuController::__gameplayInstance.Get());
  Physics(2);
  EXPECT_EQ(End()._countBlockTrigger, 1);
  EXPECT_EQ(Ends(), 0);
  BlockNamed("TwinB").DragTo({1, 0, 0}, false);
  ASSERT_TRUE(StepUntil([&] { return GoalNamed("GoalTwinB")._triggered; }));
  EXPECT_EQ(End()._countBlockTrigger, 0);
  EXPECT_EQ(Ends(), 1);
  EXPECT_EQ(GoalNamed("GoalTwinB")._blockTriggered.Get(), &BlockNamed("TwinB"));
  EXPECT_THAT(SwitchLines(), ::testing::ElementsAre("Switch trigger true GoalCrate",
                                                    "Switch trigger true GoalTwinA",
                                                    "Switch trigger true GoalTwinB"));
}

TEST_F(GoalTest, AGoalIgnoresEveryBlockButItsOwn) {
  // TwinA's goal sits under Crate, Crate's under TwinB.
  Load("Level0101", LevelWith({{"UnderCrate", "TwinA", 1, 1}, {"UnderTwinB", "Crate", 3, 0}}));
  Physics(5);
  EXPECT_FALSE(GoalNamed("UnderCrate")._triggered);
  EXPECT_FALSE(GoalNamed("UnderTwinB")._triggered);
  EXPECT_EQ(End()._countBlockTrigger, 2);
  EXPECT_TRUE(SwitchLines().empty());
}

TEST_F(GoalTest, ABlockSlidingThroughHoldsTheGoalOnlyWhileInsideAndEndsTheLevelThen) {
  Load("Level0101", LevelWith({{"OnTheWay", "TwinB", 2, 0}}));
  Block& twin = BlockNamed("TwinB");
  twin.DragTo({-1, 0, 0}, false);
  ASSERT_TRUE(StepUntil([&] { return GoalNamed("OnTheWay")._triggered; }));
  EXPECT_EQ(Ends(), 1) << "the level is complete the moment the last goal holds";
  ASSERT_TRUE(StepUntil([&] { return twin._tranformFlag == 0; }));
  twin.DragTo({-1, 0, 0}, false);
  ASSERT_TRUE(StepUntil([&] { return !GoalNamed("OnTheWay")._triggered; }));
  EXPECT_EQ(GoalNamed("OnTheWay")._blockTriggered.Get(), nullptr);
  EXPECT_EQ(End()._countBlockTrigger, 1);
  ASSERT_TRUE(StepUntil([&] { return twin._tranformFlag == 0; }));
  EXPECT_NEAR(Where(twin.GetObject()).x, 1.0f, 1e-4f);
  EXPECT_THAT(SwitchLines(), ::testing::ElementsAre("Switch trigger true OnTheWay",
                                                    "Switch trigger false OnTheWay"));
}

TEST_F(GoalTest, TurnsStopAndStartAGoalInTheNextPhysicsStep) {
  // The goal accepts 0 and 180 degrees: it holds at the start, a turn to 90 stops it, the
  // next turn to 180 makes it hold again while the turn is still playing.
  Load("Level0101", LevelWith({{"Turns", "TwinB", 3, 0, {0, 2}}, {"Other", "Crate", 0, 0}}));
  Block& twin = BlockNamed("TwinB");
  BlockTrigger& goal = GoalNamed("Turns");
  Physics();
  ASSERT_TRUE(goal._triggered);
  EXPECT_EQ(End()._countBlockTrigger, 1);

  twin.Rotate(1, false);
  ASSERT_EQ(twin.GetRotationType(), BlockTrigger::ROTATION_90);
  Physics();
  EXPECT_FALSE(goal._triggered);
  EXPECT_EQ(goal._blockTriggered.Get(), &twin) << "a turn keeps the block";
  EXPECT_EQ(End()._countBlockTrigger, 2);
  ASSERT_TRUE(StepUntil([&] { return twin._tranformFlag == 0; }));
  Physics(3);
  EXPECT_FALSE(goal._triggered) << "90 degrees is not accepted";

  twin.Rotate(1, false);
  ASSERT_EQ(twin.GetRotationType(), BlockTrigger::ROTATION_180);
  Physics();
  EXPECT_TRUE(goal._triggered);
  EXPECT_NE(twin._tranformFlag, 0) << "before the turn has ended";
  EXPECT_EQ(End()._countBlockTrigger, 1);
}

TEST_F(GoalTest, ABlockWithoutItsMarkerNeverSatisfiesAGoal) {
  Load("Level0101", LevelWith({{"Goal", "TwinB", 3, 0}}));
  std::vector<ValidBlockPosition*> markers =
      Find("TwinB").GetComponentsInChildren<ValidBlockPosition>();
  ASSERT_EQ(markers.size(), 1u);
  world().Destroy(*markers[0]);
  Physics(5);
  EXPECT_FALSE(GoalNamed("Goal")._triggered);
  EXPECT_EQ(End()._countBlockTrigger, 1);
}

TEST_F(GoalTest, AnotherColliderOfTheHeldBlockLeavingStopsItAndTheNextStepEndsTheLevelAgain) {
  Load("Level0101", LevelWith({{"Goal", "TwinB", 3, 0}}));
  // A second box of TwinB that the goal sees, but without the marker.
  Object& extra = world().CreateObject("Extra");
  world().SetParent(extra.GetTransform(), &Find("TwinB").GetTransform(), false);
  extra.SetLayer(GameLayer::kGoalMarker);
  BoxCollider& box = extra.AddComponent<BoxCollider>();
  box._size = {0.3f, 0.3f, 0.3f};
  box._isTrigger = true;
  Physics();
  ASSERT_TRUE(GoalNamed("Goal")._triggered);
  ASSERT_EQ(Ends(), 1);

  extra.SetActive(false);
  Physics();
  EXPECT_FALSE(GoalNamed("Goal")._triggered) << "the extra box's exit stops the goal";
  EXPECT_EQ(End()._countBlockTrigger, 1);
  Physics();
  EXPECT_TRUE(GoalNamed("Goal")._triggered) << "the marker's stay makes it hold again";
  EXPECT_EQ(End()._countBlockTrigger, 0);
  EXPECT_EQ(Ends(), 2);
  EXPECT_THAT(SwitchLines(),
              ::testing::ElementsAre("Switch trigger true Goal", "Switch trigger false Goal",
                                     "Switch trigger true Goal"));
}

// A goal remembers which block each collider in it belongs to; these change that under it.
TEST_F(GoalTest, AMarkerMovedUnderAnotherBlockCountsForThatBlockAtTheNextStep) {
  // TwinB's marker rests in a goal that wants Crate.
  Load("Level0101", LevelWith({{"Goal", "Crate", 3, 0}}));
  Physics(2);
  ASSERT_FALSE(GoalNamed("Goal")._triggered);
  Object& marker = Find("TwinB").GetComponentsInChildren<ValidBlockPosition>()[0]->GetObject();
  world().SetParent(marker.GetTransform(), &Find("Crate").GetTransform(), true);
  Physics();
  EXPECT_TRUE(GoalNamed("Goal")._triggered);
  EXPECT_EQ(GoalNamed("Goal")._blockTriggered.Get(), &BlockNamed("Crate"));
}

TEST_F(GoalTest, ABlockDestroyedUnderItsCarrierLeavesItsMarkerToTheCarrier) {
  // TwinB rides under Crate, its marker in a goal that wants Crate: TwinB's own Block answers
  // first until it is destroyed.
  Load("Level0101", LevelWith({{"Goal", "Crate", 3, 0}}));
  world().SetParent(Find("TwinB").GetTransform(), &Find("Crate").GetTransform(), true);
  Physics(2);
  ASSERT_FALSE(GoalNamed("Goal")._triggered);
  Block& crate = BlockNamed("Crate");
  world().Destroy(BlockNamed("TwinB"));
  Physics();
  EXPECT_TRUE(GoalNamed("Goal")._triggered);
  EXPECT_EQ(GoalNamed("Goal")._blockTriggered.Get(), &crate);
}

TEST_F(GoalTest, AGoalWithoutAnEndTriggerIsAContentErrorAndNeverHolds) {
  Load("Level0101", LevelWith({{"Goal", "Crate", 1, 1}}, {{"Stray", "TwinB", 3, 0}}));
  EXPECT_THAT(runtime().FirstContentError(),
              ::testing::AllOf(::testing::HasSubstr("Stray"),
                               ::testing::HasSubstr("BlockTrigger._endTrigger")));
  Physics(5);
  EXPECT_FALSE(GoalNamed("Stray")._triggered);
}

}  // namespace
}  // namespace tovel::testing
