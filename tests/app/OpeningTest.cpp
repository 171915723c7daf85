// The game's opening as a player meets it, from a plain start (no --scene, a fresh data folder):
// the logo, the loading screen, the title menu, Play, the cinematic and the first level, driven
// by the scripts in tests/app/scripts through the real input path, at a 9:16 and a 9:21 screen.

#include <string>

#include <gmock/gmock.h>

#include "support/Program.h"
#include "support/TempFolder.h"

namespace tovel::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string Script(const std::string& name) {
  return std::string(TOVEL_SOURCE_DIR) + "/tests/app/scripts/" + name;
}

ProgramResult RunOpening(const std::string& script, const std::string& size,
                         const std::string& dataDir = "") {
  std::string args = "run --size " + size + " --script " + Script(script);
  if (!dataDir.empty()) args += " --data-dir " + dataDir;
  return RunTovel(args, "content");
}

class Opening : public ::testing::TestWithParam<const char*> {};

// The cinematic left early by the back key, and watched to its end: both end in the first level
// with the first-run key gone; the menu takes a press within 3 s of the start.
TEST_P(Opening, FromTheBootSceneToTheFirstLevel) {
  for (const char* script : {"opening-skip.script", "opening-watch.script"}) {
    SCOPED_TRACE(script);
    const ProgramResult r = RunOpening(script, GetParam());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_THAT(r.out, Not(HasSubstr("content error")));
  }
}

// The panels' buttons, toggles and back key, at both screen shapes (a press off the screen or
// under another element is refused, so this also checks the layout fits).
TEST_P(Opening, TitlePanelsOpenCloseAndKeepTheirOptions) {
  const ProgramResult r = RunOpening("title-panels.script", GetParam());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, Not(HasSubstr("content error")));
}

INSTANTIATE_TEST_SUITE_P(Screens, Opening, ::testing::Values("1080x1920", "1080x2520"));

// Once the cinematic has been seen, the next start's Play opens the chapter screen.
TEST(OpeningAgain, PlayOpensTheChaptersOnceTheCinematicWasSeen) {
  TempFolder data;
  const ProgramResult first = RunOpening("opening-skip.script", "1080x1920", data.Path());
  ASSERT_EQ(first.status, 0) << first.out;
  const ProgramResult second = RunOpening("opening-again.script", "1080x1920", data.Path());
  EXPECT_EQ(second.status, 0) << second.out;
  EXPECT_THAT(second.out, Not(HasSubstr("content error")));
}

}  // namespace
}  // namespace tovel::testing
