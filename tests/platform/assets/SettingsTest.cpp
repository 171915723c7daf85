// The stand-in services' settings: defaults when there is no file, one log line (and
// defaults) for a broken file or a value of the wrong type, and command-line overrides.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/assets/Settings.h"
#include "platform/core/Log.h"
#include "support/TempFolder.h"

namespace tovel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Covers settings loaded from a JSON file, overridden from the command line and looked up by type
// with a fallback. The fixture gives each test its own temporary folder and a log whose lines are
// collected, so a test can check both the value returned and exactly what was reported. A broken
// file is reported by Load, a wrong type by the lookup that meets it, and a bad command-line
// argument through its error string. Tests that loop over several files clear the collected lines
// first.
class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() {
    // The sink stores a copy of the text, since a string_view does not own the characters it
    // points at.
    log.AddSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  // Returns the full path, which the tests compare with the path named in the log.
  std::string WriteSettings(const std::string& text) {
    return folder.Write("data/settings.json", text);
  }

  testing::TempFolder folder;
  Log log;
  std::vector<std::string> lines;
};

TEST_F(SettingsTest, AMissingFileGivesTheDefaultsSilently) {
  // Nothing has been written to this folder, so the file is absent. That is a normal start and
  // must log nothing, unlike the empty file tested further down.
  Settings settings = Settings::Load(folder.Path("data/settings.json"), &log);
  EXPECT_EQ(settings.GetString("ads.fill", "rewarded"), "rewarded");
  EXPECT_TRUE(settings.GetBool("games.signedIn", true));
  EXPECT_EQ(settings.GetInt("ads.delayFrames", 4), 4);
  EXPECT_DOUBLE_EQ(settings.GetNumber("ads.seconds", 0.5), 0.5);
  EXPECT_FALSE(settings.Has("ads.fill"));
  EXPECT_THAT(lines, IsEmpty());
}

TEST_F(SettingsTest, ReadsEachKindOfValue) {
  // The dots are part of flat member names; "ads.fill" is one key, not a member of an "ads"
  // object.
  std::string path = WriteSettings(R"({
    "ads.fill": "none",
    "games.signedIn": false,
    "ads.delayFrames": 12,
    "ads.whole": 2.0,
    "ads.seconds": 1.25,
    "analytics.dependencyStatus": "available"
  })");
  Settings settings = Settings::Load(path, &log);
  EXPECT_EQ(settings.Path(), path);
  EXPECT_TRUE(settings.Has("ads.fill"));
  EXPECT_EQ(settings.GetString("ads.fill", "rewarded"), "none");
  EXPECT_FALSE(settings.GetBool("games.signedIn", true));
  EXPECT_EQ(settings.GetInt("ads.delayFrames", 0), 12);
  // Numbers convert where nothing is lost: 2.0 reads as the integer 2, and the integer 12 reads as
  // 12.0 below.
  EXPECT_EQ(settings.GetInt("ads.whole", 0), 2);
  EXPECT_DOUBLE_EQ(settings.GetNumber("ads.seconds", 0), 1.25);
  EXPECT_DOUBLE_EQ(settings.GetNumber("ads.delayFrames", 0), 12.0);
  EXPECT_EQ(settings.GetString("analytics.dependencyStatus", ""), "available");
  EXPECT_EQ(settings.GetString("not.there", "fallback"), "fallback");
  EXPECT_THAT(lines, IsEmpty());
}

struct BrokenCase {
  const char* name;
  std::string text;
  const char* reason;
};

// An empty file counts as broken, and so does valid JSON that is not an object. In the first row
// the brace, the ten characters of the quoted key, the colon and the space fill columns 1 to 13,
// so the stray } is column 14.
TEST_F(SettingsTest, ABrokenFileIsLoggedOnceWithItsPathAndTheDefaultsApply) {
  const std::vector<BrokenCase> cases = {
      {"missing value", "{\"ads.fill\": }", "line 1, column 14: "},
      {"cut short", "{\"ads.fill\": \"none\",\n", "line 2, column 1: "},
      {"empty file", "", "line 1, column 1: "},
      {"an array", "[\"ads.fill\", \"none\"]",
       "expects an object of settings, got [\"ads.fill\",\"none\"]"},
      {"a string", "\"ads.fill=none\"", "expects an object of settings, got \"ads.fill=none\""},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    lines.clear();
    std::string path = WriteSettings(c.text);
    Settings settings = Settings::Load(path, &log);
    EXPECT_EQ(settings.GetString("ads.fill", "rewarded"), "rewarded");
    // The second lookup shows that the report belongs to the load: asking again adds no line.
    EXPECT_EQ(settings.GetString("ads.fill", "rewarded"), "rewarded");
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_THAT(lines[0], HasSubstr(path + ": "));
    EXPECT_THAT(lines[0], HasSubstr(c.reason));
    EXPECT_THAT(lines[0], HasSubstr("using the defaults"));
  }
}

TEST_F(SettingsTest, AValueOfTheWrongTypeGivesTheDefaultAndIsLoggedOncePerKey) {
  std::string path =
      WriteSettings(R"({"games.signedIn": "yes", "ads.fill": 3, "ads.delayFrames": 2.5,
                                       "nested": {"a": 1}})");
  Settings settings = Settings::Load(path, &log);
  EXPECT_TRUE(settings.GetBool("games.signedIn", true));
  // Asking with both fallbacks proves that the result is the fallback and not "yes" turned into a
  // bool.
  EXPECT_FALSE(settings.GetBool("games.signedIn", false));
  EXPECT_EQ(settings.GetString("ads.fill", "rewarded"), "rewarded");
  EXPECT_EQ(settings.GetInt("ads.delayFrames", 4), 4);
  EXPECT_DOUBLE_EQ(settings.GetNumber("nested", 1.0), 1.0);
  // Repeats an earlier lookup of a wrong value. The log below still has four lines, one per key,
  // in the order in which the keys were first asked for.
  EXPECT_EQ(settings.GetInt("ads.delayFrames", 4), 4);
  EXPECT_THAT(lines, ElementsAre("settings: \"games.signedIn\" in " + path +
                                     " expects true or false, got \"yes\"; using the default",
                                 "settings: \"ads.fill\" in " + path +
                                     " expects a string, got 3; using the default",
                                 "settings: \"ads.delayFrames\" in " + path +
                                     " expects an integer, got 2.5; using the default",
                                 "settings: \"nested\" in " + path +
                                     " expects a number, got {\"a\":1}; using the default"));
}

struct OverrideCase {
  const char* text;
  nlohmann::json expected;
};

// Text that parses as JSON takes its JSON type, and text that does not is kept as a string just as
// written, without a complaint. So false becomes a bool and 3 an integer, while none, tru and
// {"broken" stay strings. Quotes force a string: "true" in quotes is the text true, not the bool.
TEST_F(SettingsTest, OverridesAreReadAsJsonWhenTheyAreJson) {
  std::string path = WriteSettings(R"({"games.signedIn": true, "ads.fill": "rewarded"})");
  const std::vector<OverrideCase> cases = {
      {"false", false},     {"3", 3}, {"-2.5", -2.5}, {"none", "none"},
      {"\"true\"", "true"}, {"", ""}, {"tru", "tru"}, {"{\"broken\"", "{\"broken\""},
  };
  for (const OverrideCase& c : cases) {
    SCOPED_TRACE(c.text);
    Settings settings = Settings::Load(path, &log);
    settings.Override("ads.fill", c.text);
    if (c.expected.is_boolean()) {
      // The fallback is the opposite of the expected value, so an override that had no effect
      // would fail here.
      EXPECT_EQ(settings.GetBool("ads.fill", !c.expected.get<bool>()), c.expected.get<bool>());
    } else if (c.expected.is_number_integer()) {
      EXPECT_EQ(settings.GetInt("ads.fill", 0), c.expected.get<int>());
    } else if (c.expected.is_number()) {
      EXPECT_DOUBLE_EQ(settings.GetNumber("ads.fill", 0), c.expected.get<double>());
    } else {
      EXPECT_EQ(settings.GetString("ads.fill", "default"), c.expected.get<std::string>());
    }
    EXPECT_TRUE(settings.GetBool("games.signedIn", false)) << "other keys keep their file value";
  }
  EXPECT_THAT(lines, IsEmpty());
}

// Reporting once per key applies to a value, not to the key for good: the override with "maybe" is
// reported although the same key was reported for the file. The source changes with it, from the
// file's path to --set.
TEST_F(SettingsTest, AnOverrideReplacesAWrongValueAndIsNamedWhenItIsWrong) {
  std::string path = WriteSettings(R"({"games.signedIn": "yes"})");
  Settings settings = Settings::Load(path, &log);
  EXPECT_TRUE(settings.GetBool("games.signedIn", true));
  settings.Override("games.signedIn", "false");
  EXPECT_FALSE(settings.GetBool("games.signedIn", true));
  // A fresh wrong value is reported again, naming where it came from.
  settings.Override("games.signedIn", "maybe");
  EXPECT_TRUE(settings.GetBool("games.signedIn", true));
  EXPECT_THAT(lines, ElementsAre("settings: \"games.signedIn\" in " + path +
                                     " expects true or false, got \"yes\"; using the default",
                                 "settings: \"games.signedIn\" in --set expects true or false, got "
                                 "\"maybe\"; using the default"));
}

// Splitting at the first = lets a value contain more of them: "ads.note=a=b" sets ads.note to a=b.
// Nothing after the = is a valid empty value, which wins over the fallback, but a missing = or an
// empty key is refused.
TEST_F(SettingsTest, CommandLineAssignmentsSplitAtTheFirstEquals) {
  Settings settings(&log);
  std::string error;
  ASSERT_TRUE(settings.OverrideFromArgument("ads.fill=rewarded", error)) << error;
  ASSERT_TRUE(settings.OverrideFromArgument("ads.note=a=b", error)) << error;
  ASSERT_TRUE(settings.OverrideFromArgument("ads.empty=", error)) << error;
  EXPECT_EQ(settings.GetString("ads.fill", ""), "rewarded");
  EXPECT_EQ(settings.GetString("ads.note", ""), "a=b");
  EXPECT_EQ(settings.GetString("ads.empty", "default"), "");
  for (const char* bad : {"ads.fill", "=rewarded", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(settings.OverrideFromArgument(bad, error));
    EXPECT_THAT(error, HasSubstr("--set expects key=value"));
  }
  // The refused arguments must leave earlier overrides in place and must not create an entry under
  // the empty key.
  EXPECT_EQ(settings.GetString("ads.fill", ""), "rewarded");
  EXPECT_FALSE(settings.Has(""));
}

// A file that would crash or stall every start until deleted is one line, and the defaults.
TEST_F(SettingsTest, ADeepOrEndlessFileIsOneLineAndTheDefaults) {
  struct Case {
    const char* what;
    std::function<std::string()> make;  // writes settings.json, returns its path
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"nested a hundred thousand deep",
       [this] {
         // The opening brace is already one level, so bracket 128 is level 129. Thirteen
         // characters come before the first bracket, which puts that one at column 141.
         return WriteSettings("{\"ads.fill\": " + std::string(100000, '[') +
                              std::string(100000, ']') + "}");
       },
       "line 1, column 141: arrays and objects nest deeper than 128 levels"},
      {"a link to an endless device",
       [this] {
         const std::string path = folder.Path("data/settings.json");
         std::filesystem::create_directories(folder.Path("data"));
         // The previous row left a settings.json here, and create_symlink fails when its path
         // already exists.
         std::filesystem::remove(path);
         std::filesystem::create_symlink("/dev/zero", path);
         return path;
       },
       "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lines.clear();
    const std::string path = c.make();
    Settings settings = Settings::Load(path, &log);
    EXPECT_EQ(settings.GetString("ads.fill", "rewarded"), "rewarded");
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_THAT(lines[0], HasSubstr(path));
    EXPECT_THAT(lines[0], HasSubstr(c.reason));
    EXPECT_THAT(lines[0], HasSubstr("using the defaults"));
    EXPECT_LT(lines[0].size(), 300u);
  }
}

TEST_F(SettingsTest, CommandLineValuesAndKeysAreNamedInOneShortLine) {
  Settings settings(&log);
  std::string error;
  // Nesting that is too deep is an error, whereas other text that is not JSON becomes a string.
  // The value is parsed on its own, so the column counts from its start, not from the start of the
  // argument.
  const std::string deep = std::string(30000, '[') + std::string(30000, ']');
  EXPECT_FALSE(settings.OverrideFromArgument("ads.fill=" + deep, error));
  EXPECT_EQ(
      error,
      "--set \"ads.fill\": line 1, column 129: arrays and objects nest deeper than 128 levels");
  EXPECT_FALSE(settings.Has("ads.fill"));

  // There is no = here, so the whole argument is quoted in the error, cut short and with its
  // newline escaped if shown, to keep the message on one line.
  EXPECT_FALSE(settings.OverrideFromArgument(std::string(5000, 'k') + "\nmore", error));
  EXPECT_THAT(error, ::testing::StartsWith("--set expects key=value, got \"kkkk"));
  EXPECT_EQ(error.find('\n'), std::string::npos);
  EXPECT_LT(error.size(), 100u);

  // A wrong value is reported with its key and value shown escaped and cut.
  ASSERT_TRUE(settings.OverrideFromArgument("ads\tfill\x1b=" + std::string(500, 'v'), error));
  EXPECT_EQ(settings.GetInt("ads\tfill\x1b", 7), 7);
  // One line in total: the two refusals above filled the error string and logged nothing.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], ::testing::StartsWith("settings: \"ads\\tfill\\x1B\" in --set expects an "
                                              "integer, got \"vvvv"));
  EXPECT_LT(lines[0].size(), 150u);
}

TEST_F(SettingsTest, WithoutALogMessagesGoToTheCurrentLog) {
  std::string path = WriteSettings("[]");
  Log* previous = Log::Current();
  Log::SetCurrent(&log);
  Settings settings = Settings::Load(path, nullptr);
  // Puts the previous log back before anything is asserted. A failed ASSERT leaves the test at
  // once, and the current log would then still point at the fixture's log after it is destroyed.
  Log::SetCurrent(previous);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr(path));
}

}  // namespace
}  // namespace tovel
