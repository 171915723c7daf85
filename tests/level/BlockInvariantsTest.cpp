// The blocks' invariants on small boards built in code: which poses and motions are faults (two
// blocks claiming one cell where they are going, a block at rest off a quarter turn) and which
// are not (sliding through a cell being left, a pusher behind its pushed block, a block's own
// parts), and what the message names.

#include "level/BlockInvariants.h"

#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "puzzle/BlockFixture.h"

namespace tovel::testing {
namespace {

using ::testing::HasSubstr;

// Each test builds a board of one or two blocks, writes a motion straight into the blocks' flags
// and end markers, and compares the checker's verdict and message with what the case expects. The
// tables hold the building and the moving as separate closures, because the fixture's first frame
// has to run between them. The closures share the fixture's block pointers: building sets them and
// moving reads them, so the order is fixed. The board is started afresh after each table case,
// which keeps one case's blocks out of the next.
const std::vector<Vec3> kLong = {{0, 0, 0}, {0, 0, 1}};  // a second part at +Z

class BlockInvariantsTest : public BlockTest {
 protected:
  // Puts the block partway along a slide without playing one. The flag is or-ed in, so a slide and
  // a turn can be set on one block in either order.
  static void Translate(Block& b, Vec3 from, Vec3 to) {
    b.GetTransform().SetPosition(from);
    b._tranformFlag |= Block::TRANSLATION;
    b._blockSmoothMove._endMarker = to;
  }
  // Only the end marker turns; the transform keeps its present rotation. A case that expects a
  // fault after this therefore shows that cells are claimed from the end pose.
  static void Turn(Block& b, float toDegrees) {
    b._tranformFlag |= Block::ROTATION;
    b._blockSmoothRotate._endMarker = math::Euler(0, toDegrees, 0);
  }
  // Builds a board, runs its first frame (the blocks find their boxes), sets the motions and
  // checks it as frame 42.
  bool Check(const std::function<void()>& build, const std::function<void()>& move,
             std::string& failure) {
    build();
    Begin();
    // Comes after the first frame, and no frame follows it, so the checker sees exactly the poses
    // and flags written here.
    move();
    BlockInvariants invariants;
    return invariants.Check(world(), 42, failure);
  }

  // Set by the build closures and read by the move closures. The quarter-turn test sets only this
  // one.
  Block* red = nullptr;
  Block* blue = nullptr;
};

TEST_F(BlockInvariantsTest, TwoBlocksClaimingOneCellAreAFaultWhereverTheyAreGoing) {
  struct Case {
    const char* what;
    std::function<void()> build;
    std::function<void()> move;
    const char* cell;  // null: no fault
  };
  auto two = [this](Vec3 r, Vec3 b, std::vector<Vec3> redParts = {{0, 0, 0}}) {
    // The positions and parts are captured by value because the closure runs long after this call
    // has returned; `this` is needed to set the two pointers.
    return [=, this] {
      red = &MakeBlock("Red", r, {.parts = redParts});
      blue = &MakeBlock("Blue", b);
    };
  };
  auto still = [] {};
  const Case cases[] = {
      {"two blocks at rest side by side", two({0, 0, 0}, {1, 0, 0}, kLong), still, nullptr},
      {"a slide into a block at rest", two({0, 0, 0}, {1, 0, 0}),
       [this] {
         // Red stands at 0.4, between two cells, but it is going to (1, 0, 0), where blue rests.
         Translate(*red, {0.4f, 0, 0}, {1, 0, 0});
       },
       "(1, 0, 0)"},
      {"two slides into one cell", two({0, 0, 0}, {2, 0, 0}),
       [this] {
         Translate(*red, {0.2f, 0, 0}, {1, 0, 0});
         Translate(*blue, {1.8f, 0, 0}, {1, 0, 0});
       },
       "(1, 0, 0)"},
      {"a slide into the cell another is leaving", two({0, 0, 0}, {1, 0, 0}),
       [this] {
         // The blocks overlap cell (1, 0, 0) now, yet their ends are (1, 0, 0) and (2, 0, 0), so
         // no cell is claimed twice.
         Translate(*red, {0.1f, 0, 0}, {1, 0, 0});
         Translate(*blue, {1.1f, 0, 0}, {2, 0, 0});
       },
       nullptr},
      {"a pusher overlapping the cell its pushed block still stands in", two({0, 0, 0}, {1, 0, 0}),
       [this] {
         // Only half a cell apart, closer than two cubes could rest, but the ends are again one
         // cell apart.
         Translate(*red, {0.7f, 0, 0}, {1, 0, 0});
         Translate(*blue, {1.2f, 0, 0}, {2, 0, 0});
       },
       nullptr},
      {"a turn swinging a part into a block at rest", two({0, 0, 0}, {1, 0, 0}, kLong),
       [this] { Turn(*red, 90); }, "(1, 0, 0)"},
      {"a turn and a slide ending in one cell", two({0, 0, 0}, {2, 0, 0}, kLong),
       [this] {
         // A quarter turn about Y carries +Z to +X, so red's second part goes from (0, 0, 1) to
         // (1, 0, 0), the cell blue is sliding into.
         Turn(*red, 90);
         Translate(*blue, {1.5f, 0, 0}, {1, 0, 0});
       },
       "(1, 0, 0)"},
      {"a slide and a turn at once end in the turned cells", two({0, 0, 0}, {2, 0, 0}, kLong),
       [this] {
         // The root ends at (1, 0, 0) and the turned part one further along X, at (2, 0, 0), where
         // blue rests. The slide alone would leave that part at (1, 0, 1).
         Translate(*red, {0, 0, 0}, {1, 0, 0});
         Turn(*red, 90);
       },
       "(2, 0, 0)"},
      {"a slide and a turn at once leave the unturned cell free", two({0, 0, 0}, {1, 0, 1}, kLong),
       [this] {
         // The same motion with blue at (1, 0, 1), the cell red's part would take if the turn were
         // ignored.
         Translate(*red, {0, 0, 0}, {1, 0, 0});
         Turn(*red, 90);
       },
       nullptr},
      {"a turn that is only shown as refused", two({0, 0, 0}, {1, 0, 0}, kLong),
       [this] {
         // Were this end marker counted, red's part would claim blue's cell (1, 0, 0). With this
         // flag alone the block keeps its present cells, (0, 0, 0) and (0, 0, 1).
         red->_tranformFlag |= Block::INVALID_ROTATION;
         red->_blockSmoothRotate._endMarker = math::Euler(0, 90, 0);
       },
       nullptr},
      {"a block's own boxes in one cell", two({0, 0, 0}, {1, 0, 0}, {{0, 0, 0}, {0, 0, 0.2f}}),
       still, nullptr},
      {"a switched-off block in the cell of an active one", two({0, 0, 0}, {0, 0, 0}),
       [this] { blue->GetObject().SetActive(false); }, nullptr},
      {"two blocks at rest in one cell", two({0, 0, 0}, {0, 0, 0}), still, "(0, 0, 0)"},
      {"a part at rest in another block's cell", two({0, 0, 0}, {0, 0, 1}, kLong), still,
       "(0, 0, 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string failure;
    const bool held = Check(c.build, c.move, failure);
    if (!c.cell) {
      EXPECT_TRUE(held) << failure;
    } else {
      EXPECT_FALSE(held);
      EXPECT_THAT(failure, HasSubstr(std::string("frame 42: two blocks claim the cell ") + c.cell));
      EXPECT_THAT(failure, HasSubstr("Red (at "));
      EXPECT_THAT(failure, HasSubstr("Blue (at "));
    }
    Restart();
  }
}

TEST_F(BlockInvariantsTest, TheMessageGivesEachBlocksPoseFlagsDestinationAndCells) {
  std::string failure;
  ASSERT_FALSE(Check(
      [&] {
        red = &MakeBlock("Red", {0, 0, 0}, {.parts = kLong});
        blue = &MakeBlock("Blue", {2, 0, 0});
      },
      [&] {
        // The position printed is where the block stands, 0.25, while the cells are those of its
        // end: the root at (1, 0, 0) and the turned part at (2, 0, 0).
        Translate(*red, {0.25f, 0, 0}, {1, 0, 0});
        Turn(*red, 90);
      },
      failure));
  EXPECT_EQ(failure,
            "frame 42: two blocks claim the cell (2, 0, 0): Red (at (0.25, 0, 0), local Euler (0, "
            "0, 0), _rotation 0, TRANSLATION|ROTATION, going to (1, 0, 0) Euler (0, 90, 0), cells "
            "(1, 0, 0) (2, 0, 0)) and Blue (at (2, 0, 0), local Euler (0, 0, 0), _rotation 0, at "
            "rest, cells (2, 0, 0))");
}

TEST_F(BlockInvariantsTest, ABlockAtRestOffItsQuarterTurnIsAFault) {
  struct Case {
    const char* what;
    // Compared with the Euler angle modulo a full turn: 3 means 270 degrees, which matches -90.
    int rotation;  // the block's count of quarter turns
    Vec3 euler;    // its local pose
    // A running slide or turn excuses any angle; a refused turn on show does not.
    std::int32_t flags;
    bool fault;
  };
  // The angle cases bracket the tolerance: 0.005 degrees off passes and 0.02 is a fault.
  const Case cases[] = {
      {"on its quarter turn", 1, {0, 90, 0}, 0, false},
      {"three quarter turns read as minus one", 3, {0, -90, 0}, 0, false},
      {"within a hundredth of a degree", 1, {0, 90.005f, 0}, 0, false},
      {"two hundredths of a degree off", 1, {0, 90.02f, 0}, 0, true},
      {"between two quarter turns", 0, {0, 45, 0}, 0, true},
      {"a turn counted but never made", 2, {0, 0, 0}, 0, true},
      {"tilted", 1, {3, 90, 0}, 0, true},
      {"rolled", 0, {0, 0, 0.5f}, 0, true},
      {"between two quarter turns while turning", 0, {0, 45, 0}, Block::ROTATION, false},
      {"between two quarter turns while sliding", 0, {0, 45, 0}, Block::TRANSLATION, false},
      {"between two quarter turns, showing a refused turn",
       0,
       {0, 45, 0},
       Block::INVALID_ROTATION,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string failure;
    const bool held = Check(
        [&] {
          // One block of one cube has no other to share a cell with, so a fault here can come only
          // from its pose.
          red = &MakeBlock("Red", {0, 0, 0});
        },
        [&] {
          red->GetTransform().SetLocalRotation(math::Euler(c.euler));
          red->_rotation = c.rotation;
          red->_tranformFlag = c.flags;
          // A running translation or turn ends where the block stands.
          red->_blockSmoothMove._endMarker = Vec3(0, 0, 0);
          // In the two moving cases this end is 45 degrees as well, so it is the flag that excuses
          // them, not a proper end pose.
          red->_blockSmoothRotate._endMarker = math::Euler(c.euler);
        },
        failure);
    EXPECT_EQ(held, !c.fault) << failure;
    if (c.fault) {
      EXPECT_THAT(failure, HasSubstr("frame 42: a block rests off a quarter turn"));
      EXPECT_THAT(failure, HasSubstr("Red (at (0, 0, 0)"));
    }
    Restart();
  }
}

}  // namespace
}  // namespace tovel::testing
