// Reading JSON documents into records: shapes like the tutorial and menu-text documents,
// defaults for what is missing, and errors that say where the wrong value is.

#include <cstdint>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/assets/JsonRecord.h"

namespace tovel {
namespace {

using ::testing::ElementsAre;

// Checks how a parsed JSON value is copied into plain structs through a RecordReader, which ties
// member names to struct fields and can nest other readers for single records and arrays of
// records. The usual path is text through Parse to a JSON value, then Read into a record that
// already holds its defaults. Parse marks the running test as failed on bad text but still returns
// a value, so it suits well-formed documents; syntax errors are tested through ReadJsonRecord
// instead. Type errors carry the member path, and a failed Read leaves the record as it was.
nlohmann::json Parse(const std::string& text) {
  nlohmann::json value;
  std::string error;
  EXPECT_TRUE(ParseJson(text, value, error)) << error;
  return value;
}

// --- A tutorial: lines of text, each shown for a while -----------------------------------------

struct Line {
  std::string text;
  // Not zero, so a line without "seconds" can be told apart from one that was read as 0.
  float seconds = 3.0f;
  bool operator==(const Line&) const = default;
};

struct Style {
  double size = 1.5;
  std::string font = "body";
  bool operator==(const Style&) const = default;
};

// Holds one field of each kind the reader is tested with: string, integer, bool, float, arrays of
// plain values, an array of records and a single record. The defaults differ from zero or empty
// where that helps to show that a missing member was left alone.
struct Tutorial {
  std::string title = "untitled";
  std::int32_t count = 7;
  bool skippable = true;
  float scale = 1.0f;
  std::vector<std::string> tags = {"default"};
  std::vector<std::int32_t> steps;
  std::vector<Line> lines;
  Style style;
  // Compares member by member, so a single comparison covers the whole record, nested ones
  // included.
  bool operator==(const Tutorial&) const = default;
};

// Builds the nested readers first and hands them to the outer one. Records applies its reader to
// each element of an array, Record to one object.
RecordReader<Tutorial> TutorialReader() {
  RecordReader<Line> line;
  line.Field("text", &Line::text).Field("seconds", &Line::seconds);
  RecordReader<Style> style;
  style.Field("size", &Style::size).Field("font", &Style::font);
  RecordReader<Tutorial> tutorial;
  tutorial.Field("title", &Tutorial::title)
      .Field("count", &Tutorial::count)
      .Field("skippable", &Tutorial::skippable)
      .Field("scale", &Tutorial::scale)
      .Field("tags", &Tutorial::tags)
      .Field("steps", &Tutorial::steps)
      .Records("lines", &Tutorial::lines, line)
      .Record("style", &Tutorial::style, style);
  return tutorial;
}

TEST(JsonRecord, ReadsATutorialWithEscapesAndNestedRecords) {
  // The readers built here go out of scope: the tutorial reader must keep its own copies.
  const RecordReader<Tutorial> reader = TutorialReader();
  Tutorial tutorial;
  std::string error;
  ASSERT_TRUE(reader.Read(Parse(R"({
    "title": "First steps",
    "count": 3.0,
    "skippable": false,
    "scale": 2,
    "tags": ["intro", "touch"],
    "steps": [-1, 0, 2147483647],
    "lines": [
      {"text": "Tap a block\nto turn it", "seconds": 4.5},
      {"text": "Say \"go\"\t\u00e9 \ud83d\ude00"},
      {}
    ],
    "style": {"size": 0.25}
  })"),
                          tutorial, error))
      << error;
  EXPECT_EQ(tutorial.title, "First steps");
  EXPECT_EQ(tutorial.count, 3);
  EXPECT_FALSE(tutorial.skippable);
  EXPECT_FLOAT_EQ(tutorial.scale, 2.0f);
  EXPECT_THAT(tutorial.tags, ElementsAre("intro", "touch"));
  EXPECT_THAT(tutorial.steps, ElementsAre(-1, 0, 2147483647));
  EXPECT_THAT(tutorial.lines,
              ElementsAre(Line{"Tap a block\nto turn it", 4.5f},
                          Line{"Say \"go\"\t\xC3\xA9 \xF0\x9F\x98\x80", 3.0f}, Line{"", 3.0f}));
  EXPECT_EQ(tutorial.style, (Style{0.25, "body"}));
}

TEST(JsonRecord, MissingMembersKeepTheDefaults) {
  const RecordReader<Tutorial> reader = TutorialReader();
  Tutorial tutorial;
  // Set to something other than the struct's own defaults, to show that a missing member keeps
  // what the record holds at the time of the call rather than being reset.
  tutorial.title = "set before";
  tutorial.lines = {Line{"kept", 1.0f}};
  std::string error;
  ASSERT_TRUE(reader.Read(Parse("{}"), tutorial, error)) << error;
  Tutorial expected;
  expected.title = "set before";
  expected.lines = {Line{"kept", 1.0f}};
  EXPECT_EQ(tutorial, expected);

  // An array that is present replaces the default, it does not add to it.
  ASSERT_TRUE(reader.Read(Parse(R"({"tags": [], "lines": [{"text": "new"}]})"), tutorial, error));
  EXPECT_TRUE(tutorial.tags.empty());
  // The new line has 3 seconds, not the 1 second of the line it replaces: array elements start
  // from a fresh record.
  EXPECT_THAT(tutorial.lines, ElementsAre(Line{"new", 3.0f}));
}

// --- Menu texts: stage titles, among members meant for other tools -----------------------------

struct Stage {
  std::string title;
  bool operator==(const Stage&) const = default;
};

struct MenuText {
  std::vector<Stage> stages;
};

// Names match in full and at their own level. The "stages" inside "editor" is a string and would
// be a type error if it were taken for the real array, and "title2" must not be read as "title".
TEST(JsonRecord, UnknownMembersAreIgnoredAtEveryLevel) {
  RecordReader<Stage> stage;
  stage.Field("title", &Stage::title);
  RecordReader<MenuText> menu;
  menu.Records("stages", &MenuText::stages, stage);
  MenuText text;
  std::string error;
  ASSERT_TRUE(menu.Read(Parse(R"({
    "version": 2,
    "editor": {"zoom": [1, 2], "stages": "not these"},
    "stages": [
      {"title": "Forest", "notes": "first", "locked": false},
      {"id": 7, "title": "Caves"},
      {"title": "Summit", "title2": 3}
    ]
  })"),
                        text, error))
      << error;
  EXPECT_THAT(text.stages, ElementsAre(Stage{"Forest"}, Stage{"Caves"}, Stage{"Summit"}));
}

struct WrongCase {
  const char* document;
  const char* error;
};

// Integer fields have two separate refusals. 2.5 is no integer at all, while 3000000000 and
// -2147483649 are whole but lie outside -2147483648 to 2147483647. For floats, 1e300 is a valid
// JSON number but beyond the largest float, about 3.4e38. When the document itself is the wrong
// type there is no path, so the message starts at "expects".
TEST(JsonRecord, AWrongTypeNamesItsPathAndLeavesTheRecordUntouched) {
  const RecordReader<Tutorial> reader = TutorialReader();
  const std::vector<WrongCase> cases = {
      {R"({"lines": [{"text": "a"}, {"text": "b"}, {"text": 42}]})",
       "lines[2].text: expects a string, got 42"},
      {R"({"lines": [{"text": "a", "seconds": "long"}]})",
       "lines[0].seconds: expects a number, got \"long\""},
      {R"({"lines": {"text": "a"}})", "lines: expects an array, got {\"text\":\"a\"}"},
      {R"({"lines": [3]})", "lines[0]: expects an object, got 3"},
      {R"({"title": null})", "title: expects a string, got null"},
      {R"({"title": ["a"]})", "title: expects a string, got [\"a\"]"},
      {R"({"count": 2.5})", "count: expects an integer, got 2.5"},
      {R"({"count": "3"})", "count: expects an integer, got \"3\""},
      {R"({"count": 3000000000})", "count: expects a 32-bit integer, got 3000000000"},
      {R"({"count": -2147483649})", "count: expects a 32-bit integer, got -2147483649"},
      {R"({"skippable": "yes"})", "skippable: expects true or false, got \"yes\""},
      {R"({"skippable": 1})", "skippable: expects true or false, got 1"},
      {R"({"scale": 1e300})", "scale: expects a number in float range, got 1e+300"},
      {R"({"tags": ["a", 1]})", "tags[1]: expects a string, got 1"},
      {R"({"tags": "a"})", "tags: expects an array, got \"a\""},
      {R"({"steps": [1, 2.5]})", "steps[1]: expects an integer, got 2.5"},
      {R"({"style": {"size": "big"}})", "style.size: expects a number, got \"big\""},
      {R"({"style": 1})", "style: expects an object, got 1"},
      {R"([])", "expects an object, got []"},
      {R"("tutorial")", "expects an object, got \"tutorial\""},
  };
  for (const WrongCase& c : cases) {
    SCOPED_TRACE(c.document);
    Tutorial tutorial;
    tutorial.title = "before";
    tutorial.lines = {Line{"old", 2.0f}};
    const Tutorial before = tutorial;
    std::string error;
    // Members before the wrong one are valid, so a partial write would show.
    nlohmann::json document = Parse(c.document);
    // Adds a valid title where the row has none, which a reader that wrote as it went could leave
    // behind. Rows about the title keep their own wrong one. The object check comes first because
    // nlohmann throws when a string key is used on an array or a string.
    if (document.is_object() && !document.contains("title")) document["title"] = "changed";
    EXPECT_FALSE(reader.Read(document, tutorial, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(tutorial, before);
  }
}

TEST(JsonRecord, ATextAssetsErrorsStartWithItsPath) {
  const RecordReader<Tutorial> reader = TutorialReader();
  struct AssetCase {
    const char* text;
    bool ok;
    const char* error;
  };
  const std::vector<AssetCase> cases = {
      {R"({"lines": [{"text": "one\ntwo"}]})", true, ""},
      {"{\"lines\": [\n  {\"text\": 42}\n]}", false,
       "tutorial/one.json: lines[0].text: expects a string, got 42"},
      {"{\"lines\": [\n  {\"text\" \"a\"}\n]}", false,
       "tutorial/one.json: line 2, column 13: syntax error while parsing object separator - "
       "unexpected string literal; expected ':'"},
  };
  for (const AssetCase& c : cases) {
    SCOPED_TRACE(c.text);
    TextAsset asset(c.text);
    // The path is given separately from the text, and here it serves only as the prefix of the
    // errors.
    asset.SetPath("tutorial/one.json");
    Tutorial tutorial;
    std::string error;
    EXPECT_EQ(ReadJsonRecord(asset, reader, tutorial, error), c.ok);
    if (c.ok) {
      EXPECT_THAT(tutorial.lines, ElementsAre(Line{"one\ntwo", 3.0f}));
    } else {
      EXPECT_EQ(error, c.error);
      EXPECT_TRUE(tutorial.lines.empty());
    }
  }
}

}  // namespace
}  // namespace tovel
