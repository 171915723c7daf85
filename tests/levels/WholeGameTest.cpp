// The game as a new player goes through it, from a fresh save: the title, the opening cinematic
// (left early), then every level of the build list in order, each through its tutorial and its
// written solution by the real input path. After a chapter's ninth level the end panel's next
// control leads to the main menu; the next chapter is reached but locked, and the stand-in
// rewarded video unlocks it; its grid starts its first level. The last chapter of the list is
// played to its first level only. One run of the real program, so progress, the carousel's
// return and the unlocks are the game's own, not a made-up save.

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "LevelScript.h"
#include "levels/LevelFile.h"
#include "platform/assets/Assets.h"
#include "platform/scene/BuildList.h"
#include "support/Program.h"
#include "support/TempFolder.h"

namespace tovel::testing {
namespace {

const std::string kContent = std::string(TOVEL_SOURCE_DIR) + "/content";

std::string ChapterKey(int chapter) { return fmt::format("{:02d}", chapter); }

// From the level grid of `chapter` (where the menu reopens after its ninth level) to the first
// level of the next, unlocked by the video.
std::string UnlockNextChapter(int chapter) {
  const std::string from = ChapterKey(chapter);
  const std::string to = ChapterKey(chapter + 1);
  std::string s;
  s += "wait-until active MainMenu/LevelSelect true within 6s\nwait 1s\n";
  s += fmt::format("expect pref Level{}09 1\nexpect pref Chapter{} 0\n", from, to);
  s += "press MainMenu/LevelSelect/Back\nwait 1s\n";
  s +=
      fmt::format("drag-ui MainMenu/ChapterSelect/Carousel/Strip/{} -420 0 in 12\nwait 2s\n", from);
  s += "expect text MainMenu/ChapterSelect/StageStatus Unlockable\n";
  s += fmt::format("press MainMenu/ChapterSelect/Carousel/Strip/{}\nwait 0.5s\n", to);
  s += "expect state MainMenu Popup.ChapterUnlockShow\n";
  s += "press MainMenu/Popup/ChapterUnlock/Watch\n";
  s += fmt::format("wait-until pref Unlock{} 0 within 60s\nwait 1s\n", to);
  s += fmt::format("press MainMenu/ChapterSelect/Carousel/Strip/{}\nwait 1s\n", to);
  s += "press MainMenu/LevelSelect/Grid/1\n";
  return s;
}

std::string WholeGameScript(const std::vector<LevelFile>& levels) {
  std::string s;
  s += "wait-until active MainMenu/StartFader/Blocker false within 3s\n";
  s += "press MainMenu/Title/Play\n";
  s += "wait-until active Cinematic true within 4s\nwait 1\n";
  s += "wait-until log \"Base Layer.End\" within 1s\nkey press Escape\n";
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const LevelFile& level = levels[i];
    s += fmt::format("wait-until text HUD/TopBar/Level \"{} Level {}\" within 8s\n", level.chapter,
                     level.level);
    s += "wait-until active GameController true within 4s\n";
    s += "expect no-log-contains \"scene load failed\"\n";
    s += PlayLevelScript(level);
    s += fmt::format("expect pref {} 1\n", level.Identifier());
    if (i + 1 == levels.size()) break;
    s += "press HUD/EndPanel/Window/Next\n";
    if (levels[i + 1].chapter != level.chapter) s += UnlockNextChapter(level.chapter);
  }
  s += "expect no-log-contains \"content error\"\n";
  return s;
}

// The build list's levels in order, down to the first level of its last chapter.
std::vector<LevelFile> LevelsToPlay(std::string& error) {
  BuildList list;
  std::vector<LevelFile> levels;
  if (!BuildList::Read(kContent, list, error)) return levels;
  Assets assets(kContent, "");
  int lastChapter = 0;
  for (int i = 0; i < list.Count(); ++i) {
    const std::string name = list.NameAt(i);
    if (name.rfind("Level", 0) != 0) continue;
    LevelFile level;
    if (!LoadLevelFile(assets, "levels/" + name + ".level", level, error)) return {};
    lastChapter = level.chapter;
    levels.push_back(level);
  }
  std::vector<LevelFile> played;
  for (const LevelFile& level : levels) {
    if (level.chapter < lastChapter || level.level == 1) played.push_back(level);
  }
  return played;
}

TEST(WholeGame, FromAFreshSaveThroughEveryChapterByTheRewardedUnlocks) {
  std::string error;
  const std::vector<LevelFile> levels = LevelsToPlay(error);
  ASSERT_FALSE(levels.empty()) << error;
  TempFolder folder;
  folder.Write("whole.script", WholeGameScript(levels));
  // The stand-in video plays on the wall clock, which headless frames outrun: a video of no
  // length ends at the next delivery, whatever the machine's speed.
  const ProgramResult r = RunTovel(
      fmt::format("run --size 1080x1920 --set ads.videoSeconds=0 --set ads.outcome=rewarded "
                  "--data-dir {} --script {}",
                  folder.Path("data"), folder.Path("whole.script")),
      "content");
  EXPECT_EQ(r.status, 0) << r.out;
}

}  // namespace
}  // namespace tovel::testing
