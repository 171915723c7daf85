// Input echoed into messages: one clean line whatever the input holds, and short.

#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "platform/core/MessageText.h"

namespace tovel {
namespace {

using ::testing::EndsWith;
using ::testing::StartsWith;

// Runs arbitrary text and JSON through ShowText, QuoteText and ShowValue and compares the result
// with the exact message text expected. One test takes a table of awkward inputs through both text
// functions, one moves the cut across long values, and one renders JSON trees too deep or too wide
// to show whole. The tests share no state, and kShownLength is the limit unless a call passes its
// own.
struct EscapeCase {
  const char* what;
  // A view with its own length, so the NUL row keeps all five bytes; as a plain C string it would
  // end after "ab".
  std::string_view input;
  const char* shown;   // ShowText
  const char* quoted;  // QuoteText
};

TEST(MessageText, ControlCharactersAndBrokenUtf8AreEscaped) {
  using namespace std::string_view_literals;
  // Some literals are split in two because a hex escape takes in every hex digit that follows, so
  // "\xFFb" would be read as one escape.
  const std::vector<EscapeCase> cases = {
      {"plain text stays", "Block_1", "Block_1", "\"Block_1\""},
      {"line ends and tabs", "a\nb\r\nc\td", "a\\nb\\r\\nc\\td", "\"a\\nb\\r\\nc\\td\""},
      {"a NUL does not cut the value", "ab\0cd"sv, "ab\\x00cd", "\"ab\\x00cd\""},
      {"escape and delete", "\x1b[31mred\x7f", "\\x1B[31mred\\x7F", "\"\\x1B[31mred\\x7F\""},
      {"quotes and backslashes only matter in quotes", "say \"hi\" \\o/", "say \"hi\" \\o/",
       "\"say \\\"hi\\\" \\\\o/\""},
      {"UTF-8 stays", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB2",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB2",
       "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB2\""},
      {"a stray byte",
       "a\xFF"
       "b",
       "a\\xFFb", "\"a\\xFFb\""},
      {"a sequence cut short at the end", "a\xE2\x82", "a\\xE2\\x82", "\"a\\xE2\\x82\""},
      {"an overlong form", "\xC0\xAF", "\\xC0\\xAF", "\"\\xC0\\xAF\""},
      {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80", "\"\\xED\\xA0\\x80\""},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", "\"\\xF4\\x90\\x80\\x80\""},
      {"the C1 next-line control",
       "a\xC2\x85"
       "b",
       "a\\u0085b", "\"a\\u0085b\""},
      {"the Unicode line separator",
       "a\xE2\x80\xA8"
       "b",
       "a\\u2028b", "\"a\\u2028b\""},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShowText(c.input), c.shown);
    EXPECT_EQ(QuoteText(c.input), c.quoted);
  }
}

TEST(MessageText, LongValuesAreCutWithoutSplittingACharacterOrAnEscape) {
  const std::string exact(kShownLength, 'x');
  EXPECT_EQ(ShowText(exact), exact) << "a value of the longest shown length is not cut";

  const std::string longer = std::string(500, 'x');
  const std::string shown = ShowText(longer);
  // The dots count towards the limit, so three characters give way to them.
  EXPECT_EQ(shown, std::string(kShownLength - 3, 'x') + "...");
  // The opening quote takes one more place and the closing quote is dropped: 1 + (kShownLength -
  // 4) + 3 is again the limit.
  EXPECT_EQ(QuoteText(longer), "\"" + std::string(kShownLength - 4, 'x') + "...");
  EXPECT_EQ(ShowText(longer, 10), "xxxxxxx...");

  // Escapes and characters sit across the cut: each goes whole or not at all.
  struct Tail {
    std::string one;         // a character
    std::size_t shownBytes;  // how many bytes it shows as
  };
  for (const Tail& tail : {Tail{"\n", 2}, Tail{"\x01", 4}, Tail{"\xE2\x82\xAC", 3}}) {
    // The shortest input shows as 40 + 16 * 2 = 72 bytes, and the ASSERT below needs each one to
    // be cut, so the loop relies on kShownLength being under 72.
    for (std::size_t lead = 40; lead < kShownLength; ++lead) {
      SCOPED_TRACE(::testing::Message() << "lead " << lead << ", " << tail.shownBytes);
      std::string full(lead, 'a');
      for (int i = 0; i < 16; ++i) full += tail.one;
      const std::string cut = ShowText(full);
      ASSERT_THAT(cut, EndsWith("..."));
      EXPECT_LE(cut.size(), kShownLength);
      const std::string kept = cut.substr(0, cut.size() - 3);
      EXPECT_EQ(kept, ShowText(full, 1000).substr(0, kept.size()));
      if (kept.size() > lead) {
        // With a lead of 40 and a four-byte escape, 44 or 48 kept bytes pass, while 46 would mean
        // half an escape.
        EXPECT_EQ((kept.size() - lead) % tail.shownBytes, 0u) << kept;
      }
    }
  }
}

TEST(MessageText, ValuesRenderAsCompactJsonAndOnlyAsFarAsTheyAreShown) {
  const nlohmann::json small = {{"a", 1}, {"b", {true, nullptr, 2.5, "x\ny"}}};
  // The newline appears as JSON's own escape and is not escaped a second time.
  EXPECT_EQ(ShowValue(small), "{\"a\":1,\"b\":[true,null,2.5,\"x\\ny\"]}");
  EXPECT_EQ(ShowValue(nlohmann::json::array()), "[]");
  EXPECT_EQ(ShowValue(nlohmann::json::object()), "{}");
  EXPECT_EQ(ShowValue(nlohmann::json("a\"b")), "\"a\\\"b\"");

  // A value far deeper than any parse allows: printing it whole would recurse once per level.
  nlohmann::json deep = nlohmann::json::array();
  for (int i = 0; i < 100000; ++i) deep = nlohmann::json::array({std::move(deep)});
  const std::string shown = ShowValue(deep);
  EXPECT_EQ(shown, std::string(kShownLength - 3, '[') + "...");

  nlohmann::json wide = nlohmann::json::array();
  for (int i = 0; i < 100000; ++i) wide.push_back(i);
  EXPECT_THAT(ShowValue(wide), StartsWith("[0,1,2,3,"));
  // Plain digits and commas can be cut anywhere, so the limit is filled exactly.
  EXPECT_EQ(ShowValue(wide).size(), kShownLength);
}

}  // namespace
}  // namespace tovel
