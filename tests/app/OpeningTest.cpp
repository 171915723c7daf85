// The game's opening as a player meets it, from a plain start (no --scene, a fresh data folder):
// the logo, the loading screen, the title menu, Play, the cinematic and the first level, driven
// by the scripts in tests/app/scripts through the real input path, at a 9:16 and a 9:21 screen;
// then the chapter carousel, the level grid and a chapter's unlock by the local ad service's video.

#include <cmath>
#include <cstdlib>
#include <string>

#include <gmock/gmock.h>

#include "platform/core/Log.h"
#include "platform/store/SqlitePreferenceStore.h"
#include "support/Picture.h"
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

int Distance(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// The title menu's screenshot at both shapes: the cover has lifted (the corner shows the menu's
// background), and Play and the crystal balance sit where the canvas scaler puts them. The menu
// is laid out on 1080 x 1920 matched half by width and half by height, so a canvas unit is
// sqrt(W / 1080 * H / 1920) pixels.
TEST_P(Opening, TheTitleMenuIsUncoveredAndLaidOutOnTheScreen) {
  TempFolder folder;
  const std::string shot = folder.Path("title.png");
  const ProgramResult r = RunTovel("run --size " + std::string(GetParam()) + " --script " +
                                       Script("shot-title.script") + " --screenshot " + shot,
                                   "content");
  ASSERT_EQ(r.status, 0) << r.out;
  Picture picture;
  ASSERT_TRUE(ReadPng(shot, picture)) << shot;
  const int w = picture.width;
  const int h = picture.height;
  const float unit = std::sqrt(w / 1080.0f * (h / 1920.0f));
  const Rgb cream{0xf4, 0xef, 0xe6};
  const Rgb coral{0xe0, 0x7a, 0x5f};
  EXPECT_LT(Distance(picture.Mean(20, 20), cream), 12) << "the white cover is still up";
  // Play: 600 x 210 units, 40 below the middle; its face above the icon, clear of the corners.
  const int playX = static_cast<int>(w / 2.0f - 200 * unit);
  const int playY = static_cast<int>(h / 2.0f + 40 * unit - 80 * unit);  // from the top
  EXPECT_LT(Distance(picture.Mean(playX, playY), coral), 24);
  // The crystal: 78 units wide, 62 in from the coin bar's left edge, the bar 320 wide, 40 in from
  // the right edge and 60 down from the top, 110 tall.
  const int crystalX = static_cast<int>(w - (40 + 320 - 62) * unit);
  const int crystalY = static_cast<int>((60 + 55) * unit);
  const Rgb crystal = picture.Mean(crystalX, crystalY);
  EXPECT_GT(crystal.g, crystal.r + 40) << "teal expected";
}

// From a plain start whose cinematic was seen: the chapter carousel swiped to the locked chapter
// 2 and back, chapter 1's grid, its first level played to its end, and back in the grid with
// level 1 cleared and level 2 open, at both screen shapes.
TEST_P(Opening, TheCarouselAndTheGridLeadToTheFirstLevelAndBack) {
  TempFolder data;
  const ProgramResult first = RunOpening("opening-skip.script", GetParam(), data.Path());
  ASSERT_EQ(first.status, 0) << first.out;
  const ProgramResult r = RunOpening("chapters-first-level.script", GetParam(), data.Path());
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

// A save whose first chapter is finished (chapter 2 reached, not unlocked), made from a plain
// start through the cinematic.
void FinishFirstChapter(const std::string& dataDir) {
  const ProgramResult first = RunOpening("opening-skip.script", "1080x1920", dataDir);
  ASSERT_EQ(first.status, 0) << first.out;
  Log log;
  std::unique_ptr<SqlitePreferenceStore> store = SqlitePreferenceStore::OpenInFolder(dataDir, log);
  ASSERT_TRUE(store);
  for (int level = 1; level <= 9; ++level) store->SetInt("Level010" + std::to_string(level), 1);
  store->SetInt("Chapter02", 0);
  store->Save();
}

// The unlock offer of a reached chapter through the local ad service's video: watched to the
// end it opens the chapter and its first level, whose press starts that level; closed early it
// shows the note and writes nothing.
TEST(ChapterUnlock, AWatchedVideoOpensTheChapterAndAClosedOneShowsTheNote) {
  struct Case {
    const char* script;
    const char* outcome;
  };
  for (const Case& c : {Case{"chapters-unlock.script", "rewarded"},
                        Case{"chapters-no-video.script", "closedEarly"}}) {
    SCOPED_TRACE(c.script);
    TempFolder data;
    FinishFirstChapter(data.Path());
    const ProgramResult r =
        RunTovel(std::string("run --size 1080x1920 --set ads.videoSeconds=0.1") +
                     " --set ads.outcome=" + c.outcome + " --script " + Script(c.script) +
                     " --data-dir " + data.Path(),
                 "content");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_THAT(r.out, Not(HasSubstr("content error")));
  }
}

}  // namespace
}  // namespace tovel::testing
