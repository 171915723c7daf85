// The level builder: committed scenes stay what their level files build, the sample's hint steps
// stand where its stages leave the blocks, and the shapes the sample does not use (a block of
// three parts, a turned block, an invisible trigger, a mirror link, a tuned yaw range) come out
// as the game expects them when the built scene is loaded and run.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "../level/LevelFixture.h"
#include "levels/LevelBuilder.h"
#include "levels/LevelFile.h"
#include "platform/render/MeshRenderer.h"
#include "puzzle/BlockTrigger.h"
#include "puzzle/InvisibleTrigger.h"
#include "puzzle/MirrorLink.h"

namespace tovel::testing {
namespace {

const std::string kContent = std::string(TOVEL_SOURCE_DIR) + "/content";

// The name test.level is what the builder's messages start with for these texts, as in
// "test.level:9: ...". A parse failure is recorded without stopping the test, so the level comes
// back as far as it was read.
LevelFile Read(const std::string& text) {
  LevelFile level;
  std::string error;
  EXPECT_TRUE(ReadLevelText("test.level", text, level, error)) << error;
  return level;
}

TEST(LevelBuilderContentTest, CommittedScenesAreWhatTheirLevelFilesBuild) {
  int levels = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kContent + "/levels")) {
    if (entry.path().extension() != ".level") continue;
    ++levels;
    std::string error;
    EXPECT_TRUE(
        BuildLevelFiles(kContent, "levels/" + entry.path().filename().string(), true, error))
        << error;
  }
  // Without a single level file the loop would check nothing and the test would pass; the count
  // rules that out.
  EXPECT_GT(levels, 0);
}

TEST(LevelBuilderContentTest, SampleHintStepsStandWhereItsStagesLeaveTheBlocks) {
  Assets assets(kContent, "");
  LevelFile level;
  BuiltLevel built;
  std::string error;
  ASSERT_TRUE(LoadLevelFile(assets, "levels/Level0101.level", level, error)) << error;
  ASSERT_TRUE(BuildLevel(level, built, error)) << error;
  EXPECT_EQ(built.optimalMoves, 8);

  const nlohmann::ordered_json* hints = nullptr;
  // A stack of object arrays still to be searched. The pointers lead into built.scene, so built
  // must stay alive and unchanged while hints and steps are used.
  std::vector<const nlohmann::ordered_json*> open = {&built.scene["objects"]};
  while (!open.empty() && !hints) {
    const nlohmann::ordered_json& list = *open.back();
    open.pop_back();
    for (const auto& object : list) {
      if (object.value("name", "") == "Hints") hints = &object;
      if (object.contains("children")) open.push_back(&object["children"]);
    }
  }
  ASSERT_NE(hints, nullptr);
  // Stage by stage, blocks in file order (Long, Crate, TwinA, TwinB): x y z and quarter turns.
  const int expected[4][4][4] = {
      {{1, 0, 0, 0}, {2, 0, 1, 0}, {0, 0, 3, 0}, {3, 0, 0, 0}},
      {{1, 0, 0, 0}, {2, 0, 1, 0}, {0, 0, 3, 0}, {3, 0, 2, 0}},
      {{2, 0, 0, 0}, {3, 0, 1, 0}, {1, 0, 2, 0}, {4, 1, 2, 0}},
      {{2, 0, 1, 1}, {3, 0, 2, 0}, {1, 0, 2, 0}, {4, 1, 2, 0}},
  };
  const auto& steps = (*hints)["children"];
  ASSERT_EQ(steps.size(), 4u);
  for (int s = 0; s < 4; ++s) {
    ASSERT_EQ(steps[s]["children"].size(), 4u);
    // A step waits inactive in the scene, so its copies are read from the JSON here and not from a
    // loaded level.
    EXPECT_FALSE(steps[s]["active"].get<bool>());
    for (int b = 0; b < 4; ++b) {
      const auto& copy = steps[s]["children"][b];
      const int* want = expected[s][b];
      EXPECT_EQ(copy["position"], nlohmann::ordered_json::array({want[0], want[1], want[2]}))
          << "step " << s + 1 << " " << copy["name"];
      // A copy that has no rotation counts as unturned. Index 1 is the angle about y in degrees:
      // in the last step Long has want[3] = 1, so 90 is expected.
      const int turn = copy.contains("rotation") ? copy["rotation"][1].get<int>() : 0;
      EXPECT_EQ(turn, 90 * want[3]) << "step " << s + 1 << " " << copy["name"];
    }
  }
}

TEST(LevelBuilderContentTest, AStageTheRulesRefuseIsOneMessage) {
  // A goes from (0, 0) to (1, 0) with the first +x; the second would take it to (2, 0), where Rock
  // stands. The text itself parses, so the refusal comes from BuildLevel. The stage is the ninth
  // line, and the message counts moves from 1.
  LevelFile level = Read(
      "chapter 1\nlevel 2\nboard\n000\nend\nobstacle Rock at 2 0\nblock A at 0 0\n"
      "goal G for A on 1 0\nstage A +x A +x\n");
  BuiltLevel built;
  std::string error;
  EXPECT_FALSE(BuildLevel(level, built, error));
  EXPECT_EQ(error, "test.level:9: stage: move 2 (A +x) is refused where the blocks stand then");
}

class LevelBuilderTest : public LevelTest {
 protected:
  // Takes a level text through the whole path: parse, build, write, load. A failed build is a
  // fatal failure and returns from here before anything is loaded; the ASSERT needs the function
  // to return void.
  void LoadBuilt(const std::string& text) {
    LevelFile level = Read(text);
    BuiltLevel built;
    std::string error;
    ASSERT_TRUE(BuildLevel(level, built, error)) << error;
    // The built files go into the test content before the load, so that they are there when the
    // scene is.
    for (const BuiltFile& file : BuiltFiles(built)) content.Write(file.path, file.text);
    Load(level.Identifier(), LevelJsonText(built.scene));
  }

  static int SolidCubes(const Object& block) {
    int count = 0;
    for (BoxCollider* box : block.GetComponentsInChildren<BoxCollider>()) {
      // The comparison adds 1 or 0, so a block's colliders on other layers are left out of the
      // count.
      count += box->GetObject().GetLayer() == GameLayer::kSolid;
    }
    return count;
  }
};

// Board rows run along z and columns along x, each digit being a cell's height: the last 1 of the
// last row is the cell at x 4, z 3. The only stage leaves Ell short of its goal, which the builder
// accepts.
const char* kShapes = R"(chapter 8
level 4
board
00000
00000
00011
00011
end
palette coral #e07a5f
palette sage  materials/ch08-forest.json
palette stone #8a8f98
obstacle Stump at 0 3 colour stone
decoration Tree mesh cube at -1.5 0.5 1 scale 0.6 2 0.6 turn 20 colour sage
block Ell   at 0 0 part 1 0 part 0 1 colour coral
block Lamp  at 4 0 colour coral z 1
block Moth  at 2 0 colour sage fixed pushable noturn
block Left  at 1 3 colour sage
block Right at 2 3 colour sage turn 90
link mirror Left Right
trigger Glow on Lamp at 0 0 1
goal EllGoal  for Ell  on 1 1 2 1 1 2
goal MothGoal for Moth on 3 1 turns any
camera yaw-range 120 240
stage Ell +z
)";

TEST_F(LevelBuilderTest, ShapesTheSampleLacksComeOutAsTheGameExpects) {
  LoadBuilt(kShapes);
  Object& ell = Find("Ell");
  EXPECT_EQ(SolidCubes(ell), 3);
  EXPECT_EQ(Where(ell), Vec3(0, 0, 0));
  Transform* marker = ell.GetTransform().FindPath("GoalMarker");
  ASSERT_NE(marker, nullptr);
  // The marker stands at the mean of the cubes' positions: x is (0 + 1 + 0) / 3 and z is (0 + 0 +
  // 1) / 3.
  EXPECT_NEAR(marker->Position().x, 1.0f / 3, 1e-4);
  EXPECT_NEAR(marker->Position().z, 1.0f / 3, 1e-4);

  Block& moth = BlockNamed("Moth");
  // The three words act separately: fixed stops the block's own moves, noturn its turns, and
  // pushable still lets another block push it.
  EXPECT_FALSE(moth._canMove);
  EXPECT_FALSE(moth._canRotate);
  EXPECT_TRUE(moth._canPushed);
  EXPECT_EQ(BlockNamed("Lamp")._zOrder, 1);
  EXPECT_EQ(BlockNamed("Right").GetRotation(), 1);
  EXPECT_EQ(BlockNamed("Left").GetRotation(), 0);

  std::vector<InvisibleTrigger*> glow = Find("Lamp").GetComponentsInChildren<InvisibleTrigger>();
  ASSERT_EQ(glow.size(), 1u);
  // A trigger's place is relative to its block: Lamp at (4, 0, 0) plus 0 0 1.
  EXPECT_EQ(Where(glow[0]->GetObject()), Vec3(4, 0, 1));

  MirrorLink* mirror = Find("Links").GetComponent<MirrorLink>();
  ASSERT_NE(mirror, nullptr);
  // The order of the names in the link line decides which block is A and which is B.
  EXPECT_EQ(mirror->_blockA.Get(), &BlockNamed("Left"));
  EXPECT_EQ(mirror->_blockB.Get(), &BlockNamed("Right"));

  BlockTrigger* ellGoal = Find("EllGoal").GetComponent<BlockTrigger>();
  EXPECT_EQ(ellGoal->_linkedBlock.Get(), &BlockNamed("Ell"));
  // The goal too stands at the mean of its cells: (1 + 2 + 1) / 3 in x.
  EXPECT_NEAR(Where(Find("EllGoal")).x, 4.0f / 3, 1e-4);
  EXPECT_EQ(Where(Find("Stump")), Vec3(0, 0, 3));
  // A cell of height 1 has its tile at y 1 and a terrace piece below it at y 0.
  EXPECT_EQ(Where(Find("Cell_4_3")), Vec3(4, 1, 3));
  EXPECT_EQ(Where(Find("Terrace_4_3_0")), Vec3(4, 0, 3));
  EXPECT_EQ(GameValue::cameraYawMin, 120);
  EXPECT_EQ(GameValue::cameraYawMax, 240);
}

// A goal's mark shows the shape its block must take: a bar's one stretched mark, an L's one
// square on each of its cells, so the player sees which way round the L must lie.
TEST_F(LevelBuilderTest, AGoalsMarkCoversExactlyItsCells) {
  // Three moves bring Ell to (2, 1). Turned by 270 degrees, its part at (1, 0) points to (0, 1)
  // and the one at (0, 1) to (-1, 0), so it covers (2, 1), (2, 2) and (1, 1), the cells of its
  // goal.
  LoadBuilt(R"(chapter 8
level 6
board
00000
00000
00000
end
palette sage materials/ch08-forest.json
block Ell at 0 0 part 1 0 part 0 1 colour sage
block Bar at 4 0 part 0 1
goal EllGoal for Ell on 1 1 2 1 2 2 turns 270
goal BarGoal for Bar on 4 1 4 2
stage Bar +z
stage Ell +x Ell +x Ell +z Ell turn Ell turn Ell turn
)");
  struct Case {
    const char* goal;
    const char* emblem;
    std::vector<Vec3> cells;
  };
  // Neither block names an emblem, so they are given out in file order: circle to Ell, square to
  // Bar. The bar's single mark lies midway between z 1 and z 2, hence 1.5.
  const Case cases[] = {
      {"EllGoal", "circle", {{1, 0, 1}, {2, 0, 1}, {2, 0, 2}}},
      {"BarGoal", "square", {{4, 0, 1.5f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.goal);
    std::vector<MeshRenderer*> marks = Find(c.goal).GetComponentsInChildren<MeshRenderer>();
    // This must be fatal, as the loop below indexes both lists together. The marks are expected in
    // the order of the cells above; only x and z are compared.
    ASSERT_EQ(marks.size(), c.cells.size());
    for (std::size_t i = 0; i < marks.size(); ++i) {
      const Vec3 at = marks[i]->GetObject().GetTransform().Position();
      EXPECT_NEAR(at.x, c.cells[i].x, 1e-4) << i;
      EXPECT_NEAR(at.z, c.cells[i].z, 1e-4) << i;
      EXPECT_EQ(marks[i]->_emblem, c.emblem) << i;
    }
  }
  // A square per cell, not one over the L's bounds.
  EXPECT_NEAR(Find("EllGoal").GetTransform().FindPath("Mark")->LossyScale().x, 0.8f, 1e-4);
  // A mark ends 0.1 inside its cells on each side: 0.8 for one cell, 2 - 0.2 = 1.8 along the bar's
  // two.
  EXPECT_NEAR(Find("BarGoal").GetTransform().FindPath("Mark")->LossyScale().z, 1.8f, 1e-4);
}

// The emblems reach every renderer that stands for a block: each of its cubes (prefab parts and
// added ones alike), its goal's mark, and its copies in every hint step.
TEST_F(LevelBuilderTest, EveryCubeOfABlockItsGoalsMarkAndItsHintCopiesShowItsEmblem) {
  // The stage order matters: Bar must leave (3, 0) before TwinA can step into it. TwinB follows
  // its partner from (2, 2) to (1, 2), its goal.
  const std::string text = R"(chapter 8
level 5
board
00000
00000
00000
end
palette sage materials/ch01-sage.json
block Ell  at 0 0 part 1 0 part 0 1 colour sage emblem star
block Bar  at 3 0 part 0 1
block TwinA at 4 0 colour sage
block TwinB at 2 2 colour sage
link pair TwinA TwinB
goal EllGoal  for Ell  on 1 0 2 0 1 1
goal BarGoal  for Bar  on 3 1 3 2
goal TwinBGoal for TwinB on 1 2
stage Bar +z
stage TwinA -x
stage Ell +x
)";
  // Ell names its own emblem, so Bar is the first block to be given one and gets circle. The
  // linked twins share the next, square.
  const std::map<std::string, std::string> emblems = {
      {"Ell", "star"}, {"Bar", "circle"}, {"TwinA", "square"}, {"TwinB", "square"}};
  LoadBuilt(text);
  for (const auto& [name, emblem] : emblems) {
    SCOPED_TRACE(name);
    std::vector<MeshRenderer*> cubes = Find(name).GetComponentsInChildren<MeshRenderer>();
    // An empty list would let the loop below pass without checking a cube.
    ASSERT_FALSE(cubes.empty());
    for (MeshRenderer* cube : cubes) EXPECT_EQ(cube->_emblem, emblem);
  }
  EXPECT_EQ(Find("Ell").GetComponentsInChildren<MeshRenderer>().size(), 3u);
  for (const auto& [goal, emblem] : std::map<std::string, std::string>{
           {"EllGoal", "star"}, {"BarGoal", "circle"}, {"TwinBGoal", "square"}}) {
    Transform* mark = Find(goal).GetTransform().FindPath("Mark");
    ASSERT_NE(mark, nullptr) << goal;
    EXPECT_EQ(mark->GetObject().GetComponent<MeshRenderer>()->_emblem, emblem) << goal;
  }

  // The hint steps wait inactive in the scene: read them from what was built.
  BuiltLevel built;
  std::string error;
  // LoadBuilt keeps its built level to itself, so the same text is built a second time here.
  ASSERT_TRUE(BuildLevel(Read(text), built, error)) << error;
  // Counts the renderers visited, so that cubes missing from a copy fail the test too: Ell has 3,
  // Bar 2 and each twin 1, which makes 7 a step.
  int copies = 0;
  // Walks a copy and everything below it, handing the block's name down unchanged, since the cubes
  // are checked against the block and not against their own names.
  std::function<void(const nlohmann::ordered_json&, const std::string&)> visit =
      [&](const nlohmann::ordered_json& object, const std::string& block) {
        for (const auto& component : object.value("components", nlohmann::ordered_json::array())) {
          if (component["type"] != "MeshRenderer") continue;
          ++copies;
          // A missing emblem reads as an empty string and fails the comparison. A copy named after
          // no block in the map makes at() throw.
          EXPECT_EQ(component["fields"].value("_emblem", ""), emblems.at(block)) << block;
        }
        if (!object.contains("children")) return;
        for (const auto& child : object["children"]) visit(child, block);
      };
  // The return type is spelled out because the returns mix nullptr with a pointer, from which none
  // can be deduced.
  std::function<const nlohmann::ordered_json*(const nlohmann::ordered_json&)> findHints =
      [&](const nlohmann::ordered_json& object) -> const nlohmann::ordered_json* {
    if (object.value("name", "") == "Hints") return &object;
    if (!object.contains("children")) return nullptr;
    for (const auto& child : object["children"])
      if (const auto* found = findHints(child)) return found;
    return nullptr;
  };
  const nlohmann::ordered_json* hints = nullptr;
  for (const auto& root : built.scene["objects"])
    if (!hints) hints = findHints(root);
  ASSERT_NE(hints, nullptr);
  for (const auto& step : (*hints)["children"])
    for (const auto& copy : step["children"]) visit(copy, copy["name"]);
  // Three steps of four blocks with seven cubes between them.
  EXPECT_EQ(copies, 3 * 7);
}

}  // namespace
}  // namespace tovel::testing
