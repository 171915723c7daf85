// Hint steps replace the level's blocks and give them back untouched. The level: a controller
// with two active blocks (one of them deeper down), one block inactive from the start, a block
// outside the controller, and a container with three inactive steps, each holding a block copy.

#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "level/HintsContainer.h"
#include "puzzle/BlockFixture.h"
#include "services/AnalyticsManager.h"

namespace tovel::testing {
namespace {

using ::testing::ElementsAre;

class HintsContainerTest : public BlockTest {
 protected:
  void SetUp() override {
    Vantor::Analytics::detail::ResetAnalyticsManagerForTesting();  // a turn reports an event
    BlockTest::SetUp();
  }

  Block& BlockUnder(Object& parent, const std::string& name, Vec3 position) {
    Block& b = MakeBlock(name, position);
    b.GetTransform().SetParent(&parent.GetTransform());
    return b;
  }
  void BuildLevel() {
    Cells(-2, 2, -2, 2);
    Object& controller = Make("GameController");
    a = &BlockUnder(controller, "A", {0, 0, 0});
    b = &BlockUnder(Make("Group", &controller), "B", {1, 0, 0});
    asleep = &BlockUnder(controller, "Asleep", {-2, 0, -2});
    asleep->GetObject().SetActive(false);
    outside = &MakeBlock("Outside", {2, 0, 2});
    Object& hintsObject = Make("Hints", &controller);
    hints = &hintsObject.AddComponent<HintsContainer>();
    for (int i = 0; i < 3; ++i) {
      Object& step = Make("Step" + std::to_string(i), &hintsObject);
      BlockUnder(step, "Hint" + std::to_string(i), {-1, 0, static_cast<float>(i - 1)});
      step.SetActive(false);
      steps.push_back(&step);
    }
  }
  bool Shown(const Block* block) const { return block->GetObject().ActiveInHierarchy(); }
  // Which of the three steps are active, as "yyn".
  std::string StepsShown() const {
    std::string s;
    for (const Object* step : steps) s += step->ActiveSelf() ? 'y' : 'n';
    return s;
  }

  Block* a = nullptr;
  Block* b = nullptr;
  Block* asleep = nullptr;
  Block* outside = nullptr;
  HintsContainer* hints = nullptr;
  std::vector<Object*> steps;
};

TEST_F(HintsContainerTest, TheRealBlocksAreTheActiveOnesBelowTheParent) {
  BuildLevel();
  Begin();
  std::vector<Block*> collected;
  for (const Ref<Block>& r : hints->block) collected.push_back(r.Get());
  EXPECT_THAT(collected, ElementsAre(a, b));
  EXPECT_FALSE(LogContains("HintsContainer"));
}

TEST_F(HintsContainerTest, EachCallShowsThatManyStepsAndZeroGivesTheLevelBack) {
  BuildLevel();
  Begin();
  struct Case {
    int num;
    const char* steps;  // which steps show
  };
  const Case cases[] = {{2, "yyn"}, {1, "ynn"}, {3, "yyy"},  {5, "yyy"},
                        {2, "yyn"}, {0, "nnn"}, {-1, "nnn"}, {1, "ynn"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("ShowHintsBlock(" + std::to_string(c.num) + ")");
    hints->ShowHintsBlock(c.num);
    Step();
    EXPECT_EQ(StepsShown(), c.steps);
    EXPECT_EQ(Shown(a), c.num <= 0);
    EXPECT_EQ(Shown(b), c.num <= 0);
    // Only the block's own object is switched: the group it stands in stays as it was.
    EXPECT_TRUE(b->GetObject().GetTransform().GetParent()->GetObject().ActiveSelf());
    EXPECT_FALSE(Shown(asleep)) << "inactive from the start: never part of the level";
    EXPECT_TRUE(Shown(outside)) << "outside the controller: not the container's to hide";

    hints->ShowHintsBlock(0);
    Step();
    EXPECT_EQ(StepsShown(), "nnn");
    EXPECT_TRUE(Shown(a));
    EXPECT_TRUE(Shown(b));
    EXPECT_FALSE(Shown(asleep));
  }
}

TEST_F(HintsContainerTest, UiAndScenesCallItByNameWithANumber) {
  BuildLevel();
  Begin();
  EXPECT_EQ(registry().Invoke(*hints, "ShowHintsBlock", 1), "");
  EXPECT_EQ(StepsShown(), "ynn");
  EXPECT_FALSE(Shown(a));
  EXPECT_EQ(registry().InvokeOnObject(hints->GetObject(), "ShowHintsBlock", 0), 1);
  EXPECT_EQ(StepsShown(), "nnn");
  EXPECT_TRUE(Shown(a));
}

TEST_F(HintsContainerTest, HiddenBlocksComeBackWhereThePlayerLeftThemAndStillPlay) {
  BuildLevel();
  Begin();
  a->DragTo({0, 0, -1}, false);
  b->Rotate(1, false);
  Step(5);
  const Vec3 aWas = a->GetTransform().Position();
  const Quat bWas = b->GetTransform().Rotation();
  ExpectAt(*a, {0, 0, -1});
  ASSERT_EQ(b->GetRotation(), 1);

  hints->ShowHintsBlock(3);
  Step(5);
  hints->ShowHintsBlock(0);
  Step(5);
  ExpectAt(*a, aWas);
  EXPECT_NEAR(math::Angle(b->GetTransform().Rotation(), bWas), 0, 1e-4);
  EXPECT_EQ(b->GetRotation(), 1);

  // Back in play: a shown-then-hidden step leaves no body in the cell it stood in.
  a->DragTo({-1, 0, 0}, false);
  Step(5);
  ExpectAt(*a, {-1, 0, -1});
}

TEST_F(HintsContainerTest, BadLevelDataIsAContentErrorWithTheContainersPath) {
  Object& controller = Make("GameController");
  Object& hintsObject = Make("Hints", &controller);
  hintsObject.AddComponent<HintsContainer>();
  Make("Step0", &hintsObject).AddComponent<Block>();
  Make("Orphan").AddComponent<HintsContainer>();
  Begin();
  EXPECT_TRUE(
      LogHas("content error: (made at run time): GameController/Hints: HintsContainer: hint step "
             "\"Step0\" is active with blocks at the start; make it inactive in the scene"));
  EXPECT_TRUE(LogHas(
      "content error: (made at run time): Orphan: HintsContainer: it has no parent, so no blocks "
      "to hide"));
}

}  // namespace
}  // namespace tovel::testing
