// Every level's written solution, played by the real program through the real input path: a
// finger drag per one-cell move and a double tap per turn, from a fresh save (so the tutorial
// is read first). The level must still be in play before its last move and end after it, with
// the HUD's counter at exactly the solution's length. A disagreement is a fault of the solver's
// model or of the game, never of this test.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "LevelScript.h"
#include "levels/LevelFile.h"
#include "platform/assets/Assets.h"
#include "support/Program.h"
#include "support/TempFolder.h"

namespace tovel::testing {
namespace {

const std::string kContent = std::string(TOVEL_SOURCE_DIR) + "/content";

std::vector<std::string> LevelFiles() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(kContent + "/levels")) {
    if (entry.path().extension() == ".level") files.push_back(entry.path().stem().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// One case per level, so the runs spread over the test runner's jobs.
class LevelReplayTest : public ::testing::TestWithParam<std::string> {};

TEST_P(LevelReplayTest, ItsSolutionEndsItThroughTheRealInput) {
  Assets assets(kContent, "");
  LevelFile level;
  std::string error;
  ASSERT_TRUE(LoadLevelFile(assets, "levels/" + GetParam() + ".level", level, error)) << error;
  ASSERT_FALSE(level.solution.empty()) << "the level has no written solution";
  TempFolder folder;
  folder.Write("replay.script", PlayLevelScript(level));
  const ProgramResult r =
      RunTovel(fmt::format("run --size 1080x1920 --scene {} --data-dir {} --script {}",
                           level.Identifier(), folder.Path("data"), folder.Path("replay.script")),
               "content");
  EXPECT_EQ(r.status, 0) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Content, LevelReplayTest, ::testing::ValuesIn(LevelFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

}  // namespace
}  // namespace tovel::testing
