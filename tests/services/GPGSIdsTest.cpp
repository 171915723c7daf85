// The games service's identifiers: both constant classes filled from the shipped configuration,
// and what a broken file reports.

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "platform/assets/Assets.h"
#include "platform/assets/JsonFile.h"
#include "services/GPGSIds.h"
#include "support/TempFolder.h"

namespace tovel {
namespace {

using ::testing::HasSubstr;

// Each name with the value it holds in either class, for comparing whole sets at once. Naming
// every member through both classes also checks that SocialIds offers each name.
std::map<std::string, std::pair<std::string, std::string>> Held() {
  using G = Tovel::GPGSIds;
  using S = SocialIds;
  // Built anew on each call from copies of the strings, so a result taken before a load can be
  // compared with one taken after it. A static map would keep the first values it saw and hide any
  // change.
  const std::map<std::string, std::pair<std::string, std::string>> held = {
      {"leaderboard_chapter_level_completed",
       {G::leaderboard_chapter_level_completed, S::leaderboard_chapter_level_completed}},
      {"achievement_the_adventure_begins",
       {G::achievement_the_adventure_begins, S::achievement_the_adventure_begins}},
      {"achievement_the_amulet_bearer",
       {G::achievement_the_amulet_bearer, S::achievement_the_amulet_bearer}},
      {"achievement_first_step", {G::achievement_first_step, S::achievement_first_step}},
      {"achievement_a_village", {G::achievement_a_village, S::achievement_a_village}},
      {"achievement_on_my_way", {G::achievement_on_my_way, S::achievement_on_my_way}},
      {"achievement_a_sanctuary", {G::achievement_a_sanctuary, S::achievement_a_sanctuary}},
      {"achievement_a_brief_delay", {G::achievement_a_brief_delay, S::achievement_a_brief_delay}},
      {"achievement_audience_with_the_kings",
       {G::achievement_audience_with_the_kings, S::achievement_audience_with_the_kings}},
      {"achievement_secret_tunnel", {G::achievement_secret_tunnel, S::achievement_secret_tunnel}},
      {"achievement_onwards", {G::achievement_onwards, S::achievement_onwards}},
      {"achievement_savior_of_tovel",
       {G::achievement_savior_of_tovel, S::achievement_savior_of_tovel}},
      {"achievement_its_okay", {G::achievement_its_okay, S::achievement_its_okay}},
      {"achievement_crystal_formation",
       {G::achievement_crystal_formation, S::achievement_crystal_formation}},
      {"achievement_good_job", {G::achievement_good_job, S::achievement_good_job}},
      {"achievement_the_amulet_of_support",
       {G::achievement_the_amulet_of_support, S::achievement_the_amulet_of_support}},
      {"achievement_praise_the_master",
       {G::achievement_praise_the_master, S::achievement_praise_the_master}},
      {"achievement_crystal_shard", {G::achievement_crystal_shard, S::achievement_crystal_shard}},
      {"achievement_seriously", {G::achievement_seriously, S::achievement_seriously}},
      {"achievement_you_need_to_try_harder",
       {G::achievement_you_need_to_try_harder, S::achievement_you_need_to_try_harder}},
      {"achievement_talented", {G::achievement_talented, S::achievement_talented}},
  };
  return held;
}

// Reads the file directly instead of through LoadGamesServiceIds, which gives the tests a
// reference that doesn't depend on the loader being tested. EXPECT is used because ASSERT can't be
// used in a function that returns a value.
nlohmann::json ShippedIdentifiers() {
  nlohmann::json doc;
  std::string error;
  EXPECT_TRUE(ReadJsonFile(TOVEL_SOURCE_DIR "/content/config/games-service.json", doc, error))
      << error;
  // If the member is missing, an empty object comes back, and the test that looks up the names
  // then reports the first one it can't find.
  return doc.value("identifiers", nlohmann::json::object());
}

// Three sources have to agree: the constants, the list of names and the file. The loop follows the
// names and looks each one up in the other two.
TEST(GPGSIdsTest, BothClassesHoldEveryShippedIdentifier) {
  Assets assets(TOVEL_SOURCE_DIR "/content");
  std::string error;
  ASSERT_TRUE(LoadGamesServiceIds(assets, error)) << error;
  const nlohmann::json shipped = ShippedIdentifiers();
  const auto held = Held();
  // One leaderboard and twenty achievements. Adding an identifier means changing this number
  // together with the table in Held.
  ASSERT_EQ(held.size(), 21u);
  // Putting the names into a set drops repeats, so 21 here means 21 different names. As each must
  // also be found in `held`, which has 21 entries, the two sets of names are equal.
  EXPECT_EQ(
      std::set<std::string>(GamesServiceIdNames().begin(), GamesServiceIdNames().end()).size(),
      21u);
  std::set<std::string> values;
  for (const std::string& name : GamesServiceIdNames()) {
    SCOPED_TRACE(name);
    // Asserted before the lookups below, because at() throws on a missing key and would end the
    // test without naming the identifier so plainly.
    ASSERT_TRUE(held.count(name));
    ASSERT_TRUE(shipped.contains(name));
    EXPECT_EQ(held.at(name).first, shipped.at(name).get<std::string>());
    // The same length the loader insists on in the broken-file cases below.
    EXPECT_EQ(held.at(name).first.size(), 18u);
    values.insert(held.at(name).first);
  }
  EXPECT_EQ(values.size(), 21u) << "two names share an identifier";
}

// A file of identifiers other than the shipped ones (so a half-done load would show), with one
// of them replaced by `value` (a JSON text) or left out.
std::string WithIdentifier(const std::string& name, const char* value) {
  nlohmann::json identifiers = ShippedIdentifiers();
  for (auto& item : identifiers.items()) {
    // Two characters are swapped for two others, so the length stays 18 and the altered
    // identifiers still pass the length check: "TvLbqjgqEjuyGGHKjp" would become
    // "XxLbqjgqEjuyGGHKjp". Only the identifier chosen by the case is then at fault.
    item.value() = "Xx" + item.value().get<std::string>().substr(2);
  }
  nlohmann::json doc = {{"identifiers", identifiers}, {"note", "other members are ignored"}};
  // A null pointer means leave the identifier out. Otherwise the text is parsed as JSON, so a
  // string has to bring its own quotes and a bare number stays a number.
  if (value) {
    doc["identifiers"][name] = nlohmann::json::parse(value);
  } else {
    doc["identifiers"].erase(name);
  }
  return doc.dump(2);
}

// The constants are shared by the whole test program, so the shipped file is loaded first to give
// them known values. Each broken file must then be refused without altering any of them.
TEST(GPGSIdsTest, ABrokenFileNamesTheFileAndTheIdentifierAndChangesNothing) {
  Assets shipped(TOVEL_SOURCE_DIR "/content");
  std::string error;
  ASSERT_TRUE(LoadGamesServiceIds(shipped, error)) << error;
  // The reference for every case; it is not taken again in the loop, so a change made by one case
  // would also fail the ones after it.
  const auto before = Held();

  struct Case {
    const char* what;
    std::string text;  // the file; none at all when empty
    std::string message;
  };
  // The first two values have 17 and 19 characters, one either side of the required 18. The number
  // has exactly 18 digits, so it is refused for its JSON type and not for its length. Some
  // messages are given only in part, which is enough for the substring check below.
  const std::vector<Case> cases = {
      {"an identifier one character short",
       WithIdentifier("achievement_talented", "\"TvAcooHPX5jNR8TCF\""),
       "config/games-service.json: identifiers.achievement_talented: expects an identifier of 18 "
       "characters, got \"TvAcooHPX5jNR8TCF\""},
      {"an identifier one character long",
       WithIdentifier("leaderboard_chapter_level_completed", "\"TvLbqjgqEjuyGGHKjpX\""),
       "config/games-service.json: identifiers.leaderboard_chapter_level_completed: expects an "
       "identifier of 18 characters"},
      {"a number in place of an identifier",
       WithIdentifier("achievement_its_okay", "123456789012345678"),
       "config/games-service.json: identifiers.achievement_its_okay: expects an identifier of 18 "
       "characters, got 123456789012345678"},
      {"a declared-only identifier left out", WithIdentifier("achievement_seriously", nullptr),
       "config/games-service.json: identifiers.achievement_seriously: missing"},
      {"no identifiers object", "{\"ids\": {}}",
       "config/games-service.json: expects {\"identifiers\": {name: identifier}}"},
      {"not an object", "[]",
       "config/games-service.json: expects {\"identifiers\": {name: identifier}}"},
      {"not JSON", "{\"identifiers\": ", "config/games-service.json: line 1"},
      {"no file", "", "config/games-service.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so the one that writes no file can't pick up the file of the
    // case before it.
    testing::TempFolder folder;
    if (!c.text.empty()) folder.Write("content/config/games-service.json", c.text);
    Assets assets(folder.Path("content"));
    error.clear();
    EXPECT_FALSE(LoadGamesServiceIds(assets, error));
    EXPECT_THAT(error, HasSubstr(c.message));
    // Compares the values of both classes for every name, so a load that stopped halfway would
    // show through the "Xx" identifiers it had already stored.
    EXPECT_EQ(Held(), before);
  }
}

}  // namespace
}  // namespace tovel
