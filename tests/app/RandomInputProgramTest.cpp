// `tovel random-input` end to end: the sample level driven by random input through the real
// program, its recording replayed by `tovel run`, and the mistakes it refuses.

#include <string>

#include <gmock/gmock.h>

#include "support/Program.h"
#include "support/TempFolder.h"

namespace {

using ::testing::HasSubstr;
using tovel::testing::RunTovel;

// The fault a failed run names, after "tovel: random-input --seed S[ --without ...]: "; empty
// when it held.
std::string FaultOf(const std::string& out, const std::string& seed) {
  const std::string head = "tovel: random-input --seed " + seed;
  const std::size_t at = out.find(head);
  if (at == std::string::npos) return "";
  const std::size_t from = out.find(": ", at + head.size()) + 2;
  return out.substr(from, out.find('\n', from) - from);
}

TEST(RandomInputProgram, TheSampleLevelKeepsItsBlocksApartAndOnQuarterTurns) {
  const auto r = RunTovel("random-input --scene Level0101 --frames 20000 --seed 1", "content");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("random-input: Level0101, seed 1, 20000 frames at 1080x1920"));
  EXPECT_THAT(r.out, HasSubstr("touch down"));
  EXPECT_THAT(r.out, HasSubstr("4 blocks,"));
}

TEST(RandomInputProgram, ARecordedRunReplaysToTheSameEnd) {
  // Seeds that hold and seeds that do not (on the game as it stands) alike: the replay must end
  // with every block where the run left it, and with the run's own verdict.
  struct Case {
    const char* seed;
    const char* options;  // the replay starts at the default size; the recording says otherwise
  };
  const Case cases[] = {
      {"2", "--without taps"},      // holds on the game as it stands
      {"186", "--size 1080x1920"},  // two blocks claim one cell at frame 340
      {"20", "--size 720x1280"},    // a block rests off a quarter turn at frame 2827
  };
  for (const Case& c : cases) {
    const std::string seed = c.seed;
    SCOPED_TRACE("seed " + seed);
    tovel::testing::TempFolder folder;
    const std::string script = folder.Path("run.script");
    const auto run = RunTovel("random-input --scene Level0101 --frames 3000 --seed " + seed + " " +
                                  c.options + " --record " + script,
                              "content");
    ASSERT_TRUE(run.status == 0 || run.status == 1) << run.out;
    const auto replay = RunTovel("run --headless --scene Level0101 --script " + script, "content");
    EXPECT_EQ(replay.status, run.status) << replay.out;
    EXPECT_THAT(replay.out, ::testing::Not(HasSubstr("check failed: expect block \"")));
    const std::string fault = FaultOf(run.out, seed);
    if (run.status == 1) {
      ASSERT_FALSE(fault.empty()) << run.out;
      EXPECT_THAT(replay.out, HasSubstr("check failed: expect block-invariants: " + fault));
    }
  }
}

TEST(RandomInputProgram, AMistakeStopsTheRunWithOneLine) {
  struct Case {
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"random-input --scene Nowhere", "\"Nowhere\" is not in the build list"},
      {"random-input --size 0x100", "--size expects WxH in pixels, each 1 to 16384, got \"0x100\""},
      {"random-input --without keys,spins", "--without: no kind of input is called \"spins\""},
      {"random-input --record /nonexistent-folder/run.script",
       "--record /nonexistent-folder/run.script: cannot write the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const auto r = RunTovel(c.args, "content");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_THAT(r.out, HasSubstr(c.message));
  }
}

}  // namespace
