// The headless program end to end: exit status, messages, the data folder.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gmock/gmock.h>

#include "support/BrokenContent.h"
#include "support/Program.h"
#include "support/TempFolder.h"

namespace {

using ::testing::HasSubstr;

using tovel::testing::RunTovel;
using Result = tovel::testing::ProgramResult;

// An empty name gives the scripts folder itself, with its trailing slash; the case that passes a
// folder as the script relies on this.
std::string Script(const char* name) {
  return std::string(TOVEL_SOURCE_DIR) + "/tests/app/scripts/" + name;
}

TEST(HeadlessRunner, ExitStatusAndMessageForEachOutcome) {
  struct Case {
    const char* what;
    std::string args;
    int status;
    std::string message;  // part of the output; empty for none expected
  };
  // Some rows depend on exact numbers or names. The nested value opens 30000 brackets, and the
  // 129th is the first beyond the 128 levels allowed, hence column 129. The scene name holds a
  // real line break, which the message must show as a backslash and an n. Level0101 is not among
  // the scenes named in the build list message, so the row that plays it shows that --content-dir
  // took effect.
  const Case cases[] = {
      {"a script whose checks pass",
       "run --headless --scene Sandbox --script " + Script("pass.script"), 0, ""},
      {"a failed check names the line and the check",
       "run --headless --scene Sandbox --script " + Script("fail.script"), 1,
       Script("fail.script") +
           ":3: check failed: expect position Board/Marker 1 0 2: it is at (1, 1, 2)"},
      {"a script not finished when the frames run out",
       "run --headless --scene Sandbox --frames 5 --script " + Script("long.script"), 1,
       "the script was not finished after 5 frames"},
      {"a script with a mistake is refused before anything runs",
       "run --headless --scene Sandbox --script " + Script("typo.script"), 1, "typo.script:2:"},
      {"a folder as the script", "run --headless --scene Sandbox --script " + Script(""), 1,
       Script("") + ": cannot open the script: is a directory"},
      {"an empty device as the script", "run --headless --scene Sandbox --script /dev/null", 1,
       "/dev/null: cannot open the script: not a regular file"},
      {"a --set value nested too deep",
       "run --headless --scene Sandbox --frames 1 --set 'games.signedIn=" +
           std::string(30000, '[') + std::string(30000, ']') + "'",
       1,
       "--set \"games.signedIn\": line 1, column 129: arrays and objects nest deeper than 128 "
       "levels"},
      {"a --set of a setting nothing reads, which the message lists",
       "run --scene Sandbox --frames 1 --set games.signedin=false", 1,
       "tovel: --set \"games.signedin\": no such setting (the settings: "
       "advertising.trackingEnabled, advertising.error, "},
      {"a --set of a known setting", "run --scene Sandbox --frames 1 --set games.signedIn=false", 0,
       ""},
      {"a --set of the ads' outcome",
       "run --scene Sandbox --frames 1 --set ads.outcome=closedEarly", 0, ""},
      {"a bad scene names the file, the object and the key", "run --headless --scene Broken", 1,
       "content/scenes/Broken.json: Board/Cell: unknown key \"positon\""},
      {"a level without its root stops the run with one content error",
       "run --headless --scene NoRoot --frames 30", 1,
       "tovel: content error: content/scenes/NoRoot.json: Level: GameController: no active object "
       "named \"TovelRoot\""},
      {"a scene not in the build list, which the message lists", "run --scene Elsewhere", 1,
       "\"Elsewhere\" is not in the build list (content/build.json): Boot, Sandbox, Broken, "
       "NoRoot"},
      {"a scene name with a line break", "run --scene 'Else\nwhere'", 1,
       "tovel: \"Else\\nwhere\" is not in the build list"},
      {"the first scene without --scene", "run --headless --frames 3", 0, ""},
      {"run is headless without saying so", "run --scene Sandbox --frames 3", 0, ""},
      // Command-line mistakes: one line, exit 1, before anything starts.
      {"a bad size", "run --size 10by20", 1, "--size expects WxH in pixels, each 1 to 16384"},
      {"a size past any screen", "run --size 99999999999x1", 1,
       "--size expects WxH in pixels, each 1 to 16384, got \"99999999999x1\""},
      {"a size of nothing", "run --size 0x100", 1, "--size expects WxH"},
      {"frames below 0", "run --frames -1", 1, "--frames: Value -1 not in range 0 to 2147483647"},
      {"--headless without run", "--headless --scene Sandbox", 1,
       "tovel: --headless is not an option of the window program; `tovel run` plays without a "
       "window"},
      {"another content folder",
       "run --content-dir " + std::string(TOVEL_SOURCE_DIR) +
           "/content --scene Level0101 --frames 2",
       0, ""},
      {"a content folder without a build list", "run --content-dir /nonexistent --frames 2", 1,
       "build.json"},
  };
  // The checks are EXPECTs, so one failing row does not hide the rows after it; the trace names
  // the row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result r = RunTovel(c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    // Without a message only the exit status is checked.
    if (!c.message.empty()) {
      EXPECT_THAT(r.out, HasSubstr(c.message));
    }
  }
}

// A data folder the program cannot write in is one clear error, for the window program and the
// runner alike, before anything starts. (Run as an unprivileged user: root writes anywhere.)
TEST(HeadlessRunner, ADataFolderThatCannotBeWrittenIsOneErrorAndExit1) {
  tovel::testing::TempFolder folder;
  const std::string readOnly = folder.Path("read-only");
  std::filesystem::create_directories(readOnly);
  std::string as;
  // Permission bits do not stop root, so a test running as root leaves the folder as it is and
  // starts the program under another user ID. Any other user takes the write permission away from
  // itself instead, and the prefix stays empty.
  if (::geteuid() == 0) {
    as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  } else {
    // Leaves mode 0500: the folder can still be entered and listed, and only writing in it fails.
    std::filesystem::permissions(
        readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }
  // The arguments with "run" start the runner, those without it the window program.
  for (const std::string& args : {"run --scene Sandbox --frames 2 --data-dir " + readOnly,
                                  "--scene Sandbox --data-dir " + readOnly}) {
    SCOPED_TRACE(args);
    const Result r = tovel::testing::RunTovelWithContentAt(
        std::string(TOVEL_SOURCE_DIR) + "/tests/app/content", args, as);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_THAT(r.out, HasSubstr("tovel: the data folder " + readOnly +
                                 " cannot be written: Permission denied"));
    // One line break in the whole output means that nothing else was printed before or after the
    // error.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  }
}

// The window program with nowhere to show a window stops with one line rather than running
// unseen on SDL's offscreen driver; a driver asked for by name is allowed (the tests use one).
TEST(HeadlessRunner, TheWindowProgramWithoutADisplaySaysSoAndExits1) {
  const std::string content = std::string(TOVEL_SOURCE_DIR) + "/tests/app/content";
  // LeakSanitizer reads this variable when the program starts; a build without it ignores the
  // setting. The space at the end separates the assignment from the command that follows.
  const std::string quiet = "LSAN_OPTIONS=suppressions=" + std::string(TOVEL_SOURCE_DIR) +
                            "/tests/support/window-lsan.supp ";
  struct Case {
    const char* what;
    std::string launcher;
    const char* message;
  };
  // Both rows unset SDL_VIDEODRIVER, because a driver named in the caller's environment would be
  // accepted and the error would not appear. The second row names a display number on which no
  // server is expected, so the variable is set but connecting fails.
  const Case cases[] = {
      {"no window system named", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + quiet,
       "tovel: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set); `tovel "
       "run` plays without a window"},
      {"a display that is not there",
       "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:97 " + quiet,
       "fell back to its \"offscreen\" driver"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tovel::testing::TempFolder data;
    // If the program opened a window and kept running, timeout would end it after 60 seconds and
    // return 124, so the status check fails rather than the test hanging.
    const Result r = tovel::testing::RunTovelWithContentAt(
        content, "--scene Sandbox --data-dir " + data.Path(), "timeout 60 " + c.launcher);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_THAT(r.out, HasSubstr(c.message));
  }
}

TEST(HeadlessRunner, HelpListsTheOptions) {
  Result r = RunTovel("run --help");
  EXPECT_EQ(r.status, 0);
  // Looks only for the option names, so the help's wording and order may change freely.
  for (const char* option :
       {"--headless", "--scene", "--script", "--frames", "--size", "--data-dir"}) {
    EXPECT_THAT(r.out, HasSubstr(option));
  }
}

// Every block of the level reports the missing body; the run stops on the first with one line
// naming where to look.
TEST(HeadlessRunner, ABlockPrefabWithoutItsBodyEndsTheRunWithOneContentError) {
  tovel::testing::TempFolder folder;
  const std::string content = tovel::testing::CopyContentWithoutBlockBody(folder);
  // Without the altered copy the run below would prove nothing, so the test stops here.
  ASSERT_FALSE(content.empty());
  const Result r = tovel::testing::RunTovelWithContentAt(
      content, "run --headless --scene Level0101 --frames 10");
  EXPECT_EQ(r.status, 1) << r.out;
  std::size_t lines = 0;
  std::string last;
  std::istringstream out(r.out);
  for (std::string line; std::getline(out, line);) {
    // With a start position of 0, rfind can match only at the beginning of the line, so this is a
    // prefix test. Other log lines are skipped.
    if (line.rfind("tovel: ", 0) == 0) {
      ++lines;
      last = line;
    }
  }
  // The count catches an error repeated for several blocks, and the comparison after it covers the
  // whole line, not just a part of it.
  EXPECT_EQ(lines, 1u) << r.out;
  EXPECT_EQ(last, std::string("tovel: ") + tovel::testing::kNoBodyContentError);
}

TEST(HeadlessRunner, TheDataFolderGetsTheLogAndTheStore) {
  namespace fs = std::filesystem;
  // The process ID keeps test processes running at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("tovel-runner-" + std::to_string(::getpid()));
  // Process IDs are reused, so a folder left by an interrupted run could still be here, and its
  // old log could satisfy the check below.
  fs::remove_all(dir);
  // This scene fails to load on purpose: the log has to be on disk even when the run ends in an
  // error.
  Result r = RunTovel("run --headless --scene Broken --data-dir " + dir.string());
  EXPECT_EQ(r.status, 1);
  std::ifstream log(dir / "tovel.log");
  std::string text((std::istreambuf_iterator<char>(log)), {});
  EXPECT_THAT(text, HasSubstr("scene load failed: content/scenes/Broken.json"))
      << "the log file keeps the engine log";
  // Uses the same folder again, so this run starts with the failed run's files in place.
  r = RunTovel("run --headless --scene Sandbox --data-dir " + dir.string());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(fs::exists(dir / "prefs.sqlite"));
  // The folder is removed by hand here. The checks above are EXPECTs, which do not leave the test,
  // so this line is reached even when one fails.
  fs::remove_all(dir);
}

// A key in settings.json that nothing reads is a typo whose setting silently does nothing: the
// run says so once and goes on with the rest of the file.
TEST(HeadlessRunner, ASettingsFileKeyNothingReadsIsSaidOnce) {
  tovel::testing::TempFolder data;
  {
    // The inner block closes the stream, so the text is written out before the program reads the
    // file.
    std::ofstream file(data.Path("settings.json"));
    // The first key differs from the known games.signedIn only in the case of one letter; the
    // second is a real setting.
    file << R"({"games.signedin": false, "audio.logStarts": true})";
  }
  const Result r =
      RunTovel("run --scene Level0101 --frames 3 --data-dir " + data.Path(), "content");
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string said = "settings: " + data.Path("settings.json") +
                           ": \"games.signedin\" is not a setting the program reads (those: ";
  EXPECT_THAT(r.out, HasSubstr(said)) << r.out;
  // The first and last positions are equal only when the text occurs once. They would also be
  // equal if it were missing, which the check before this one rules out.
  EXPECT_EQ(r.out.find(said), r.out.rfind(said)) << r.out;
  // The rest of the file still counts: the music's start is logged.
  EXPECT_THAT(r.out, HasSubstr("audio: play sounds/music.wav on Music")) << r.out;
}

}  // namespace
