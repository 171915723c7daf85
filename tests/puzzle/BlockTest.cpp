// Dragging and pushing blocks on the grid, their feedback and their sounds.

#include <gmock/gmock.h>

#include "puzzle/BlockFixture.h"
#include "puzzle/PossiblePositionUtil.h"

namespace tovel::testing {
namespace {

constexpr Vec3 kRight{1, 0, 0};
constexpr Vec3 kForward{0, 0, 1};

TEST_F(BlockTest, ADragEndsExactlyOnTheCellUnderTheTargetWhateverItsHeightOrDistance) {
  Cells(0, 0, 0, 0);
  Cell({1, 0, 0});
  Cell({0.2f, 0.5f, 1});  // higher, and not one block size away
  Block& a = MakeBlock("A", {0, 0, 0});
  Begin();
  a.DragTo(kRight, false);
  Step();  // at speed 0 the move completes in the next physics step
  Step();
  ExpectAt(a, {1, 0, 0});
  a.DragTo(-kRight, false);
  Step(2);
  a.DragTo(kForward, false);
  Step(2);
  ExpectAt(a, {0.2f, 0.5f, 1});
  EXPECT_FALSE(ShowsInvalid(a));
}

TEST_F(BlockTest, ATranslationIsLinearAndTakesItsLengthOverTheSpeed) {
  Cells(0, 2, 0, 0);
  Block& a = MakeBlock("A", {0, 0, 0}, {.moveSpeed = 2});
  std::vector<std::pair<double, float>> samples;  // (physics time, x)
  struct Probe : Component {
    Block* block;
    std::vector<std::pair<double, float>>* samples;
    void FixedUpdate() override {
      samples->emplace_back(Runtime::Current()->Clock().PhysicsTimeSeconds(),
                            block->GetTransform().Position().x);
    }
  };
  Begin();
  Step(5);  // let the physics clock catch up with the frames
  a.DragTo(kRight, false);
  const double start = Time::time();
  Probe& probe = Make("Probe").AddComponent<Probe>();
  probe.block = &a;
  probe.samples = &samples;
  Step(60, 0.01);
  ASSERT_GT(samples.size(), 20u);
  // Each sample sees the pose commanded one step earlier, from the step at physics time P - 0.02.
  for (auto [time, x] : samples) {
    double commandedAt = time - 0.02;
    double expected = std::clamp((commandedAt - start) * 2.0, 0.0, 1.0);
    EXPECT_NEAR(x, expected, 1e-4) << "at physics time " << time;
  }
  ExpectAt(a, {1, 0, 0});
  EXPECT_EQ(a._tranformFlag & Block::TRANSLATION, 0);
}

// Each rejection reason, in the order they are tested: nothing moves and the block shows invalid.
TEST_F(BlockTest, EachRejectionMovesNothingAndShowsInvalid) {
  struct Case {
    const char* what;
    std::function<Block&()> build;  // returns the block to drag right
  };
  const Case cases[] = {
      {"may not move",
       [this]() -> Block& {
         Cells(0, 1, 0, 0);
         return MakeBlock("A", {0, 0, 0}, {.canMove = false});
       }},
      {"no cell under the target",
       [this]() -> Block& {
         Cells(0, 0, 0, 0);
         return MakeBlock("A", {0, 0, 0});
       }},
      {"an obstacle even with a pushable block in the way too",
       [this]() -> Block& {
         Cells(0, 3, 0, 1);
         Obstacle({1, 0, 1});
         MakeBlock("B", {1, 0, 0}, {.canPushed = true});
         return MakeBlock("A", {0, 0, 0}, {.parts = {{0, 0, 0}, {0, 0, 1}}});
       }},
      {"a pushable block with a block behind it",
       [this]() -> Block& {
         Cells(0, 3, 0, 0);
         MakeBlock("B", {1, 0, 0}, {.canPushed = true});
         MakeBlock("C", {2, 0, 0}, {.canPushed = true});
         return MakeBlock("A", {0, 0, 0});
       }},
      {"a pushable block with an obstacle behind it",
       [this]() -> Block& {
         Cells(0, 3, 0, 0);
         MakeBlock("B", {1, 0, 0}, {.canPushed = true});
         Obstacle({2, 0, 0});
         return MakeBlock("A", {0, 0, 0});
       }},
      {"a block that may not be pushed",
       [this]() -> Block& {
         Cells(0, 3, 0, 0);
         MakeBlock("B", {1, 0, 0});
         return MakeBlock("A", {0, 0, 0});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    Block& a = c.build();
    Begin();
    std::vector<Vec3> all;
    for (Object* o : world().HierarchyOrder()) all.push_back(o->GetTransform().Position());
    a.DragTo(kRight, false);
    EXPECT_NE(a._soundFlag & Block::INVALID, 0);
    EXPECT_TRUE(ShowsInvalid(a));
    Step(3);
    std::size_t i = 0;
    for (Object* o : world().HierarchyOrder()) {
      EXPECT_NEAR(glm::distance(o->GetTransform().Position(), all[i++]), 0, 1e-6) << o->GetName();
    }
    EXPECT_TRUE(a._blockInvalidMove->IsPlaying());
  }
}

// A pushed block keeps its height: it goes one own size onto a cell of that height, and is
// refused (the drag with it) where it would hang over nothing or over a lower cell.
TEST_F(BlockTest, APushNeedsACellOfThePushedBlocksHeightBeyondIt) {
  struct Case {
    const char* name;
    float beyond;  // the height of the cell at x = 2; below -10: no cell
    bool pushed;
  };
  for (const Case& c : {Case{"a cell of its height", 1, true}, Case{"no cell", -100, false},
                        Case{"a lower cell", 0, false}}) {
    SCOPED_TRACE(c.name);
    Restart();
    Cell({0, 1, 0});
    Cell({1, 1, 0});
    if (c.beyond > -10) Cell({2, c.beyond, 0});
    Block& a = MakeBlock("A", {0, 1, 0});
    Block& b = MakeBlock("B", {1, 1, 0}, {.canPushed = true});
    Begin();
    a.DragTo(kRight, false);
    Step(2);
    ExpectAt(a, c.pushed ? Vec3{1, 1, 0} : Vec3{0, 1, 0});
    ExpectAt(b, c.pushed ? Vec3{2, 1, 0} : Vec3{1, 1, 0});
    EXPECT_EQ(b._blockPushed->IsPlaying(), c.pushed);
    EXPECT_EQ(ShowsInvalid(a), !c.pushed);
  }
}

// A finger held off the block asks for the same step every frame while the block slides; the
// block it pushed is still leaving the cell and must not be pushed again each time.
TEST_F(BlockTest, ADragRepeatedEveryFrameWhileItSlidesPushesOnlyOnce) {
  struct Case {
    float speedA;
    float speedB;
  };
  const Case cases[] = {{6, 6}, {6, 2}, {2, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.speedA << " " << c.speedB);
    Cells(0, 5, 0, 0);
    Block& a = MakeBlock("A", {0, 0, 0}, {.moveSpeed = c.speedA});
    Block& b = MakeBlock("B", {1, 0, 0}, {.canPushed = true, .moveSpeed = c.speedB});
    Begin();
    for (int frame = 0; frame < 40; ++frame) {
      // The input asks again for the step under way while the finger is ahead of the block
      // (towards a point just past cell 1), and for nothing else until it has arrived.
      if (Where(a).x < 0.5f) a.DragTo(kRight, false);
      Step();
    }
    Step(120);
    ExpectAt(a, {1, 0, 0});
    ExpectAt(b, {2, 0, 0});
    Restart();
  }
}

TEST_F(BlockTest, ABlockMetByTwoBoxesIsAskedAndPushedOnce) {
  Cells(0, 3, 0, 1);
  Block& a = MakeBlock("A", {0, 0, 0}, {.parts = {{0, 0, 0}, {0, 0, 1}}});
  Block& b = MakeBlock("B", {1, 0, 0}, {.canPushed = true, .parts = {{0, 0, 0}, {0, 0, 1}}});
  Begin();
  a.DragTo(kRight, false);
  Step(2);
  ExpectAt(a, {1, 0, 0});
  ExpectAt(b, {2, 0, 0});
}

TEST_F(BlockTest, TheInvalidSoundPlaysOnceForASeriesOfRejections) {
  Cells(0, 1, 0, 0);
  Block& a = MakeBlock("A", {0, 0, 0});
  Begin();
  AudioSource& invalid = *a._blockInvalidMove;
  auto rejectAndCount = [&] {
    a.DragTo(kForward, false);  // no cell there
    bool wasIdle = !invalid.IsPlaying();
    Step();
    bool started = wasIdle && invalid.IsPlaying();
    Step(12);  // the 0.1 s clip ends
    return started;
  };
  EXPECT_TRUE(rejectAndCount());
  EXPECT_FALSE(rejectAndCount()) << "a series of rejections is silent after the first";
  a.DragTo(kRight, false);  // accepted: the move sound clears the lock
  Step(12);
  EXPECT_TRUE(rejectAndCount());
  a.SetSelected(false, false);  // deselection clears it too
  EXPECT_TRUE(rejectAndCount());
}

TEST_F(BlockTest, ASoundWhoseSourceIsBusyIsDropped) {
  Cells(0, 2, 0, 0);
  Block& a = MakeBlock("A", {0, 0, 0});
  Begin();
  a.DragTo(kRight, false);
  Step();
  ASSERT_TRUE(a._blockMove->IsPlaying());
  int position = a._blockMove->TimeSamples();
  a.DragTo(kRight, false);
  Step();
  EXPECT_GT(a._blockMove->TimeSamples(), position) << "not restarted while busy";
  EXPECT_EQ(a._soundFlag, 0) << "the request is dropped, not kept";
}

TEST_F(BlockTest, SelectionAndFeedbackSetMarkersAndTints) {
  Cells(0, 0, 0, 0);
  Block& a = MakeBlock("A", {0, 0, 0});
  Begin();
  OutlineMarker& marker = *a._outlineRenderers[0];
  EXPECT_FALSE(marker.IsEnabled()) << "outlines start off";
  a.SetSelected(true, false);
  EXPECT_TRUE(marker.IsEnabled());
  EXPECT_EQ(marker._colorIndex, 0);
  EXPECT_FALSE(marker._eraseRenderer);
  a.SetValidMove(false);
  EXPECT_TRUE(ShowsInvalid(a));
  a.SetValidMove(true);
  EXPECT_EQ(marker._colorIndex, 0);
  EXPECT_EQ(a._boxRenderers[0]->GetColor(), (Color{1, 1, 1, 1}));
  a.SetSelected(false, false);
  EXPECT_FALSE(marker.IsEnabled());
  EXPECT_TRUE(marker._eraseRenderer);
  a.DisableOutline();
  EXPECT_FALSE(marker._eraseRenderer);
}

// A level may tint a block with a plain colour instead of a material: selection and the
// invalid display come back to that colour, never to white.
TEST_F(BlockTest, APlainColourTintSurvivesSelectionAndTheInvalidDisplay) {
  Cells(0, 0, 0, 0);
  Block& a = MakeBlock("A", {0, 0, 0});
  const Color sky{0.36f, 0.55f, 0.72f, 1};
  a.GetComponentsInChildren<MeshRenderer>()[0]->SetColor(sky);
  Begin();
  MeshRenderer& part = *a._boxRenderers[0];
  a.SetSelected(true, false);
  EXPECT_EQ(part.GetColor(), sky);
  a.SetValidMove(false);
  EXPECT_TRUE(ShowsInvalid(a));
  a.SetValidMove(true);
  EXPECT_EQ(part.GetColor(), sky);
  a.SetValidMove(false);
  a.SetSelected(false, false);
  EXPECT_EQ(part.GetColor(), sky);
}

TEST_F(BlockTest, TheOrientationComesFromTheRootsTurnAboutY) {
  const std::pair<float, int> cases[] = {{0, 0}, {90, 1}, {180, 2}, {270, 3}, {359, 0}, {-90, 3}};
  for (auto [degrees, rotation] : cases) {
    SCOPED_TRACE(degrees);
    Restart();
    Block& a = MakeBlock("A", {0, 0, 0});
    a.GetTransform().SetLocalEulerAngles({0, degrees, 0});
    Begin();
    EXPECT_EQ(a._rotation, rotation);
    EXPECT_EQ(a._rotationType, 1 << rotation);
  }
}

TEST(PossiblePositionUtil, DirectionToChooseTable) {
  Runtime runtime(nullptr);
  Object& block = runtime.GetWorld().CreateObject("Block");
  block.GetTransform().SetPosition({3, 0, 3});
  struct Case {
    Vec3 scale;
    Vec3 point;
    Vec3 expected;
  };
  const Case cases[] = {
      {{1, 1, 1}, {3.1f, 0, 2.9f}, {0, 0, 0}},
      {{1, 1, 1}, {4.2f, 0, 3}, {1, 0, 0}},
      {{1, 1, 1}, {1.9f, 0, 3.1f}, {-1, 0, 0}},
      {{1, 1, 1}, {3, 0, 4.4f}, {0, 0, 1}},
      {{1, 1, 1}, {3, 0, 1.0f}, {0, 0, -1}},
      {{1, 1, 1}, {4, 0, 4}, {1, 0, 0}},     // equally near +X and +Z: the earlier wins
      {{1, 1, 1}, {3.5f, 0, 3}, {0, 0, 0}},  // equally near staying and +X: staying wins
      {{2, 2, 2}, {5, 0, 3}, {1, 0, 0}},     // scaled points, unit answer
      {{2, 2, 2}, {3.9f, 0, 3}, {0, 0, 0}},
      {{1, 1, 1}, {3, 5, 3.6f}, {0, 0, 1}},  // height counts like the rest
  };
  for (const Case& c : cases) {
    block.GetTransform().SetLocalScale(c.scale);
    Vec3 d = PossiblePositionUtil::DirectionToChoose(block, c.point);
    EXPECT_EQ(d, c.expected) << c.point.x << " " << c.point.y << " " << c.point.z;
  }
}

}  // namespace
}  // namespace tovel::testing
