// Text and JSON files: parse errors point at the right line and column, read errors name the
// file, and document paths read the way an author would write them.

#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/assets/JsonFile.h"
#include "support/TempFolder.h"

namespace tovel {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

struct SyntaxCase {
  const char* name;
  std::string text;
  const char* position;  // "line L, column C: "
  const char* reason;
};

TEST(JsonFile, SyntaxErrorsNameTheLineAndColumnWhereParsingStopped) {
  const std::vector<SyntaxCase> cases = {
      {"trailing comma", "{\"a\": 1,\n}",
       "line 2, column 1: ", "unexpected '}'; expected string literal"},
      {"empty text", "", "line 1, column 1: ", "unexpected end of input"},
      {"cut short after blank lines", "[1,\n\n", "line 3, column 1: ", "unexpected end of input"},
      {"bad literal", "{\n  \"name\": \"x\",\n  \"size\": tru\n}",
       "line 3, column 14: ", "invalid literal"},
      {"raw newline in a string", "[\"abc\n\"]", "line 1, column 6: ", "control character"},
      {"columns count characters, not bytes", "[\"h\xC3\xA9llo\" 1]",
       "line 1, column 10: ", "expected ']'"},
      {"byte order mark is not a column", "\xEF\xBB\xBF[}", "line 1, column 2: ", "unexpected '}'"},
      {"text after the document", "{}}", "line 1, column 3: ", "expected end of input"},
      {"number too large", "[1e999]", "line 1, column 6: ", "number overflow"},
      {"windows line ends", "{\r\n\"a\": 1\r\n\"b\": 2}", "line 3, column 3: ", "expected '}'"},
  };
  for (const SyntaxCase& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json out = {{"kept", true}};
    std::string error;
    EXPECT_FALSE(ParseJson(c.text, out, error));
    EXPECT_THAT(error, StartsWith(c.position));
    EXPECT_THAT(error, HasSubstr(c.reason));
    // nlohmann's own tag and position are dropped: one position, ours.
    EXPECT_THAT(error, Not(HasSubstr("json.exception")));
    EXPECT_THAT(error, Not(HasSubstr("parse error at")));
    EXPECT_EQ(out, (nlohmann::json{{"kept", true}})) << "a failed parse must leave the value";
  }
}

TEST(JsonFile, ALongLastReadTokenIsCutToItsEnd) {
  std::string text = "[\"" + std::string(300, 'x') + "END\n\"]";
  nlohmann::json out;
  std::string error;
  ASSERT_FALSE(ParseJson(text, out, error));
  EXPECT_THAT(error, StartsWith("line 1, column 306: "));
  EXPECT_THAT(error, HasSubstr("last read: '..."));
  EXPECT_THAT(error, HasSubstr("END<U+000A>'"));
  EXPECT_LT(error.size(), 200u);
}

TEST(JsonFile, ValidTextParsesWithEscapes) {
  nlohmann::json out;
  std::string error;
  ASSERT_TRUE(ParseJson("\xEF\xBB\xBF{\"t\": \"a\\nb\\t\\\"c\\\" \\u00e9\", \"n\": [1, 2.5, null]}",
                        out, error))
      << error;
  EXPECT_EQ(out["t"], "a\nb\t\"c\" \xC3\xA9");
  EXPECT_EQ(out["n"], (nlohmann::json{1, 2.5, nullptr}));
}

TEST(JsonFile, ReadTextFileKeepsEveryByteAndNamesTheFileOnFailure) {
  testing::TempFolder folder;
  const char raw[] = "line\r\nwith\0nul \xC3\xA9\n";
  const std::string bytes(raw, sizeof raw - 1);
  std::string path = folder.Write("a.txt", bytes);
  std::string text, error;
  ASSERT_TRUE(ReadTextFile(path, text, error)) << error;
  EXPECT_EQ(text, bytes);

  std::string empty = folder.Write("empty.txt", "");
  text = "stale";
  ASSERT_TRUE(ReadTextFile(empty, text, error)) << error;
  EXPECT_EQ(text, "");

  struct Failure {
    std::string path;
    const char* reason;
  };
  for (const Failure& f : {Failure{folder.Path("missing.txt"), "no such file or directory"},
                           Failure{folder.Path(), "directory"}}) {
    SCOPED_TRACE(f.path);
    text = "kept";
    EXPECT_FALSE(ReadTextFile(f.path, text, error));
    EXPECT_THAT(error, StartsWith("cannot read " + f.path + ": "));
    EXPECT_THAT(error, HasSubstr(f.reason));
    EXPECT_EQ(text, "kept");
  }
}

TEST(JsonFile, ReadJsonFilePutsThePathBeforeThePosition) {
  testing::TempFolder folder;
  std::string good = folder.Write("good.json", "{\"a\": [1]}");
  std::string bad = folder.Write("bad.json", "{\n  \"a\": [1,]\n}");
  nlohmann::json out;
  std::string error;
  ASSERT_TRUE(ReadJsonFile(good, out, error)) << error;
  EXPECT_EQ(out, (nlohmann::json{{"a", {1}}}));

  EXPECT_FALSE(ReadJsonFile(bad, out, error));
  EXPECT_THAT(error, StartsWith(bad + ": line 2, column 11: "));

  EXPECT_FALSE(ReadJsonFile(folder.Path("none.json"), out, error));
  EXPECT_THAT(error, StartsWith("cannot read " + folder.Path("none.json") + ": "));
}

TEST(JsonFile, PathsReadAsAnAuthorWritesThem) {
  EXPECT_EQ(JsonMemberPath("", "lines"), "lines");
  EXPECT_EQ(JsonIndexPath("lines", 2), "lines[2]");
  EXPECT_EQ(JsonMemberPath(JsonIndexPath("lines", 2), "text"), "lines[2].text");
  EXPECT_EQ(JsonIndexPath("", 0), "[0]");
  // Names that would read as more path are quoted.
  EXPECT_EQ(JsonMemberPath("", "ads.fill"), "[\"ads.fill\"]");
  EXPECT_EQ(JsonMemberPath("style", "2x"), "style[\"2x\"]");
  EXPECT_EQ(JsonMemberPath("a", ""), "a[\"\"]");
  EXPECT_EQ(JsonAt("", "expects a string, got 1"), "expects a string, got 1");
  EXPECT_EQ(JsonAt("lines[0]", "expects a string, got 1"), "lines[0]: expects a string, got 1");
}

TEST(JsonFile, ShownValuesStayShortAndValid) {
  EXPECT_EQ(ShowJson(42), "42");
  EXPECT_EQ(ShowJson("fast"), "\"fast\"");
  std::string shown = ShowJson(std::string(100, 'a') + "\xC3\xA9");
  EXPECT_EQ(shown.size(), 60u);
  EXPECT_THAT(shown, StartsWith("\"aaaa"));
  EXPECT_THAT(shown, ::testing::EndsWith("..."));
  // A cut never splits a character.
  std::string accents = "a";
  for (int i = 0; i < 40; ++i) accents += "\xC3\xA9";
  shown = ShowJson(accents);
  ASSERT_THAT(shown, ::testing::EndsWith("..."));
  EXPECT_TRUE(nlohmann::json::accept(shown.substr(0, shown.size() - 3) + "\"")) << shown;
  EXPECT_EQ(JsonQuote("a\"b\n"), "\"a\\\"b\\n\"");
  EXPECT_EQ(JsonExpected("a string", 42), "expects a string, got 42");
}

}  // namespace
}  // namespace tovel
