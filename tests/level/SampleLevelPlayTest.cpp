// The sample level played end to end by the real program, headless, through the script's
// gestures only: every drag, push, climb, turn and orbit goes through the same input path as a
// player's finger, and each move's outcome is checked in the script.

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include <gmock/gmock.h>

namespace {

using ::testing::HasSubstr;

struct Result {
  int status = -1;
  std::string out;  // standard output and standard error together
};

Result Play(const std::string& script) {
  const std::string source = TOVEL_SOURCE_DIR;
  const std::string command = "TOVEL_CONTENT_DIR=" + source + "/content " + TOVEL_BINARY +
                              " run --headless --scene Level0101 --script " + source +
                              "/tests/level/scripts/" + script + " 2>&1";
  Result r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  char buffer[512];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  const int raw = pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

TEST(SampleLevelPlay, ASequenceOfMovesPlaysAsAPlayerWouldAndEachOutcomeHolds) {
  const Result r = Play("level0101.script");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("level data:")));
}

TEST(SampleLevelPlay, AFailedCheckEndsTheRunNamingIt) {
  const Result r = Play("level0101-wrong.script");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_THAT(r.out, HasSubstr("level0101-wrong.script:4: check failed: expect block Long 2 0 0 "
                               "turns 0: it is at (1, 0, 0)"));
}

}  // namespace
