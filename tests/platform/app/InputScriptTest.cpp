// The input-script parser: what each line becomes, and every mistake reported with its line
// before anything runs.

#include "platform/app/InputScript.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>

namespace tovel {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using Kind = ScriptCommand::Kind;
using CheckKind = ScriptCheck::Kind;

// EXPECT_TRUE records a failure but does not stop, so the script comes back even when parsing
// failed, with the parser's message in the test output. Callers therefore check the number of
// commands with ASSERT before they index into them.
InputScript ParseOk(std::string_view source) {
  InputScript script;
  std::string error;
  EXPECT_TRUE(InputScript::Parse(source, "t.script", script, error)) << error;
  return script;
}

// --- Mistakes -----------------------------------------------------------------------------------

struct ErrorCase {
  // The whole script text, not just one line: a row may hold several lines to prove the reported
  // number. As a C string it ends at its first NUL, so a source with an embedded NUL cannot be
  // listed here.
  const char* source;
  const char* where;    // "t.script:N:" the message must start with
  const char* message;  // what it must say
};

// Each row is parsed alone and must fail with one message that begins with the file and line and
// contains the given words. Matching only a part leaves the rest of the wording free to change.
TEST(InputScriptTest, EveryMistakeIsReportedWithItsFileAndLine) {
  const std::vector<ErrorCase> cases = {
      {"jump 3", "t.script:1:", "unknown command 'jump'"},
      {"\"wait\" 3", "t.script:1:", "unknown command \"wait\""},
      {"# intro\n\nwait 1\n  teleport", "t.script:4:", "unknown command 'teleport'"},
      {"wait 1\r\nwiat 2\r\n", "t.script:2:", "unknown command 'wiat'"},
      // Frames and deltas.
      {"wait", "t.script:1:", "wait: missing the duration"},
      {"wait -1", "t.script:1:", "wait: the duration must be a whole number"},
      {"wait 1.5", "t.script:1:", "not '1.5'"},
      {"wait ten", "t.script:1:", "not 'ten'"},
      {"wait -1s", "t.script:1:", "not '-1s'"},
      {"wait 1.5ms", "t.script:1:", "not '1.5ms'"},
      {"wait 3 4", "t.script:1:", "wait: unexpected argument '4'"},
      {"delta 0", "t.script:1:", "delta: the delta must be more than 0"},
      {"delta -0.5", "t.script:1:", "delta: the delta must be more than 0"},
      {"delta fast", "t.script:1:", "delta: the delta must be a number, not 'fast'"},
      {"delta 1/60", "t.script:1:", "not '1/60'"},
      {"delta inf", "t.script:1:", "not 'inf'"},
      {"delta 0x10", "t.script:1:", "not '0x10'"},
      {"frame -0.01", "t.script:1:", "frame: the delta must not be negative"},
      {"frame", "t.script:1:", "frame: missing the delta"},
      // Events.
      {"touch down 0 10", "t.script:1:", "touch: missing Y"},
      {"touch press 0 1 1",
       "t.script:1:", "the action must be down, move, up or cancel, not 'press'"},
      {"touch \"down\" 0 1 1", "t.script:1:", "not \"down\""},
      {"touch down -1 1 1", "t.script:1:", "the finger must be in [0,"},
      {"touch down one 1 1", "t.script:1:", "the finger must be a whole number, not 'one'"},
      {"touch down 0 1 \"2\"", "t.script:1:", "Y must be a number, not \"2\""},
      {"mouse down 1 2 3", "t.script:1:", "mouse: the button must be in [0, 2], not 3"},
      {"mouse move 1 2 0", "t.script:1:", "mouse: unexpected argument '0'"},
      {"mouse drag 1 2", "t.script:1:", "must be down, up or move, not 'drag'"},
      {"key down Foo", "t.script:1:", "key: unknown key name \"Foo\""},
      {"key down", "t.script:1:", "key: missing the key name"},
      {"key tap A", "t.script:1:", "must be down, up or press, not 'tap'"},
      {"focus maybe", "t.script:1:", "focus: the change must be lost or gained, not 'maybe'"},
      {"screen 0 100", "t.script:1:", "screen: the width must be in [1,"},
      {"screen 10", "t.script:1:", "screen: missing the height"},
      {"quit now", "t.script:1:", "quit: unexpected argument 'now'"},
      // Strings.
      {"expect log \"abc", "t.script:1:", "unterminated string"},
      {"expect log \"abc\\\"", "t.script:1:", "unterminated string"},
      {"expect log \"a\\q\"", "t.script:1:", "unknown escape \\q"},
      {"expect log \"a\"b", "t.script:1:", "a closing quote must be followed by a space"},
      {"expect log a\"b\"", "t.script:1:", "a quote inside a word"},
      // Checks.
      {"expect", "t.script:1:", "expect: missing the check"},
      {"expect log", "t.script:1:", "expect log: missing the text"},
      {"expect log a b", "t.script:1:", "expect log: unexpected argument 'b'"},
      {"expect colour red", "t.script:1:", "expect: unknown check 'colour'"},
      {"expect pref best", "t.script:1:", "expect pref: missing the value"},
      {"expect pref best 1.5", "t.script:1:", "the value must be a whole number, not '1.5'"},
      {"expect pref best 2147483648", "t.script:1:", "the value must be in [-2147483648, "},
      {"expect pref best \"absent\"", "t.script:1:", "not \"absent\""},
      {"expect position A 1 2", "t.script:1:", "expect position: missing Z"},
      {"expect position A/ 1 2 3", "t.script:1:", "bad object path \"A/\""},
      {"expect position /A 1 2 3", "t.script:1:", "bad object path \"/A\""},
      {"expect position A//B 1 2 3", "t.script:1:", "bad object path \"A//B\""},
      {"expect position A 1 2 3 -1", "t.script:1:", "the tolerance must not be negative"},
      {"expect position A 1 2 3 0.1 9", "t.script:1:", "unexpected argument '9'"},
      {"expect active A maybe", "t.script:1:", "the state must be true or false, not 'maybe'"},
      {"expect playing A", "t.script:1:", "expect playing: missing the state"},
      {"expect playing A sounds/a.wav", "t.script:1:", "expect playing: missing the state"},
      {"expect playing A sounds/a.wav true 3", "t.script:1:", "unexpected argument '3'"},
      {"expect field A Block._x", "t.script:1:", "expect field: missing the value"},
      {"expect field A _x 3",
       "t.script:1:", "expect field: expects the field as Type._field, got \"_x\""},
      {"expect field A Block. 3", "t.script:1:", "got \"Block.\""},
      {"expect field A Block._v [1, 2",
       "t.script:1:", "expect field: the value \"[1, 2\" is not a scene value: line 1, column 6:"},
      // Waiting for a check.
      {"wait-until log \"x\"", "t.script:1:", "wait-until: missing the limit at the end"},
      {"wait-until log \"x\" within", "t.script:1:", "missing the limit at the end"},
      {"wait-until log \"x\" \"within\" 5", "t.script:1:", "missing the limit at the end"},
      {"wait-until within 5", "t.script:1:", "wait-until: missing the check"},
      {"wait-until log \"x\" within -1", "t.script:1:", "the limit must be a whole number"},
      {"wait-until log \"x\" within 1.5", "t.script:1:", "not '1.5'"},
      {"wait-until loaded within 5", "t.script:1:", "wait-until: unknown check 'loaded'"},
      {"wait-until log a b within 5", "t.script:1:", "wait-until log: unexpected argument 'b'"},
  };
  for (const ErrorCase& c : cases) {
    // Names the failing row by its source, since the checks below are the same for all rows.
    SCOPED_TRACE(c.source);
    InputScript script;
    // Without a leftover command in the script, the emptiness check at the end would pass even if
    // a failed parse never touched it.
    script.commands.emplace_back();  // must be cleared on failure
    std::string error;
    EXPECT_FALSE(InputScript::Parse(c.source, "t.script", script, error));
    EXPECT_THAT(error, StartsWith(c.where));
    EXPECT_THAT(error, HasSubstr(c.message));
    EXPECT_TRUE(script.commands.empty());
  }
}

// Script text may hold control bytes or be very long, and it is quoted back in errors. The
// messages must stay on one line, printable and short whatever the script contains.
TEST(InputScriptTest, WordsFromTheScriptAreShownEscapedAndCutInItsMessages) {
  using namespace std::string_view_literals;
  // Far longer than the 300-byte bound checked below, so a message that repeated the word whole
  // would fail.
  const std::string longWord(5000, 'w');
  // The source is a std::string, not a C string, because one row carries a NUL in the middle and
  // its length must survive.
  struct Case {
    std::string source;
    const char* message;  // a part of the one message
  };
  const std::vector<Case> cases = {
      {"key down Spa\x01"
       "ce",
       "key: unknown key name \"Spa\\x01ce\""},
      {"wa\x1b[2Jit 1", "unknown command 'wa\\x1B[2Jit'"},
      {std::string("key down \"Sp\0ce\"", 16), "unknown key name \"Sp\\x00ce\""},
      {"wait 1\rwait 2",
       "the duration must be a whole number of frames (0 or more) or a time "
       "like 1.5s, not '1\\rwait'"},
      {"expect log \"a\\\x7f\"", "unknown escape \\\\x7F in a string"},
      {"expect position A/\xC2\x85/ 1 2 3", "bad object path \"A/\\u0085/\""},
      {"expect " + longWord, "expect: unknown check 'wwwwwwww"},
  };
  for (const Case& c : cases) {
    // Cut to 40 characters so that the 5000-letter row does not flood the test output.
    SCOPED_TRACE(c.source.substr(0, 40));
    InputScript script;
    std::string error;
    EXPECT_FALSE(InputScript::Parse(c.source, "t.script", script, error));
    EXPECT_THAT(error, HasSubstr(c.message));
    EXPECT_LT(error.size(), 300u);
    // Compared as unsigned char because plain char may be signed: a UTF-8 byte of 0x80 or more
    // would then be negative and wrongly fail the lower bound. The bound also rules out newlines,
    // tabs and escape bytes.
    for (char ch : error) {
      EXPECT_GE(static_cast<unsigned char>(ch), 0x20u) << error;
      EXPECT_NE(ch, '\x7f') << error;
    }
  }
}

// --- What lines become ---------------------------------------------------------------------------

TEST(InputScriptTest, CommentsAndBlankLinesAreSkippedAndLinesKeepTheirNumbersAndText) {
  InputScript script = ParseOk(
      "# a recorded session\n"
      "\n"
      "   \t\n"
      "  wait 3   # settle\n"
      "delta 0.02\r\n"
      "frame 0.016#no space needed\n"
      "wait 1.5s");
  EXPECT_EQ(script.file, "t.script");
  // ASSERT rather than EXPECT, because the indexing below would run past the end if commands were
  // missing.
  ASSERT_EQ(script.commands.size(), 4u);
  const ScriptCommand& wait = script.commands[0];
  EXPECT_EQ(wait.line, 4);
  // The kept text is the command alone: the indent, the comment and the spaces before it are gone.
  EXPECT_EQ(wait.text, "wait 3");
  EXPECT_EQ(wait.kind, Kind::WaitFrames);
  EXPECT_EQ(wait.frames, 3);
  EXPECT_EQ(script.commands[1].line, 5);
  // The \r of the CRLF ending must not stay in the text.
  EXPECT_EQ(script.commands[1].text, "delta 0.02");
  EXPECT_EQ(script.commands[1].kind, Kind::Delta);
  EXPECT_DOUBLE_EQ(script.commands[1].seconds, 0.02);
  EXPECT_EQ(script.commands[2].text, "frame 0.016");
  EXPECT_EQ(script.commands[2].kind, Kind::Frame);
  EXPECT_DOUBLE_EQ(script.commands[2].seconds, 0.016);
  // The s suffix selects seconds and allows a fraction. Without it the number counts frames and
  // must be whole, which is why "wait 1.5" is a mistake above.
  EXPECT_EQ(script.commands[3].kind, Kind::WaitSeconds);
  EXPECT_DOUBLE_EQ(script.commands[3].seconds, 1.5);
}

// Two layers of escaping meet here: C++ turns \\\" into \", which the script parser then turns
// into a plain quote. Inside quotes a # is ordinary text; after the closing quote and a space it
// starts a comment.
TEST(InputScriptTest, QuotedStringsKeepSpacesHashesAndEscapes) {
  InputScript script = ParseOk(
      "expect log \"say \\\"hi\\\" # not a comment \\\\ done\"  # a comment\n"
      "expect log-contains \"\"\n"
      "expect pref \"best time\" -3\n"
      "wait-until no-log-contains \"within\" within 2.5s\n");
  ASSERT_EQ(script.commands.size(), 4u);
  EXPECT_EQ(script.commands[0].check.kind, CheckKind::Log);
  EXPECT_EQ(script.commands[0].check.subject, "say \"hi\" # not a comment \\ done");
  // The subject holds the decoded string, while the command's text keeps the quotes and escapes as
  // written in the script.
  EXPECT_EQ(script.commands[0].text, "expect log \"say \\\"hi\\\" # not a comment \\\\ done\"");
  EXPECT_EQ(script.commands[1].check.kind, CheckKind::LogContains);
  // An empty quoted string is an argument that is present but empty, unlike a bare "expect log",
  // which is refused for its missing text.
  EXPECT_EQ(script.commands[1].check.subject, "");
  EXPECT_EQ(script.commands[2].check.kind, CheckKind::Pref);
  EXPECT_EQ(script.commands[2].check.subject, "best time");
  EXPECT_EQ(script.commands[2].check.value, -3);
  const ScriptCommand& until = script.commands[3];
  EXPECT_EQ(until.kind, Kind::WaitUntil);
  EXPECT_EQ(until.check.kind, CheckKind::NoLogContains);
  // The quoted "within" is the text to look for; only the bare word after it introduces the limit.
  EXPECT_EQ(until.check.subject, "within");
  EXPECT_TRUE(until.limitInSeconds);
  EXPECT_DOUBLE_EQ(until.seconds, 2.5);
}

// Compares fields that do not matter to the event's type as well, so a parser that left a stray
// button or key in a touch event would be caught. Positions are compared exactly, without a
// tolerance.
bool SameEvent(const InputEvent& a, const InputEvent& b) {
  return a.type == b.type && a.fingerId == b.fingerId && a.button == b.button &&
         a.position == b.position && a.key == b.key && a.hasFocus == b.hasFocus && a.size == b.size;
}

struct EventCase {
  const char* line;
  // A list, because one line can produce more than one event, and their order counts.
  std::vector<InputEvent> events;
};

TEST(InputScriptTest, EventLinesBecomeTheirInputEvents) {
  using Ev = InputEvent;
  // Both values are exact in binary floating point, so exact comparison works. The negative y also
  // shows that positions are not limited to the screen.
  const glm::vec2 p(12.5f, -3.0f);
  // A mouse press without a button means button 0. The name escape is accepted in lower case, and
  // a quoted "0" is a valid key name. A key press becomes a down followed by an up within the same
  // command.
  const std::vector<EventCase> cases = {
      {"touch down 2 12.5 -3", {Ev::TouchDown(2, p)}},
      {"touch move 2 12.5 -3", {Ev::TouchMove(2, p)}},
      {"touch up 2 12.5 -3", {Ev::TouchUp(2, p)}},
      {"touch cancel 2 12.5 -3", {Ev::TouchCancel(2, p)}},
      {"mouse down 12.5 -3", {Ev::MouseDown(0, p)}},
      {"mouse down 12.5 -3 1", {Ev::MouseDown(1, p)}},
      {"mouse up 12.5 -3 2", {Ev::MouseUp(2, p)}},
      {"mouse move 12.5 -3", {Ev::MouseMove(p)}},
      {"key down escape", {Ev::KeyDown(Key::Escape)}},
      {"key up F12", {Ev::KeyUp(Key::F12)}},
      {"key press \"0\"", {Ev::KeyDown(Key::Num0), Ev::KeyUp(Key::Num0)}},
      {"focus lost", {Ev::Focus(false)}},
      {"focus gained", {Ev::Focus(true)}},
      {"screen 720 1280", {Ev::ScreenSize(720, 1280)}},
      {"quit", {Ev::Quit()}},
  };
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.line);
    InputScript script = ParseOk(c.line);
    ASSERT_EQ(script.commands.size(), 1u);
    const ScriptCommand& command = script.commands[0];
    EXPECT_EQ(command.kind, Kind::Events);
    // Stops on a length mismatch, since the loop below indexes both lists by the expected length.
    ASSERT_EQ(command.events.size(), c.events.size());
    for (std::size_t i = 0; i < c.events.size(); ++i) {
      EXPECT_TRUE(SameEvent(command.events[i], c.events[i])) << "event " << i;
    }
  }
}

TEST(InputScriptTest, ChecksAndLimitsParseIntoTheirFields) {
  InputScript script = ParseOk(
      "expect position Board/Row/Cell 1.5 -2 3e-1\n"
      "expect position Board 0 0 0 0.25\n"
      "expect active Menu/Panel false\n"
      "expect pref sound absent\n"
      "wait-until active Hud true within 0\n"
      "wait-until pref best 7 within 120\n");
  // Guards the indexing below, up to commands[5].
  ASSERT_EQ(script.commands.size(), 6u);
  const ScriptCheck& deep = script.commands[0].check;
  EXPECT_EQ(deep.kind, CheckKind::Position);
  EXPECT_EQ(deep.subject, "Board/Row/Cell");
  EXPECT_EQ(deep.position, Vec3(1.5f, -2.0f, 0.3f));
  // With no fourth number after the coordinates, the tolerance falls back to 1e-4. The second line
  // gives 0.25 and overrides it.
  EXPECT_DOUBLE_EQ(deep.tolerance, 1e-4);
  EXPECT_DOUBLE_EQ(script.commands[1].check.tolerance, 0.25);
  EXPECT_EQ(script.commands[2].check.kind, CheckKind::Active);
  EXPECT_FALSE(script.commands[2].check.active);
  // The bare word absent turns the check into a different kind instead of filling in a value.
  // Quoted, it is refused, as the table of mistakes shows.
  EXPECT_EQ(script.commands[3].check.kind, CheckKind::PrefAbsent);
  EXPECT_EQ(script.commands[3].check.subject, "sound");
  const ScriptCommand& now = script.commands[4];
  EXPECT_EQ(now.kind, Kind::WaitUntil);
  EXPECT_TRUE(now.check.active);
  // A limit without the s suffix counts frames, so it lands in frames and not in seconds. Zero is
  // a valid limit.
  EXPECT_FALSE(now.limitInSeconds);
  EXPECT_EQ(now.frames, 0);
  EXPECT_EQ(script.commands[5].check.value, 7);
  EXPECT_EQ(script.commands[5].frames, 120);
}

// --- Files ---------------------------------------------------------------------------------------

TEST(InputScriptTest, LoadNamesTheFileInItsMessages) {
  // The process id keeps test processes running at the same time out of each other's files.
  const auto dir =
      std::filesystem::temp_directory_path() / ("tovel-script-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string good = (dir / "good.script").string();
  const std::string bad = (dir / "bad.script").string();
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before Load reads it.
  std::ofstream(good) << "wait 2\nkey press Space\n";
  std::ofstream(bad) << "wait 2\nkey press Spacebar\n";

  InputScript script;
  std::string error;
  ASSERT_TRUE(InputScript::Load(good, script, error)) << error;
  EXPECT_EQ(script.file, good);
  EXPECT_EQ(script.commands.size(), 2u);

  // Reuses the script and error of the earlier load. The message must start with the new path, so
  // Load has to replace the old error, not append to it.
  EXPECT_FALSE(InputScript::Load(bad, script, error));
  EXPECT_THAT(error, StartsWith(bad + ":2: key: unknown key name \"Spacebar\""));

  const std::string missing = (dir / "missing.script").string();
  EXPECT_FALSE(InputScript::Load(missing, script, error));
  // Only the start is checked, because the reason that follows may come from the system. There is
  // no line number, as no line was read.
  EXPECT_THAT(error, StartsWith(missing + ": cannot open"));
  std::filesystem::remove_all(dir);
}

// Each of these would otherwise run as a script with nothing to do, or never finish reading.
TEST(InputScriptTest, LoadRefusesWhatCannotBeTheScriptMeant) {
  // The prefix differs from the one in the test above, so the two directories stay apart even
  // within one process.
  const auto dir =
      std::filesystem::temp_directory_path() / ("tovel-scripts-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string empty = (dir / "empty.script").string();
  const std::string notes = (dir / "notes.script").string();
  const std::string large = (dir / "large.script").string();
  const std::string endless = (dir / "endless.script").string();
  // Writes no bytes, but opening the stream creates the file with length zero.
  std::ofstream(empty) << "";
  std::ofstream(notes) << "# only a comment\n\n   \n";
  std::ofstream(large) << "wait 1\n";
  // Grows the file to one byte over the limit without writing the contents out. It begins with a
  // valid command, so its size is what must get it refused.
  std::filesystem::resize_file(large, InputScript::kMaxFileBytes + 1);
  // Reading /dev/zero never reaches an end. The link has an ordinary script name, so the file type
  // must be judged on what it points to, before any reading.
  std::filesystem::create_symlink("/dev/zero", endless);
  struct Case {
    std::string path;
    const char* message;
  };
  const std::vector<Case> cases = {
      {dir.string(), "cannot open the script: is a directory"},
      {"/dev/null", "cannot open the script: not a regular file"},
      {endless, "cannot open the script: not a regular file"},
      {empty, "the script is empty: it holds no commands"},
      {notes, "the script is empty: it holds no commands"},
      {large, "cannot open the script: larger than 32 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    InputScript script;
    // A leftover command, so that the emptiness check below proves Load clears the script on these
    // refusals too.
    script.commands.emplace_back();
    std::string error;
    EXPECT_FALSE(InputScript::Load(c.path, script, error));
    // The whole message is compared, so nothing such as a line number may slip in between the path
    // and the reason.
    EXPECT_EQ(error, c.path + ": " + c.message);
    EXPECT_TRUE(script.commands.empty());
  }
  // Deletes the link itself and does not follow it, so /dev/zero is left alone.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tovel
