// The game's constants and the chapter achievements read from the games-service configuration.

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>

#include "level/GameValue.h"
#include "platform/assets/Assets.h"

namespace tovel {
namespace {

// The tests load config/games-service.json through Assets into the static list
// GameValue::achievementChapter, once from the shipped content folder and then from a temporary
// folder holding broken files. The list outlives each load, which is what lets the second test
// compare it before and after a failure.
TEST(GameValue, TheShippedConfigurationGivesEveryChapterItsOwnAchievement) {
  Assets assets(std::string(TOVEL_SOURCE_DIR) + "/content");
  std::string error;
  ASSERT_TRUE(GameValue::LoadIdentifiers(assets, error)) << error;
  // Entry 0 is a placeholder, so a chapter number from 1 to 10 indexes the list directly.
  ASSERT_EQ(GameValue::achievementChapter.size(), 11u);
  EXPECT_EQ(GameValue::achievementChapter[0], "zero chapter no achievement");
  for (std::size_t chapter = 1; chapter <= 10; ++chapter) {
    EXPECT_EQ(GameValue::achievementChapter[chapter].size(), 18u) << chapter;
    // Comparing only with earlier chapters covers each pair once.
    for (std::size_t other = 1; other < chapter; ++other) {
      EXPECT_NE(GameValue::achievementChapter[chapter], GameValue::achievementChapter[other]);
    }
  }
}

TEST(GameValue, ABadConfigurationNamesTheFileAndTheEntryAndChangesNothing) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's folder.
  fs::path root = fs::temp_directory_path() / ("tovel-gv-" + std::to_string(::getpid()));
  fs::create_directories(root / "config");
  Assets good(std::string(TOVEL_SOURCE_DIR) + "/content");
  std::string error;
  // A good load comes first so that the list holds real entries which a failed load could spoil.
  ASSERT_TRUE(GameValue::LoadIdentifiers(good, error));
  const std::vector<std::string> before = GameValue::achievementChapter;
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"{\"identifiers\": {\"achievement_the_amulet_bearer\": \"short\"}}",
       "config/games-service.json: identifiers.achievement_the_amulet_bearer: expects an "
       "identifier of 18 characters"},
      {"[1, 2]", "config/games-service.json: expects {\"identifiers\""},
      {"{\"identifiers\": ", "config/games-service.json: line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The temporary stream closes at the end of the statement, so the text is written out before
    // Assets reads it, and opening it again replaces the previous row's text.
    std::ofstream(root / "config/games-service.json") << c.text;
    Assets assets(root.string());
    EXPECT_FALSE(GameValue::LoadIdentifiers(assets, error));
    EXPECT_THAT(error, ::testing::HasSubstr(c.message));
    EXPECT_EQ(GameValue::achievementChapter, before);
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace tovel
