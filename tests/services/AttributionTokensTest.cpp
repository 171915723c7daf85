// The attribution tokens: the content file the game ships, and what a broken one reports.

#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/assets/Assets.h"
#include "services/AttributionTokens.h"
#include "services/EventID.h"
#include "support/TempFolder.h"

namespace {

using ::testing::HasSubstr;
using Vantor::Analytics::AttributionTokens;

// The shipped content file is loaded for real, so an edit to it that drops, malforms or repeats a
// token fails here. Uniqueness comes from the `seen` set: inserting a token that is already
// present returns false, and the message then names the second event that uses it.
TEST(AttributionTokensTest, TheShippedFileGivesEachTrackedEventATokenOfItsOwn) {
  tovel::Assets assets(TOVEL_SOURCE_DIR "/content");
  AttributionTokens tokens;
  std::string error;
  // A failed load stops the test here, because without loaded tokens the lookups below would only
  // compare fallback answers.
  ASSERT_TRUE(tokens.Load(assets, AttributionTokens::kPath, error)) << error;
  EXPECT_TRUE(tokens.IsLoaded());
  std::set<std::string> seen;
  for (const char* name : AttributionTokens::kTrackedEvents) {
    std::string token(tokens.TokenFor(name));
    EXPECT_TRUE(AttributionTokens::IsToken(token)) << name << ": " << token;
    EXPECT_TRUE(seen.insert(token).second) << name << " shares its token " << token;
  }
  // A real event that has no token and a name that is no event at all get the same answer.
  // "default" has seven characters, so it can't be mistaken for a token, which has six.
  EXPECT_EQ(tokens.TokenFor(EventName(EventID::purchased_crystal)), "default");
  EXPECT_EQ(tokens.TokenFor("no_such_event"), "default");
}

// Ties the tracked list to the enum by walking its numeric values. The range 0 to 8 is written out
// here, so an event added with the value 9 is not covered until the bound is raised.
TEST(AttributionTokensTest, EveryEventButPurchasedCrystalIsTracked) {
  for (int value = 0; value <= 8; ++value) {
    std::string name = EventName(static_cast<EventID>(value));
    bool tracked = false;
    for (const char* t : AttributionTokens::kTrackedEvents) tracked = tracked || name == t;
    // Comparing the two booleans catches both mistakes: another event missing from the list, and
    // purchased_crystal being put into it.
    EXPECT_EQ(tracked, name != "purchased_crystal") << name;
  }
}

// A file with the eight tokens, one of them replaced by `replacement` (a JSON value).
std::string TokenFile(const std::string& event, const std::string& replacement) {
  // The tokens carry their own quotes because they are pasted into the JSON text as they stand.
  // They differ only in the last digit, so a case can cause a clash by reusing one, such as
  // "aaaaa3" from clicked_hint.
  const std::vector<std::pair<std::string, std::string>> good = {
      {"clicked_blockrotation", "\"aaaaa1\""}, {"clicked_boardrotation", "\"aaaaa2\""},
      {"clicked_hint", "\"aaaaa3\""},          {"clicked_nextgame", "\"aaaaa4\""},
      {"gained_crystal", "\"aaaaa5\""},        {"level_completed", "\"aaaaa6\""},
      {"replayed_game", "\"aaaaa7\""},         {"viewed_ad", "\"aaaaa8\""}};
  // The extra "note" member has to be tolerated by Load, since the unaltered form of this text
  // must load successfully below.
  std::string text = "{ \"note\": \"ignored\", \"eventTokens\": {";
  bool first = true;
  for (const auto& [name, token] : good) {
    // An empty `replacement` drops the entry, while a token that is an empty string has to be
    // passed as a pair of quotes.
    if (name == event && replacement.empty()) continue;  // left out
    // The comma depends on a flag, not on the position in the list, so the text stays valid JSON
    // even when the first entry is the one left out.
    text += std::string(first ? "" : ",") + "\"" + name +
            "\": " + (name == event ? replacement : token);
    first = false;
  }
  return text + "} }";
}

// One object is loaded with good tokens and then given each broken file in turn. A load that
// stored tokens before finishing its checks would therefore show up in the lookups after it.
TEST(AttributionTokensTest, ABrokenFileSaysWhereAndKeepsWhatWasLoaded) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  const std::string path = "config/attribution.json";
  // Several cases have the right length so that only one rule is broken: the line break counts as
  // one character of six, and 123456 would fit as a string but is a number. In the last case the
  // text is 17 characters long, so the parser runs out of input at column 18.
  const std::vector<Case> cases = {
      {"left out", TokenFile("clicked_hint", ""),
       path + ": eventTokens.clicked_hint: no token; every tracked event needs one"},
      {"empty", TokenFile("clicked_hint", "\"\""),
       path + ": eventTokens.clicked_hint: no token; every tracked event needs one"},
      {"upper case", TokenFile("viewed_ad", "\"AAAAA8\""),
       path + ": eventTokens.viewed_ad: \"AAAAA8\" is not six lowercase letters or digits"},
      {"five characters", TokenFile("viewed_ad", "\"aaaa8\""),
       path + ": eventTokens.viewed_ad: \"aaaa8\" is not six lowercase letters or digits"},
      {"seven characters", TokenFile("viewed_ad", "\"aaaaa88\""),
       path + ": eventTokens.viewed_ad: \"aaaaa88\" is not six lowercase letters or digits"},
      {"punctuation", TokenFile("viewed_ad", "\"aaa-a8\""),
       path + ": eventTokens.viewed_ad: \"aaa-a8\" is not six lowercase letters or digits"},
      {"a line break", TokenFile("viewed_ad", "\"aa\\naa8\""),
       path + ": eventTokens.viewed_ad: \"aa\\naa8\" is not six lowercase letters or digits"},
      {"shared", TokenFile("replayed_game", "\"aaaaa3\""),
       path + ": eventTokens.replayed_game: \"aaaaa3\" is the token of clicked_hint already"},
      {"not a string", TokenFile("gained_crystal", "123456"),
       path + ": eventTokens.gained_crystal: expects a string, got 123456"},
      {"no table", "{ \"tokens\": {} }",
       path + ": eventTokens.clicked_blockrotation: no token; every tracked event needs one"},
      {"not JSON", "{ \"eventTokens\": ", path + ": line 1, column 18: "},
  };
  tovel::testing::TempFolder folder;
  // No event has an empty name, so nothing is replaced and the file holds all its tokens.
  folder.Write("content/" + path, TokenFile("", ""));
  tovel::Assets good(folder.Path("content"));
  AttributionTokens tokens;
  std::string error;
  ASSERT_TRUE(tokens.Load(good, path, error)) << error;

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write("broken/" + path, c.text);
    tovel::Assets broken(folder.Path("broken"));  // a fresh loader: assets are shared per path
    // Cleared so that a message left by the previous case can't satisfy the check below.
    error.clear();
    EXPECT_FALSE(tokens.Load(broken, path, error));
    // Only the start is compared because the JSON case lists just the position, not the parser's
    // own wording after it.
    EXPECT_THAT(error, ::testing::StartsWith(c.error));
    // These two events are the ones most cases tamper with, so a partly applied file would change
    // one of these answers.
    EXPECT_EQ(tokens.TokenFor("clicked_hint"), "aaaaa3");
    EXPECT_EQ(tokens.TokenFor("viewed_ad"), "aaaaa8");
  }

  // Nothing was written to this folder, so the file itself is absent. The objects below are new
  // ones, which also shows what a lookup answers before any load.
  tovel::Assets empty(folder.Path("nothing"));
  error.clear();
  EXPECT_FALSE(AttributionTokens().Load(empty, path, error));
  EXPECT_THAT(error, HasSubstr(path));
  EXPECT_EQ(AttributionTokens().TokenFor("clicked_hint"), "default");
}

}  // namespace
