// A block sent somewhere holds that place for every later request, of any block, until it gets
// there: linked partners, pushes and turns never put two blocks into one cell, however the
// requests fall between physics steps, and a block always comes to rest on a quarter turn.

#include <cmath>

#include <gmock/gmock.h>

#include "puzzle/BlockFixture.h"
#include "puzzle/MirrorLink.h"
#include "puzzle/PairLink.h"

namespace tovel::testing {
namespace {

constexpr Vec3 kRight{1, 0, 0};
constexpr Vec3 kForward{0, 0, 1};

float TurnFromQuarter(const Block& b) {
  const float yaw = b.GetTransform().EulerAngles().y;
  return std::fabs(yaw - 90.0f * std::round(yaw / 90.0f));
}

using BlockDestinationTest = BlockTest;

// A drags its pushable partner B ahead of it: B is pushed one cell and follows one cell, and
// both are the same cell.
TEST_F(BlockDestinationTest, APushedPartnerMovesOneCell) {
  for (const float speed : {0.0f, 2.0f}) {
    SCOPED_TRACE(speed);
    Cells(0, 4, 0, 0);
    Block& a = MakeBlock("A", {0, 0, 0}, {.moveSpeed = speed});
    Block& b = MakeBlock("B", {1, 0, 0}, {.canPushed = true, .moveSpeed = speed});
    LinkBlocks<PairLink>(a, b);
    Begin();
    a.DragTo(kRight, false);
    float furthest = 0;
    for (int frame = 0; frame < 120; ++frame) {
      Step();
      furthest = std::max(furthest, Where(b).x);
    }
    ExpectAt(a, {1, 0, 0});
    ExpectAt(b, {2, 0, 0});
    EXPECT_LT(furthest, 2.0f + 1e-4f) << "B went past the cell it ends on";
    EXPECT_FALSE(ShowsInvalid(b));
    Restart();
  }
}

// Two requests in one frame, or in frames with no physics step between them, see each other:
// the second block does not take the cell the first was just sent to.
TEST_F(BlockDestinationTest, ACellABlockWasSentToIsTakenUntilItGetsThere) {
  struct Case {
    const char* what;
    bool linked;       // A and B a pair
    Vec3 b, bFirst;    // B's place and first request (none: zero)
    Vec3 a, aRequest;  // A's place and its own request after B's (none: zero)
    Vec3 bSecond;      // B's second request (none: zero)
    Vec3 taken;        // the cell both requests aim at
  };
  const Vec3 none(0);
  const Case cases[] = {
      // B goes -x and its partner A follows into (1, 0, 0); B then turns its drag to -z.
      {"a partner's cell", true, {1, 0, 1}, -kRight, {2, 0, 0}, none, -kForward, {1, 0, 0}},
      // A and B, unlinked, are both dragged into the free cell between them.
      {"two drags into one cell", false, {2, 0, 0}, -kRight, {0, 0, 0}, kRight, none, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Cells(0, 2, 0, 1);
    Block& a = MakeBlock("A", c.a);
    Block& b = MakeBlock("B", c.b);
    if (c.linked) LinkBlocks<PairLink>(a, b);
    Begin();
    b.DragTo(c.bFirst, false);
    Step(1, 0.001);  // a frame with no physics step: nothing has moved yet
    ExpectAt(b, c.b);
    if (c.aRequest != none) a.DragTo(c.aRequest, false);
    if (c.bSecond != none) b.DragTo(c.bSecond, false);
    Step(10);
    EXPECT_GT(glm::distance(Where(a), Where(b)), 0.5f)
        << "A at " << Where(a).x << "," << Where(a).z << ", B at " << Where(b).x << ","
        << Where(b).z;
    const Block& first = c.linked ? a : b;   // the one sent to the cell first
    const Block& second = c.linked ? b : a;  // the one refused
    ExpectAt(first, c.taken);
    EXPECT_TRUE(ShowsInvalid(second));
    Restart();
  }
}

// A two-cube block steps down off a terrace onto a block it would push: the pushed block would
// go to the cell the upper cube comes down into, so there is no room and nothing moves.
TEST_F(BlockDestinationTest, APushNeedsRoomWhereTheDraggingBlockIsGoing) {
  Cells(0, 3, 0, 0);
  Cell({4, 1, 0});
  Obstacle({4, 0, 0});  // the terrace under the raised cell
  // On the terrace, its second cube over the floor at (3, 0, 0) but a level higher.
  Block& a = MakeBlock("A", {4, 1, 0}, {.parts = {{0, 0, 0}, {-1, 0, 0}}});
  Block& crate = MakeBlock("Crate", {3, 0, 0}, {.canPushed = true});
  Begin();
  a.DragTo(-kRight, false);  // down to (3, 0, 0) with its second cube at (2, 0, 0)
  Step(10);
  ExpectAt(a, {4, 1, 0});
  ExpectAt(crate, {3, 0, 0});
  EXPECT_TRUE(ShowsInvalid(a));
}

// A mirror pair of two-cube blocks whose turns both swing a cube into the cell between them:
// the partner is tested against where the first block's cube is going.
TEST_F(BlockDestinationTest, LinkedTurnsDoNotSwingIntoOneCell) {
  Cells(0, 2, 0, 1);
  // Each turns its +Z cube round: A clockwise to +X, B (mirrored) anticlockwise to -X.
  Block& a = MakeBlock("A", {0, 0, 0}, {.parts = {{0, 0, 0}, {0, 0, 1}}});
  Block& b = MakeBlock("B", {2, 0, 0}, {.parts = {{0, 0, 0}, {0, 0, 1}}});
  a._rotateSpeed = b._rotateSpeed = 180;
  LinkBlocks<MirrorLink>(a, b);
  Begin();
  a.Rotate(1, false);
  Step(60);
  EXPECT_EQ(a.GetRotation(), 1);
  EXPECT_EQ(b.GetRotation(), 0) << "B's cube would have met A's in (1, 0, 0)";
  EXPECT_NEAR(math::Angle(b.GetTransform().Rotation(), math::Identity()), 0, 1e-3);
}

// A second turn asked for while the first is under way ends on the next quarter turn; a refused
// one leaves the running turn on its course.
TEST_F(BlockDestinationTest, ATurnDuringATurnEndsOnAQuarterTurn) {
  struct Case {
    const char* what;
    bool blocked;  // an obstacle where the second turn would put the block's second cube
    int turns;     // where it comes to rest
  };
  const Case cases[] = {{"accepted", false, 2}, {"refused", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Cells(-1, 1, -1, 1);
    Block& a = MakeBlock("A", {0, 0, 0}, {.parts = {{0, 0, 0}, {0, 0, 1}}});
    a._rotateSpeed = 90;  // a quarter turn takes one second
    if (c.blocked) Obstacle({0, 0, -1});
    Begin();
    a.Rotate(1, false);
    Step(5);  // part of the way
    ASSERT_GT(TurnFromQuarter(a), 1.0f);
    a.Rotate(1, false);
    EXPECT_EQ(a.GetRotation(), c.turns);
    Step(200);
    EXPECT_EQ(a._tranformFlag & (Block::ROTATION | Block::INVALID_ROTATION), 0);
    EXPECT_LT(TurnFromQuarter(a), 1e-3f);
    EXPECT_NEAR(math::Angle(a.GetTransform().Rotation(), math::Euler(0, 90.0f * c.turns, 0)), 0,
                1e-3);
    Restart();
  }
}

}  // namespace
}  // namespace tovel::testing
