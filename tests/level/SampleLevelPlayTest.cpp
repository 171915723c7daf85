// The sample level played end to end by the real program, headless, through the script's
// gestures only: every drag, push, climb, turn and orbit goes through the same input path as a
// player's finger, and each move's outcome is checked in the script, up to the level's end.

#include <string>

#include <gmock/gmock.h>

#include "support/Program.h"

namespace {

using ::testing::HasSubstr;

tovel::testing::ProgramResult Play(const std::string& script, const std::string& more = "") {
  return tovel::testing::RunTovel("run --scene Level0101 --script " +
                                      std::string(TOVEL_SOURCE_DIR) + "/tests/level/scripts/" +
                                      script + more,
                                  "content");
}

TEST(SampleLevelPlay, ASequenceOfMovesPlaysAsAPlayerWouldAndEachOutcomeHolds) {
  const auto r = Play("level0101.script");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("content error:")));
}

// The sounds of moves, pushes, pairs and refusals, from the log lines of their starts.
TEST(SampleLevelPlay, EachMoveSoundsAsItShouldAndARefusalHeldSoundsOnce) {
  const auto r = Play("level0101-sounds.script", " --set audio.logStarts=true");
  EXPECT_EQ(r.status, 0) << r.out;
  std::size_t refusals = 0;
  const std::string invalid =
      "audio: play sounds/invalid.wav on GameController/TovelRoot/NormalMode/Blocks/Crate/Sounds";
  for (std::size_t at = r.out.find(invalid); at != std::string::npos;
       at = r.out.find(invalid, at + 1)) {
    ++refusals;
  }
  EXPECT_EQ(refusals, 1u) << r.out;
}

// The level's solution, move by move: after each stage the blocks stand where that hint step's
// copies stand, and the last move ends the level (the end state, the level cleared in the save).
TEST(SampleLevelPlay, TheSolutionEndsTheLevelAndTheHintStepsFollowIt) {
  const auto r = Play("level0101-solve.script");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("content error:")));
}

// One move before the end two of the four goals hold: the level goes on and nothing is saved.
TEST(SampleLevelPlay, OneMoveShortOfTheSolutionTheLevelGoesOn) {
  const auto r = Play("level0101-short.script");
  EXPECT_EQ(r.status, 0) << r.out;
}

TEST(SampleLevelPlay, AFailedCheckEndsTheRunNamingIt) {
  const auto r = Play("level0101-wrong.script");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_THAT(r.out, HasSubstr("level0101-wrong.script:4: check failed: expect block Long 2 0 0 "
                               "turns 0: it is at (1, 0, 0)"));
}

}  // namespace
