// The window program end to end under a virtual display: it opens the sample level, runs frames,
// quits cleanly when the window system asks it to (exit 0, the preferences saved), and what it
// recorded replays headless.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "support/BrokenContent.h"
#include "support/Program.h"
#include "support/TempFolder.h"

namespace {

using ::testing::HasSubstr;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `program` under a virtual display until its recording at `script` holds `frames` frames,
// then `between` (a shell command, may be empty), then asks it to quit as the window system
// would; the output ends with "window exit: STATUS".
std::string RunWindowed(const std::string& program, const std::string& script, int frames,
                        const std::string& between) {
  // SDL turns SIGTERM into a quit request, as it does a click on the window's close button.
  // The wait for frames is a loop with a generous cap, not a measurement.
  const std::string waitForFrames = fmt::format(
      "i=0; while [ \"$(cat {} 2>/dev/null | grep -c ^frame)\" -lt {} ] && [ $i -lt 1200 ]; "
      "do i=$((i+1)); sleep 0.1; done",
      script, frames);
  const std::string command = fmt::format(
      "xvfb-run -a -s '-screen 0 1200x1200x24' sh -c '{} & pid=$!; {}; {} kill -TERM $pid; "
      "wait $pid; echo \"window exit: $?\"' 2>&1",
      program, waitForFrames, between.empty() ? "" : between + ";");
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[512];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

TEST(WindowProgram, OpensTheSampleLevelRunsFramesAndQuitsCleanlyWhenAskedTo) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "xvfb-run is not installed";
  }
  tovel::testing::TempFolder data;
  const std::string script = data.Path("session.script");
  const std::string program = fmt::format(
      "LSAN_OPTIONS=suppressions={0}/tests/support/window-lsan.supp TOVEL_DATA_DIR={1} "
      "TOVEL_CONTENT_DIR={0}/content {2} --scene Level0101 --record {3}",
      TOVEL_SOURCE_DIR, data.Path(), TOVEL_BINARY, script);
  tovel::testing::ProgramResult r;
  r.out = RunWindowed(program, script, 20, "");

  EXPECT_THAT(r.out, HasSubstr("window exit: 0")) << r.out;
  EXPECT_THAT(r.out, HasSubstr("window: 540x960 points")) << r.out;
  // A machine without sound says so in one line; ALSA's own probing complaints stay quiet.
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("ALSA lib"))) << r.out;
  // The log goes to the data folder too, and the preference store was saved there.
  EXPECT_THAT(ReadAll(data.Path("tovel.log")), HasSubstr("window: ")) << r.out;
  EXPECT_TRUE(std::filesystem::exists(data.Path("prefs.sqlite"))) << r.out;

  const std::string recorded = ReadAll(script);
  // The screen comes before the first frame, which has nothing measured to go by yet.
  const std::size_t screen = recorded.find("\nscreen 540 960\n");
  const std::size_t firstFrame = recorded.find("\nframe ");
  EXPECT_LT(screen, firstFrame) << recorded;
  EXPECT_EQ(recorded.compare(firstFrame, 28, "\nframe 0.016666666666666666\n"), 0) << recorded;
  EXPECT_THAT(recorded, HasSubstr("quit\nframe "));
  const tovel::testing::ProgramResult replay =
      tovel::testing::RunTovel("run --headless --scene Level0101 --script " + script, "content");
  EXPECT_EQ(replay.status, 0) << replay.out;
}

// Content the game cannot play does not stop the window program: the first content error goes
// into the window's title (and a message box, where the window system offers one), once, and
// the game goes on running frames until it is closed.
TEST(WindowProgram, ShowsTheFirstContentErrorInItsTitleAndKeepsRunning) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "xvfb-run is not installed";
  }
  tovel::testing::TempFolder folder;
  const std::string content = tovel::testing::CopyContentWithoutBlockBody(folder);
  ASSERT_FALSE(content.empty());
  const std::string script = folder.Path("session.script");
  const std::string program = fmt::format(
      "LSAN_OPTIONS=suppressions={0}/tests/support/window-lsan.supp TOVEL_DATA_DIR={1} "
      "TOVEL_CONTENT_DIR={2} {3} --scene Level0101 --record {4}",
      TOVEL_SOURCE_DIR, folder.Path("data"), content, TOVEL_BINARY, script);
  // A message box, where one opens, is dismissed as a player would, with Return.
  const std::string between =
      "for id in $(xdotool search --name \"^Tovel$\" 2>/dev/null); do xdotool key --window $id "
      "Return; done; sleep 0.5; "
      "echo \"title: $(xdotool search --name \"^Tovel - \" getwindowname 2>/dev/null)\"";
  const std::string out = RunWindowed(program, script, 20, between);
  EXPECT_THAT(out, HasSubstr("window exit: 0")) << out;
  EXPECT_THAT(out, HasSubstr(std::string("title: Tovel - ") + tovel::testing::kNoBodyContentError))
      << out;
  EXPECT_THAT(ReadAll(folder.Path("data/tovel.log")),
              HasSubstr(tovel::testing::kNoBodyContentError));
}

}  // namespace
