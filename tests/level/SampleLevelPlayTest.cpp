// The sample level played end to end by the real program, headless, through the script's
// gestures only: every drag, push, climb, turn and orbit goes through the same input path as a
// player's finger, and each move's outcome is checked in the script.

#include <string>

#include <gmock/gmock.h>

#include "support/Program.h"

namespace {

using ::testing::HasSubstr;

tovel::testing::ProgramResult Play(const std::string& script) {
  return tovel::testing::RunTovel("run --headless --scene Level0101 --script " +
                                      std::string(TOVEL_SOURCE_DIR) + "/tests/level/scripts/" +
                                      script,
                                  "content");
}

TEST(SampleLevelPlay, ASequenceOfMovesPlaysAsAPlayerWouldAndEachOutcomeHolds) {
  const auto r = Play("level0101.script");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("content error:")));
}

TEST(SampleLevelPlay, AFailedCheckEndsTheRunNamingIt) {
  const auto r = Play("level0101-wrong.script");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_THAT(r.out, HasSubstr("level0101-wrong.script:4: check failed: expect block Long 2 0 0 "
                               "turns 0: it is at (1, 0, 0)"));
}

}  // namespace
