// The headless program makes the desktop's games service in its data folder: a damaged profile
// left by an earlier run is moved aside with one line in the log, and the run goes on.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gmock/gmock.h>

#include "support/Program.h"

#include "support/TempFolder.h"

namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

using tovel::testing::RunTovel;
using Result = tovel::testing::ProgramResult;

TEST(HeadlessGamesService, ARunKeepsTheProfileInTheDataFolderAndReplacesADamagedOne) {
  tovel::testing::TempFolder folder;
  const std::string junk(2048, 'j');
  const std::string path = folder.Write("data/games.sqlite", junk);
  Result r =
      RunTovel("run --headless --scene Sandbox --frames 1 --data-dir " + folder.Path("data"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("games service: " + path + " could not be used ("));

  int asides = 0;
  for (const auto& entry : fs::directory_iterator(folder.Path("data"))) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("games.sqlite.damaged-", 0) != 0) continue;
    ++asides;
    std::ifstream in(entry.path(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), junk) << name;
  }
  EXPECT_EQ(asides, 1);
  ASSERT_TRUE(fs::exists(path));

  // The fresh profile is sound: the next run finds nothing to move.
  r = RunTovel("run --headless --scene Sandbox --frames 1 --data-dir " + folder.Path("data"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("games service:")));
}

}  // namespace
