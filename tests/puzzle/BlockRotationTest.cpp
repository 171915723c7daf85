// Quarter turns, their animation and invalid display, and linked blocks following each other.

#include <cmath>

#include <gmock/gmock.h>

#include "puzzle/BlockFixture.h"
#include "puzzle/MirrorLink.h"
#include "puzzle/PairLink.h"
#include "services/AnalyticsManager.h"

namespace tovel::testing {
namespace {

constexpr Vec3 kRight{1, 0, 0};

float YawOf(const Block& b) { return b.GetTransform().EulerAngles().y; }

class BlockRotationTest : public BlockTest {
 protected:
  void SetUp() override {
    Vantor::Analytics::detail::ResetAnalyticsManagerForTesting();
    BlockTest::SetUp();
  }
  int RotationEvents() const {
    int n = 0;
    for (const auto& line : LogLines())
      n += line.find("clicked_blockrotation") != std::string::npos;
    return n;
  }
};

TEST_F(BlockRotationTest, FourTurnsComeBackToTheStartAndTheCountChangesAtTheRequest) {
  Cells(0, 0, 0, 0);
  Block& a = MakeBlock("A", {0, 0, 0});
  Begin();
  for (int turn = 1; turn <= 4; ++turn) {
    a.Rotate(1, false);
    EXPECT_EQ(a.GetRotation(), turn % 4) << "before the body has moved";
    EXPECT_EQ(a.GetRotationType(), 1 << (turn % 4));
    Step(2);
    EXPECT_NEAR(math::Angle(a.GetTransform().Rotation(), math::Euler(0, 90.0f * turn, 0)), 0, 1e-3);
  }
  EXPECT_EQ(RotationEvents(), 4);
  EXPECT_TRUE(a._blockRotate->IsPlaying());
}

TEST_F(BlockRotationTest, ABlockedTurnShowsInvalidForAQuarterTurnsTimeAndLogsNothing) {
  Cells(0, 1, 0, 1);
  // Two parts: the root cube and one at +Z, which a turn swings round to +X.
  Block& a = MakeBlock("A", {0, 0, 0}, {.parts = {{0, 0, 0}, {0, 0, 1}}});
  a._rotateSpeed = 90;  // a turn lasts one second
  Obstacle({1, 0, 0});
  Begin();
  Step(3);
  ClearLog();
  a.Rotate(1, false);
  EXPECT_EQ(a.GetRotation(), 0);
  EXPECT_TRUE(ShowsInvalid(a));
  Step(45, 0.02);
  EXPECT_TRUE(ShowsInvalid(a)) << "still within the turn's duration";
  Step(10, 0.02);
  EXPECT_FALSE(ShowsInvalid(a)) << "valid again once a turn's time has passed";
  EXPECT_EQ(a._tranformFlag & Block::INVALID_ROTATION, 0);
  EXPECT_NEAR(YawOf(a), 0, 1e-3);
  EXPECT_EQ(RotationEvents(), 0);
}

TEST_F(BlockRotationTest, OnlyTheEndPositionOfASwingingPartIsTested) {
  Cells(0, 1, 0, 1);
  Block& a = MakeBlock("A", {0, 0, 0}, {.parts = {{0, 0, 0}, {0, 0, 1}}});
  Obstacle({1, 0, 1});  // in the sweep from +Z to +X, not at the end
  Begin();
  a.Rotate(1, false);
  Step(2);
  EXPECT_EQ(a.GetRotation(), 1);
  Transform* part = a.GetTransform().FindChild("Part1");
  ASSERT_NE(part, nullptr);
  EXPECT_NEAR(glm::distance(part->Position(), Vec3(1, 0, 0)), 0, 1e-5);
}

TEST_F(BlockRotationTest,
       AtSpeedZeroAcceptedTurnsEndAtTheNextStepAndRejectedOnesKeepShowingInvalid) {
  Cells(0, 0, 0, 0);
  Block& a = MakeBlock("A", {0, 0, 0});
  Block& b = MakeBlock("B", {3, 0, 0});
  b._canRotate = false;
  Begin();
  a.Rotate(1, false);
  b.Rotate(1, false);
  Step(3);
  EXPECT_NEAR(YawOf(a), 90, 1e-3);
  EXPECT_EQ(b._tranformFlag & Block::INVALID_ROTATION, 0);
  EXPECT_TRUE(ShowsInvalid(b)) << "cleared without showing valid";
}

TEST_F(BlockRotationTest, APairTurnsTogetherAndTheMirrorTheOtherWay) {
  for (bool mirror : {false, true}) {
    SCOPED_TRACE(mirror ? "mirror" : "pair");
    Restart();
    Vantor::Analytics::detail::ResetAnalyticsManagerForTesting();
    Cells(0, 0, 0, 0);
    Block& a = MakeBlock("A", {0, 0, 0});
    Block& b = MakeBlock("B", {3, 0, 0});
    if (mirror) {
      LinkBlocks<MirrorLink>(a, b);
    } else {
      LinkBlocks<PairLink>(a, b);
    }
    Begin();
    // Who has already turned when each event is logged: the partner reports first.
    std::vector<std::pair<bool, bool>> soundsAtEvent;
    runtime().GetLog().AddSink([&](std::string_view line) {
      if (line.find("clicked_blockrotation") != std::string_view::npos) {
        soundsAtEvent.emplace_back(a._soundFlag & Block::ROTATE, b._soundFlag & Block::ROTATE);
      }
    });
    a.Rotate(1, false);
    Step(2);
    EXPECT_EQ(a.GetRotation(), 1);
    EXPECT_EQ(b.GetRotation(), mirror ? 3 : 1);
    EXPECT_NEAR(YawOf(b), mirror ? 270 : 90, 1e-3);
    ASSERT_EQ(soundsAtEvent.size(), 2u);
    EXPECT_EQ(soundsAtEvent[0], std::make_pair(false, true)) << "the partner's event first";
  }
}

TEST_F(BlockRotationTest, AMirrorPartnerDragsTheOtherWayAndABlockedPartnerDoesNotStopTheBlock) {
  Cells(0, 5, 0, 0);
  Block& a = MakeBlock("A", {1, 0, 0});
  Block& b = MakeBlock("B", {4, 0, 0});
  Obstacle({5, 0, 0});
  LinkBlocks<MirrorLink>(a, b);
  Begin();
  a.DragTo(kRight, false);
  Step(2);
  ExpectAt(a, {2, 0, 0});
  ExpectAt(b, {3, 0, 0});
  EXPECT_TRUE(a._blockPairMove->IsPlaying());
  EXPECT_TRUE(b._blockPairMove->IsPlaying());
  a.DragTo(-kRight, false);
  Step(2);
  a.DragTo(-kRight, false);  // A to x = 0; B would go to the obstacle at x = 5
  Step(2);
  ExpectAt(a, {0, 0, 0});
  ExpectAt(b, {4, 0, 0});
  EXPECT_TRUE(ShowsInvalid(b));
  EXPECT_FALSE(ShowsInvalid(a));
}

TEST_F(BlockRotationTest, AMirrorPairAroundOneFreeCellDoesNotBothSlideIntoIt) {
  Cells(0, 2, 0, 0);
  Block& a = MakeBlock("A", {0, 0, 0});
  Block& b = MakeBlock("B", {2, 0, 0});
  LinkBlocks<MirrorLink>(a, b);
  Begin();
  a.DragTo(kRight, false);  // A into x = 1; B mirrored into x = 1 as well
  Step(2);
  ExpectAt(a, {1, 0, 0});
  ExpectAt(b, {2, 0, 0});
  EXPECT_TRUE(ShowsInvalid(b));
  EXPECT_FALSE(ShowsInvalid(a));
}

TEST_F(BlockRotationTest, APartnerCannotSlideIntoTheCellABlockIsBeingPushedInto) {
  Cells(0, 3, 0, 0);
  Block& a = MakeBlock("A", {0, 0, 0});
  MakeBlock("P", {1, 0, 0}, {.canPushed = true});  // pushed into x = 2
  Block& b = MakeBlock("B", {3, 0, 0});
  LinkBlocks<MirrorLink>(a, b);  // B mirrored into x = 2 too
  Begin();
  a.DragTo(kRight, false);
  Step(2);
  ExpectAt(a, {1, 0, 0});
  ExpectAt(b, {3, 0, 0});
  EXPECT_TRUE(ShowsInvalid(b));
}

TEST_F(BlockRotationTest, ABlockPushedWhileItSlidesStillEndsOnTheGrid) {
  struct Case {
    Vec3 from;       // where P starts sliding from, slowly, towards x = 1 or x = 2
    Vec3 direction;  // of P's own slide
    Vec3 pEnds;
  };
  const Case cases[] = {
      // Sliding into the cell A wants: pushed on from the end of its slide.
      {{2, 0, 0}, -kRight, {2, 0, 0}},
      // Sliding out of it: already leaving, so not in A's way and not pushed again.
      {{1, 0, 0}, kRight, {2, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from.x);
    Cells(0, 4, 0, 0);
    Block& a = MakeBlock("A", {0, 0, 0});
    Block& p = MakeBlock("P", c.from, {.canPushed = true, .moveSpeed = 1});
    Begin();
    Step(3);
    p.DragTo(c.direction, false);
    Step(15);  // part of the way
    ASSERT_GT(std::fabs(Where(p).x - c.from.x), 0.05f);
    ASSERT_LT(std::fabs(Where(p).x - c.from.x), 0.95f);
    a._moveSpeed = 0;
    a.DragTo(kRight, false);  // meets P mid-slide
    Step(200);
    ExpectAt(a, {1, 0, 0});
    ExpectAt(p, c.pEnds);
    Restart();
  }
}

TEST_F(BlockRotationTest, SelectingOneOfAPairSelectsBothButFeedbackStaysOwn) {
  Cells(0, 0, 0, 0);
  Block& a = MakeBlock("A", {0, 0, 0});
  Block& b = MakeBlock("B", {3, 0, 0});
  LinkBlocks<PairLink>(a, b);
  Begin();
  a.SetSelected(true, false);
  EXPECT_TRUE(b._outlineRenderers[0]->IsEnabled());
  EXPECT_NE(b._soundFlag & Block::SELECT, 0);
  a.SetValidMove(false);
  EXPECT_TRUE(ShowsInvalid(a));
  EXPECT_FALSE(ShowsInvalid(b));
}

}  // namespace
}  // namespace tovel::testing
