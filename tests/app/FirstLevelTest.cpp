// A new player's first level, end to end from a plain start through the real input path only
// (tests/app/scripts/first-level-end.script: the tutorial, a hint bought, the solution, the end
// panel, a share and Next), then what the run left in its data folder: the save, both analytics
// files and the games-service profile.

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/store/SqlitePreferenceStore.h"
#include "support/Program.h"
#include "support/TempFolder.h"

namespace tovel::testing {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Pair;

// One JSON document per line of `path`.
std::vector<json> JsonLines(const std::string& path) {
  std::vector<json> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(json::parse(line));
  }
  return lines;
}

// The parameters of a recorded event without the advertising identifier the analytics layer
// adds to each.
std::vector<std::pair<std::string, std::string>> Own(const json& parameters) {
  std::vector<std::pair<std::string, std::string>> own;
  for (const json& p : parameters) {
    if (p[0] != "gadid") own.emplace_back(p[0].get<std::string>(), p[1].get<std::string>());
  }
  return own;
}

// Rows of a two-column query on the games-service profile: first column to second.
std::map<std::string, double> Rows(const std::string& path, const char* query) {
  std::map<std::string, double> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        rows[reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))] =
            sqlite3_column_double(statement, 1);
      }
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return rows;
}

std::string Identifier(const std::string& name) {
  std::ifstream in(std::string(TOVEL_SOURCE_DIR) + "/content/config/games-service.json");
  return json::parse(in)["identifiers"].value(name, "");
}

TEST(FirstLevel, FromAPlainStartToTheEndOfTheSampleLevelAndOnToTheNext) {
  TempFolder data;
  const ProgramResult r =
      RunTovel("run --size 1080x1920 --script " + std::string(TOVEL_SOURCE_DIR) +
                   "/tests/app/scripts/first-level-end.script --data-dir " + data.Path(),
               "content");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, Not(HasSubstr("content error")));

  // The save: 125 - 125 for the hint + 100 for the first clear; the level cleared, the next
  // opened, the tutorial read.
  Log log;
  std::unique_ptr<SqlitePreferenceStore> store =
      SqlitePreferenceStore::OpenInFolder(data.Path(), log);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetInt("TovelCoin", -1), 100);
  EXPECT_EQ(store->GetInt("Level0101", -1), 1);
  EXPECT_EQ(store->GetInt("Level0102", -1), 0);
  EXPECT_EQ(store->GetInt("TutorialLevel0101", -1), 0);

  // Both analytics files hear the hint, the level's end and the next-level control in order,
  // each with its parameters in the game's order.
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> events;
  for (const json& line : JsonLines(data.Path("analytics-events.jsonl"))) {
    const std::string name = line["event"];
    if (name == "clicked_boardrotation" || name == "clicked_blockrotation") continue;
    events.emplace_back(name, Own(line["parameters"]));
  }
  ASSERT_EQ(events.size(), 4u) << r.out;
  EXPECT_EQ(events[0].first, "clicked_hint");
  EXPECT_THAT(events[0].second, ElementsAre(Pair("hint_cost", "125")));
  EXPECT_EQ(events[1].first, "level_completed");
  ASSERT_EQ(events[1].second.size(), 3u);
  EXPECT_THAT(events[1].second[0], Pair("chap_no", "1"));
  EXPECT_THAT(events[1].second[1], Pair("level_no", "1"));
  EXPECT_EQ(events[1].second[2].first, "time_spent");
  EXPECT_EQ(events[2].first, "gained_crystal");
  EXPECT_THAT(events[2].second, ElementsAre(Pair("level_no", "1"), Pair("chap_no", "1"),
                                            Pair("gained_crystals", "100")));
  EXPECT_EQ(events[3].first, "clicked_nextgame");
  EXPECT_THAT(events[3].second, ElementsAre(Pair("level_no", "1"), Pair("chap_no", "1")));

  std::vector<std::string> tokens;
  for (const json& line : JsonLines(data.Path("attribution-events.jsonl"))) {
    const std::string token = line["token"];
    // Without the board and block rotations (r4n8vx, b7k2qm), which every tap reports.
    if (token != "r4n8vx" && token != "b7k2qm") tokens.push_back(token);
  }
  EXPECT_THAT(tokens, ElementsAre("h2c9td", "l8f4zs", "c5y1ke", "n6g3wp"));

  // The games service: the first level's achievement unlocked and the leaderboard at level 1.
  const std::string profile = data.Path("games.sqlite");
  EXPECT_THAT(Rows(profile, "SELECT achievement, progress FROM achievements"),
              ElementsAre(Pair(Identifier("achievement_the_adventure_begins"), 100.0)));
  EXPECT_THAT(Rows(profile, "SELECT leaderboard, score FROM scores"),
              ElementsAre(Pair(Identifier("leaderboard_chapter_level_completed"), 1.0)));

  // The share: the picture of the end panel and the text beside it, and the intent recorded.
  const std::vector<json> intents = JsonLines(data.Path("share-intents.jsonl"));
  ASSERT_EQ(intents.size(), 1u);
  EXPECT_THAT(intents[0].dump(), HasSubstr("image/png"));
  std::ifstream picture(data.Path("Tovel.png"), std::ios::binary);
  EXPECT_TRUE(picture.good());
}

}  // namespace
}  // namespace tovel::testing
