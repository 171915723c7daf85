// Text and JSON files: parse errors point at the right line and column, read errors name the
// file, and document paths read the way an author would write them.

#include <filesystem>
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

// Exercises the text and JSON helpers at their edges: parsing strings, reading files, building
// member paths and shortening values for messages. Most of the parse and read tests walk a table
// of inputs, with SCOPED_TRACE naming the failing row. A parse or read returns a bool and fills
// either the output or the error, so the failure loops preset the output and check that it
// survives. File reading feeds JSON parsing: a read failure names the path after "cannot read",
// while a parse failure puts the path before the line and column.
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
    // A preset value shows whether a failed parse clears or half fills the output.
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
  // The bracket, the quote, 300 x and END fill columns 1 to 305, so the raw newline is column 306.
  // The message keeps the tail of the token, because the fault lies at its end, and writes the
  // newline as <U+000A> to stay on one line.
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
  // The explicit length carries the text past the embedded NUL, where a plain C string would stop;
  // the minus one drops the literal's own terminator.
  const std::string bytes(raw, sizeof raw - 1);
  std::string path = folder.Write("a.txt", bytes);
  std::string text, error;
  ASSERT_TRUE(ReadTextFile(path, text, error)) << error;
  EXPECT_EQ(text, bytes);

  std::string empty = folder.Write("empty.txt", "");
  // An empty file is a success and must replace the old text, unlike the failures below, which
  // leave it alone.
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
  // On the second line two spaces, "a", the colon, a space, [, 1 and the comma take columns 1 to
  // 10, so the unexpected ] is column 11.
  std::string bad = folder.Write("bad.json", "{\n  \"a\": [1,]\n}");
  nlohmann::json out;
  std::string error;
  ASSERT_TRUE(ReadJsonFile(good, out, error)) << error;
  // The nested braces build an object whose member a is the array [1], since nlohmann reads a list
  // of string-led pairs as an object.
  EXPECT_EQ(out, (nlohmann::json{{"a", {1}}}));

  EXPECT_FALSE(ReadJsonFile(bad, out, error));
  EXPECT_THAT(error, StartsWith(bad + ": line 2, column 11: "));

  EXPECT_FALSE(ReadJsonFile(folder.Path("none.json"), out, error));
  EXPECT_THAT(error, StartsWith("cannot read " + folder.Path("none.json") + ": "));
}

TEST(JsonFile, PathsReadAsAnAuthorWritesThem) {
  // An empty parent stands for the document root, so no dot is put before the first name, and
  // JsonAt leaves out its "path: " prefix.
  EXPECT_EQ(JsonMemberPath("", "lines"), "lines");
  EXPECT_EQ(JsonIndexPath("lines", 2), "lines[2]");
  EXPECT_EQ(JsonMemberPath(JsonIndexPath("lines", 2), "text"), "lines[2].text");
  EXPECT_EQ(JsonIndexPath("", 0), "[0]");
  // Names that would read as more path are quoted.
  EXPECT_EQ(JsonMemberPath("", "ads.fill"), "[\"ads.fill\"]");
  // A name that starts with a digit is quoted, as is the empty name on the next line, which would
  // otherwise vanish from the path.
  EXPECT_EQ(JsonMemberPath("style", "2x"), "style[\"2x\"]");
  EXPECT_EQ(JsonMemberPath("a", ""), "a[\"\"]");
  EXPECT_EQ(JsonAt("", "expects a string, got 1"), "expects a string, got 1");
  EXPECT_EQ(JsonAt("lines[0]", "expects a string, got 1"), "lines[0]: expects a string, got 1");
}

TEST(JsonFile, ShownValuesStayShortAndValid) {
  EXPECT_EQ(ShowJson(42), "42");
  EXPECT_EQ(ShowJson("fast"), "\"fast\"");
  std::string shown = ShowJson(std::string(100, 'a') + "\xC3\xA9");
  // The quoted value is 104 bytes long, so it is cut to 57 bytes plus the three dots.
  EXPECT_EQ(shown.size(), 60u);
  EXPECT_THAT(shown, StartsWith("\"aaaa"));
  EXPECT_THAT(shown, ::testing::EndsWith("..."));
  // A cut never splits a character.
  std::string accents = "a";
  // The leading "a" matters: with the opening quote it puts the two-byte characters at even
  // offsets, so a plain cut after 57 bytes would fall inside one. Closing the quote again and
  // asking nlohmann to accept the result catches that, because it rejects broken UTF-8.
  for (int i = 0; i < 40; ++i) accents += "\xC3\xA9";
  shown = ShowJson(accents);
  ASSERT_THAT(shown, ::testing::EndsWith("..."));
  EXPECT_TRUE(nlohmann::json::accept(shown.substr(0, shown.size() - 3) + "\"")) << shown;
  EXPECT_EQ(JsonQuote("a\"b\n"), "\"a\\\"b\\n\"");
  EXPECT_EQ(JsonExpected("a string", 42), "expects a string, got 42");
}

struct DepthCase {
  const char* what;
  std::string text;
  bool parses;
  const char* message;  // the start of the error, when it does not parse
};

// Repeats the opening text depth times, then the inside, then the closing text as often. With "[",
// "]", 2 and "1" it gives [[1]].
std::string Nested(const char* open, const char* close, int depth, const std::string& inside) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  text += inside;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(JsonFile, NestingPastTheLimitIsRefusedWhereItGoesPast) {
  const std::vector<DepthCase> cases = {
      {"arrays at the limit", Nested("[", "]", kMaxJsonDepth, "1"), true, ""},
      {"arrays one past it", Nested("[", "]", kMaxJsonDepth + 1, "1"), false,
       "line 1, column 129: arrays and objects nest deeper than 128 levels"},
      {"arrays a hundred thousand deep", Nested("[", "]", 100000, ""), false,
       "line 1, column 129: arrays and objects nest deeper than 128 levels"},
      {"objects, on a later line", "\n\n  " + Nested("{\"a\":", "}", 100000, "1"), false,
       "line 3, column 643: arrays and objects nest deeper than 128 levels"},
      {"brackets in strings do not count",
       "[\"[[[{\\\"[\", " + Nested("[", "]", kMaxJsonDepth, "") + "]", false,
       "line 1, column 140: arrays and objects nest deeper than 128 levels"},
  };
  for (const DepthCase& c : cases) {
    SCOPED_TRACE(c.what);
    nlohmann::json out = "kept";
    std::string error;
    // Starts as a fault that none of these rows expects, so the parser must write it on success as
    // well as on failure.
    JsonFault fault = JsonFault::Syntax;
    EXPECT_EQ(ParseJson(c.text, out, error, &fault), c.parses) << error;
    if (c.parses) {
      EXPECT_EQ(fault, JsonFault::None);
      continue;
    }
    EXPECT_EQ(fault, JsonFault::TooDeep);
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(out, "kept");
  }
}

TEST(JsonFile, ParseErrorsShowTheBytesTheyQuoteAsOneCleanLine) {
  struct Case {
    const char* what;
    std::string text;
    const char* shown;  // a part of the message
  };
  // Bytes that cannot be printed are spelled out: stray UTF-8 bytes and DEL as \xNN, and a control
  // character inside the token as <U+NNNN>.
  const std::vector<Case> cases = {
      {"a byte that is not UTF-8", "{\"a\": 1,\n   \xEA}", "\\xEA'; expected string literal"},
      {"a long token before what was expected", "{\"" + std::string(200, 'x') + "\x01\": 1}",
       "last read: '...xxxxxxxxxxxxxxxxxxxxxxxx<U+0001>'; expected string literal"},
      {"a control character and DEL", "[tru\x7f]", "\\x7F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nlohmann::json out;
    std::string error;
    JsonFault fault = JsonFault::None;
    ASSERT_FALSE(ParseJson(c.text, out, error, &fault));
    EXPECT_EQ(fault, JsonFault::Syntax);
    EXPECT_THAT(error, HasSubstr(c.shown));
    EXPECT_LT(error.size(), 240u);
    for (char ch : error) {
      // The casts are needed because plain char may be signed, which would make bytes from 0x80 up
      // negative.
      EXPECT_TRUE(static_cast<unsigned char>(ch) >= 0x20 && static_cast<unsigned char>(ch) < 0x7F)
          << "byte " << int(static_cast<unsigned char>(ch)) << " in: " << error;
    }
  }
}

TEST(JsonFile, ReadTextFileRefusesDevicesFoldersAndFilesPastTheLimit) {
  testing::TempFolder folder;
  const std::string endless = folder.Path("endless.json");
  // Reading /dev/zero never reaches an end, so the file type has to be checked through the link
  // before any reading starts. The error then names the link, not its target.
  std::filesystem::create_symlink("/dev/zero", endless);
  const std::string large = folder.Write("large.json", "");
  std::filesystem::resize_file(large, kMaxTextFileBytes + 1);  // sparse: nothing is written
  const std::string largest = folder.Write("largest.json", "");
  // The limit itself is allowed: this file must read in full, while the one a byte larger is
  // refused.
  std::filesystem::resize_file(largest, kMaxTextFileBytes);

  struct Failure {
    std::string path;
    const char* reason;
  };
  for (const Failure& f :
       {Failure{endless, "not a regular file"}, Failure{"/dev/null", "not a regular file"},
        Failure{folder.Path(), "is a directory"}, Failure{large, "larger than 16 MiB"}}) {
    SCOPED_TRACE(f.path);
    std::string text = "kept";
    std::string error;
    EXPECT_FALSE(ReadTextFile(f.path, text, error));
    EXPECT_EQ(error, "cannot read " + f.path + ": " + f.reason);
    EXPECT_EQ(text, "kept");
  }
  std::string text;
  std::string error;
  ASSERT_TRUE(ReadTextFile(largest, text, error)) << error;
  EXPECT_EQ(text.size(), kMaxTextFileBytes);
}

}  // namespace
}  // namespace tovel
