/*
 * Turns the text of an input script into a list of commands. Parse cuts the source into lines;
 * ParseLine splits a line into tokens and picks a parser by the first word, and that parser takes
 * its arguments one by one through a ScriptArgs cursor. The checks of `expect` and `wait-until`
 * are looked up the same way in a table of their own. Names are sought in the tables here first,
 * then among the UI's, then in the game's extensions. The first bad line ends the parse:
 * ScriptArgs::Fail puts the command before the message, and Parse puts the file and line before
 * that.
 */
#include "platform/app/InputScript.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <utility>

#include <fmt/format.h>

#include "platform/app/ScriptExtensions.h"
#include "platform/app/UiScriptCommands.h"
#include "platform/assets/JsonFile.h"
#include "platform/core/MessageText.h"
#include "platform/input/Key.h"

namespace tovel {

namespace {

using Token = ScriptToken;

// Splits one line into tokens. Sets `commentAt` to where a comment starts (or the line's end)
// and returns false with `error` set when a string is malformed.
bool Tokenize(std::string_view line, std::vector<Token>& tokens, std::size_t& commentAt,
              std::string& error) {
  // Quoting is remembered in each token, because later steps treat a quoted word as plain text and
  // not as a keyword, number or command name. On failure `tokens` may hold the words read so far.
  auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t i = 0;
  commentAt = line.size();
  while (i < line.size()) {
    char c = line[i];
    if (isSpace(c)) {
      ++i;
      continue;
    }
    // A comment may also follow a word directly: `wait 5#pause` gives the tokens `wait` and `5`.
    // Inside quotes a # is ordinary text, since the string loop below consumes it.
    if (c == '#') {
      commentAt = i;
      return true;
    }
    Token token;
    if (c == '"') {
      token.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char s = line[i++];
        if (s == '"') {
          closed = true;
          break;
        }
        if (s == '\\') {
          // A backslash as the last character leaves the string open, so it is reported as
          // unterminated.
          if (i >= line.size()) break;
          char e = line[i++];
          if (e != '"' && e != '\\') {
            error = fmt::format("unknown escape \\{} in a string (only \\\" and \\\\)",
                                ShowText(std::string_view(&e, 1)));
            return false;
          }
          s = e;
        }
        token.text += s;
      }
      if (!closed) {
        error = "unterminated string";
        return false;
      }
      // Refuses `"a"b`, which would otherwise split silently into two arguments. A comment right
      // after the quote is allowed.
      if (i < line.size() && !isSpace(line[i]) && line[i] != '#') {
        error = "a closing quote must be followed by a space";
        return false;
      }
    } else {
      while (i < line.size() && !isSpace(line[i]) && line[i] != '#') {
        if (line[i] == '"') {
          error = "a quote inside a word; put the whole argument in quotes";
          return false;
        }
        token.text += line[i++];
      }
    }
    tokens.push_back(std::move(token));
  }
  return true;
}

// A token as messages show it: a quoted string in double quotes, a bare word in single ones.
std::string Quote(const Token& token) {
  return token.quoted ? QuoteText(token.text) : fmt::format("'{}'", ShowText(token.text));
}

// Decimal numbers only ("12", "-0.5", "1e-3", ".5"): no hex, inf or nan.
bool IsDecimal(std::string_view s) {
  // Digits on one side of the point are enough, so "5." and ".5" pass while "." does not. An
  // exponent needs at least one digit, so "1e" fails. The final test refuses anything left over,
  // as in "1x".
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool digits = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, digits = true;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, digits = true;
  }
  if (!digits) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    bool exponent = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, exponent = true;
    if (!exponent) return false;
  }
  return i == s.size();
}

// Parses with the classic locale, so a decimal comma in the user's locale cannot change scripts.
std::optional<double> ParseDecimal(std::string_view s) {
  // The shape is checked first because a stream stops at the first character it cannot use and
  // would read "1x" as 1.
  if (!IsDecimal(s)) return std::nullopt;
  std::istringstream in{std::string(s)};
  in.imbue(std::locale::classic());
  double value = 0.0;
  in >> value;
  // Refuses values too large for a double, such as 1e999.
  if (in.fail() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The whole word must be consumed, so "12x" is refused, and so is a number that overflows. Unlike
// ParseDecimal, from_chars takes no leading plus sign.
std::optional<long long> ParseInteger(std::string_view s) {
  long long value = 0;
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// --- Checks ----------------------------------------------------------------------------------

using Args = ScriptArgs;
using CheckParser = bool (*)(Args&, ScriptCheck&);

// Serves three rows of kChecks. What sets them apart is the kind, which ParseCheck has stored
// before it calls this.
bool ParseLogCheck(Args& args, ScriptCheck& check) {
  if (!args.Text("the text", check.subject)) return false;
  return args.End();
}

// The value is a 32-bit integer or the bare word `absent`, which replaces the kind that ParseCheck
// set beforehand. A quoted "absent" falls through to Integer and is refused there.
bool ParsePrefCheck(Args& args, ScriptCheck& check) {
  if (!args.Text("the key", check.subject)) return false;
  const Token* value = args.Peek();
  if (value && !value->quoted && value->text == "absent") {
    check.kind = ScriptCheck::Kind::PrefAbsent;
    std::string ignored;
    // Takes the word that was only peeked at; otherwise End would report it as an unexpected
    // argument.
    args.Text("the value", ignored);
    return args.End();
  }
  long long v = 0;
  if (!args.Integer("the value", std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max(), v)) {
    return false;
  }
  check.value = static_cast<std::int32_t>(v);
  return args.End();
}

bool ParsePositionCheck(Args& args, ScriptCheck& check) {
  double x = 0, y = 0, z = 0;
  if (!args.Path(check.subject) || !args.Number("X", x) || !args.Number("Y", y) ||
      !args.Number("Z", z)) {
    return false;
  }
  check.position = Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
  // The tolerance is optional, and without it the check keeps the default it was made with. Zero
  // is accepted.
  if (args.HasMore()) {
    if (!args.Number("the tolerance", check.tolerance)) return false;
    if (check.tolerance < 0) return args.Fail("the tolerance must not be negative");
  }
  return args.End();
}

bool ParseActiveCheck(Args& args, ScriptCheck& check) {
  int which = 0;
  if (!args.Path(check.subject) || !args.Keyword("the state", {"true", "false"}, which)) {
    return false;
  }
  // Keyword gives the position in the list, so 0 stands for "true"; the order of the list matters.
  check.active = which == 0;
  return args.End();
}

// PATH [CLIP] true|false: a clip is any word that is not the state.
bool ParsePlayingCheck(Args& args, ScriptCheck& check) {
  if (!args.Path(check.subject)) return false;
  const Token* next = args.Peek();
  // A quoted "true" counts as a clip, which lets a clip of that name be checked: `playing Hero
  // "true" false`. A misspelt state is taken for a clip too, and the message is then that the
  // state is missing.
  if (next && (next->quoted || (next->text != "true" && next->text != "false"))) {
    if (!args.Text("the clip", check.clip)) return false;
  }
  int which = 0;
  if (!args.Keyword("the state", {"true", "false"}, which)) return false;
  check.active = which == 0;
  return args.End();
}

// PATH Type._field VALUE: the value is the rest of the line read as JSON, as a scene file would
// hold it ([1, 0, 2] may be written with spaces), or one word or quoted text as a string, so
// that enumeration names need no quotes.
bool ParseFieldCheck(Args& args, ScriptCheck& check) {
  std::string name;
  if (!args.Path(check.subject) || !args.Text("the field (Type._field)", name)) return false;
  // Splits at the first dot, so `A.b.c` gives the type `A` and the field `b.c`. A dot at either
  // end would leave one half empty and is refused.
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) {
    return args.Fail(fmt::format("expects the field as Type._field, got {}", QuoteText(name)));
  }
  check.type = name.substr(0, dot);
  check.field = name.substr(dot + 1);
  if (!args.HasMore()) return args.Fail("missing the value");
  // The first token is kept because the loop below moves past it, and whether it was quoted
  // decides how a single word is read.
  const Token first = *args.Peek();
  std::string text;
  int words = 0;
  // Joins the words with single spaces: `[1, 0, 2]` arrives as three tokens and becomes one JSON
  // text again. The loop takes everything up to the end, so no call to End is needed.
  for (; args.HasMore(); ++words) {
    std::string word;
    args.Text("the value", word);
    text += (words == 0 ? "" : " ") + word;
  }
  // Must come before the JSON attempt: a quoted "5" stays a string, while a bare 5 becomes a
  // number.
  if (words == 1 && first.quoted) {
    check.fieldValue = first.text;
    return true;
  }
  std::string error;
  // A single word that is not JSON, such as an enumeration name, falls back to a string. Several
  // words that are not JSON are an error.
  if (ParseJson(text, check.fieldValue, error)) return true;
  if (words == 1) {
    check.fieldValue = text;
    return true;
  }
  return args.Fail(fmt::format("the value {} is not a scene value: {}", QuoteText(text), error));
}

// One row of kChecks. Rows may share a parser, since the kind is stored separately.
struct CheckSyntax {
  const char* name;
  ScriptCheck::Kind kind;
  CheckParser parse;
};

// A new check of the engine's is one row here and one case in ScriptPlayer::Evaluate; one of
// the game's is registered with ScriptExtensions instead.
const CheckSyntax kChecks[] = {
    {"log", ScriptCheck::Kind::Log, ParseLogCheck},
    {"log-contains", ScriptCheck::Kind::LogContains, ParseLogCheck},
    {"no-log-contains", ScriptCheck::Kind::NoLogContains, ParseLogCheck},
    {"pref", ScriptCheck::Kind::Pref, ParsePrefCheck},
    {"position", ScriptCheck::Kind::Position, ParsePositionCheck},
    {"active", ScriptCheck::Kind::Active, ParseActiveCheck},
    {"playing", ScriptCheck::Kind::Playing, ParsePlayingCheck},
    {"field", ScriptCheck::Kind::Field, ParseFieldCheck},
};

// Parses tokens [first, end) as one check.
bool ParseCheck(const std::string& command, const std::vector<Token>& tokens, std::size_t first,
                std::size_t end, const ScriptExtensions* extensions, ScriptCheck& check,
                std::string& error) {
  // An empty range happens for a bare `expect`, and also for `wait-until within 5`, where nothing
  // stands before the limit.
  if (first >= end) {
    error = fmt::format("{}: missing the check", command);
    return false;
  }
  const Token& name = tokens[first];
  if (!name.quoted) {
    for (const CheckSyntax& syntax : kChecks) {
      if (name.text != syntax.name) continue;
      check.kind = syntax.kind;
      // Both names go into the prefix, so a message reads "expect log: missing the text".
      Args args(fmt::format("{} {}", command, syntax.name), tokens, first + 1, end, error);
      return syntax.parse(args, check);
    }
    // The UI's checks are the engine's, played as the program's are.
    std::unique_ptr<RegisteredCheck> registered = MakeUiCheck(name.text);
    // The game's extensions are asked only when the UI has no check of this name, so a game cannot
    // replace an engine check.
    if (const ScriptExtensions::MakeCheck* make =
            registered || !extensions ? nullptr : extensions->FindCheck(name.text)) {
      registered = (*make)();
    }
    if (registered) {
      Args args(fmt::format("{} {}", command, name.text), tokens, first + 1, end, error);
      // End is called here as well, so a registered check that leaves arguments unread is still an
      // error. End takes nothing, so it does no harm if Parse has called it already.
      if (!registered->Parse(args) || !args.End()) return false;
      check.kind = ScriptCheck::Kind::Registered;
      check.registered = std::move(registered);
      return true;
    }
  }
  // Reached for an unknown name and for a quoted one, which is never looked up. The known names
  // are listed in the order in which they are sought.
  std::string names;
  for (const CheckSyntax& syntax : kChecks)
    names += names.empty() ? syntax.name : std::string(", ") + syntax.name;
  for (const std::string& ui : UiCheckNames()) names += ", " + ui;
  if (extensions) {
    for (const std::string& registered : extensions->CheckNames()) names += ", " + registered;
  }
  error = fmt::format("{}: unknown check {} (known: {})", command, Quote(name), names);
  return false;
}

// --- Commands --------------------------------------------------------------------------------

struct Line {
  // The token list is a local of ParseLine, so a Line must not be kept beyond the parser call it
  // is made for.
  const std::vector<Token>& tokens;  // tokens[0] is the command's name
  const ScriptExtensions* extensions;
  std::string& error;
};

using CommandParser = bool (*)(const Line&, ScriptCommand&);

// Starts at token 1, past the command's name, which serves only as the prefix of messages.
Args ArgsOf(const Line& line) {
  return Args(line.tokens[0].text, line.tokens, 1, line.tokens.size(), line.error);
}

// A duration into the command's `frames` or `seconds`.
bool ParseDuration(Args& args, const char* what, ScriptCommand& command, bool& inSeconds) {
  // Writes just the field that matches the unit and leaves the other as it was, so the caller must
  // record `inSeconds` to tell which one counts.
  ScriptDuration duration;
  if (!args.Duration(what, duration)) return false;
  inSeconds = duration.inSeconds;
  if (inSeconds) {
    command.seconds = duration.seconds;
  } else {
    command.frames = duration.frames;
  }
  return true;
}

// The unit picks the kind: `wait 30` becomes WaitFrames with 30 frames, `wait 1.5s` becomes
// WaitSeconds with 1.5 seconds.
bool ParseWait(const Line& line, ScriptCommand& command) {
  Args args = ArgsOf(line);
  bool inSeconds = false;
  if (!ParseDuration(args, "the duration", command, inSeconds)) return false;
  command.kind = inSeconds ? ScriptCommand::Kind::WaitSeconds : ScriptCommand::Kind::WaitFrames;
  return args.End();
}

bool ParseDelta(const Line& line, ScriptCommand& command) {
  Args args = ArgsOf(line);
  command.kind = ScriptCommand::Kind::Delta;
  if (!args.Number("the delta", command.seconds)) return false;
  // A zero delta would make waits in seconds endless.
  if (command.seconds <= 0) return args.Fail("the delta must be more than 0 seconds");
  return args.End();
}

// Reads the lines FrameLineOf writes. The delta is kept in `seconds`, the same field that `delta`
// and waits in seconds use, so only the kind tells them apart.
bool ParseFrame(const Line& line, ScriptCommand& command) {
  Args args = ArgsOf(line);
  command.kind = ScriptCommand::Kind::Frame;
  if (!args.Number("the delta", command.seconds)) return false;
  // Recordings may hold frames that took no measurable time, so 0 is allowed here.
  if (command.seconds < 0) return args.Fail("the delta must not be negative");
  return args.End();
}

bool ParseTouch(const Line& line, ScriptCommand& command) {
  Args args = ArgsOf(line);
  command.kind = ScriptCommand::Kind::Events;
  int action = 0;
  long long finger = 0;
  glm::vec2 at{0.0f};
  // The position in this list is the action the switch below works on, so the two must change
  // together; `cancel` is index 3 and lands in the default case. The upper limit on the finger
  // makes the cast to int lossless.
  if (!args.Keyword("the action", {"down", "move", "up", "cancel"}, action) ||
      !args.Integer("the finger", 0, std::numeric_limits<int>::max(), finger) || !args.Point(at)) {
    return false;
  }
  int id = static_cast<int>(finger);
  switch (action) {
    case 0:
      command.events.push_back(InputEvent::TouchDown(id, at));
      break;
    case 1:
      command.events.push_back(InputEvent::TouchMove(id, at));
      break;
    case 2:
      command.events.push_back(InputEvent::TouchUp(id, at));
      break;
    default:
      command.events.push_back(InputEvent::TouchCancel(id, at));
      break;
  }
  return args.End();
}

bool ParseMouse(const Line& line, ScriptCommand& command) {
  Args args = ArgsOf(line);
  command.kind = ScriptCommand::Kind::Events;
  int action = 0;
  glm::vec2 at{0.0f};
  if (!args.Keyword("the action", {"down", "up", "move"}, action) || !args.Point(at)) {
    return false;
  }
  // A move has no button, so End refuses `mouse move 10 20 1`.
  if (action == 2) {
    command.events.push_back(InputEvent::MouseMove(at));
    return args.End();
  }
  long long button = 0;
  // The button may be left out and is then 0. The range keeps it below the number of buttons that
  // Input has.
  if (args.HasMore() && !args.Integer("the button", 0, Input::kMouseButtonCount - 1, button)) {
    return false;
  }
  int b = static_cast<int>(button);
  command.events.push_back(action == 0 ? InputEvent::MouseDown(b, at) : InputEvent::MouseUp(b, at));
  return args.End();
}

bool ParseKey(const Line& line, ScriptCommand& command) {
  Args args = ArgsOf(line);
  command.kind = ScriptCommand::Kind::Events;
  int action = 0;
  std::string name;
  if (!args.Keyword("the action", {"down", "up", "press"}, action) ||
      !args.Text("the key name", name)) {
    return false;
  }
  std::optional<Key> key = KeyFromName(name);
  if (!key) return args.Fail(fmt::format("unknown key name {}", QuoteText(name)));
  // A press queues the release behind the down; the input queue holds it for the next frame.
  if (action != 1) command.events.push_back(InputEvent::KeyDown(*key));
  // Down is 0, up is 1 and press is 2, so a press passes both tests and queues two events in this
  // order, while the others queue one.
  if (action != 0) command.events.push_back(InputEvent::KeyUp(*key));
  return args.End();
}

bool ParseFocus(const Line& line, ScriptCommand& command) {
  Args args = ArgsOf(line);
  command.kind = ScriptCommand::Kind::Events;
  int which = 0;
  if (!args.Keyword("the change", {"lost", "gained"}, which)) return false;
  // Index 1 is "gained", the second word in the list above.
  command.events.push_back(InputEvent::Focus(which == 1));
  return args.End();
}

bool ParseScreen(const Line& line, ScriptCommand& command) {
  Args args = ArgsOf(line);
  command.kind = ScriptCommand::Kind::Events;
  long long w = 0, h = 0;
  // Sizes start at 1, so a script cannot set an empty screen, and they end where the casts to int
  // below would lose digits.
  const long long max = std::numeric_limits<int>::max();
  if (!args.Integer("the width", 1, max, w) || !args.Integer("the height", 1, max, h)) {
    return false;
  }
  command.events.push_back(InputEvent::ScreenSize(static_cast<int>(w), static_cast<int>(h)));
  return args.End();
}

bool ParseQuit(const Line& line, ScriptCommand& command) {
  Args args = ArgsOf(line);
  command.kind = ScriptCommand::Kind::Events;
  command.events.push_back(InputEvent::Quit());
  return args.End();
}

// Hands every token after the command's name to ParseCheck, which also refuses leftovers.
bool ParseExpect(const Line& line, ScriptCommand& command) {
  command.kind = ScriptCommand::Kind::Expect;
  return ParseCheck("expect", line.tokens, 1, line.tokens.size(), line.extensions, command.check,
                    line.error);
}

bool ParseWaitUntil(const Line& line, ScriptCommand& command) {
  command.kind = ScriptCommand::Kind::WaitUntil;
  const std::vector<Token>& tokens = line.tokens;
  // For `wait-until active Door true within 2.5s` there are 6 tokens: `within` is token 4, the
  // check gets tokens 1 to 3, and the limit is token 5. The test for fewer than 3 comes first,
  // because n - 2 would wrap around for a single token.
  const std::size_t n = tokens.size();
  // `within` is found from the end, so a quoted "within" in the check stays text.
  if (n < 3 || tokens[n - 2].quoted || tokens[n - 2].text != "within") {
    line.error = "wait-until: missing the limit at the end (within 120, or within 2.5s)";
    return false;
  }
  if (!ParseCheck("wait-until", tokens, 1, n - 2, line.extensions, command.check, line.error)) {
    return false;
  }
  // A cursor over the last token alone, so once ParseDuration has read it nothing can be left
  // over.
  Args limit("wait-until", tokens, n - 1, n, line.error);
  return ParseDuration(limit, "the limit", command, command.limitInSeconds);
}

// --- Gestures --------------------------------------------------------------------------------

bool ParseTap(const Line& line, ScriptCommand& command) {
  Args args = ArgsOf(line);
  // `tap` and `double-tap` share this parser, so the command's name decides the kind.
  command.kind =
      args.Command() == "tap" ? ScriptCommand::Kind::Tap : ScriptCommand::Kind::DoubleTap;
  if (!args.Path(command.target)) return false;
  // Options reads to the end of the line, so no call to End follows.
  return args.Options({"finger"}, [&](int) { return args.Finger(command.finger); });
}

bool ParseDragCamera(const Line& line, ScriptCommand& command) {
  Args args = ArgsOf(line);
  command.kind = ScriptCommand::Kind::DragCamera;
  double dx = 0, dy = 0;
  if (!args.Number("DX", dx) || !args.Number("DY", dy)) return false;
  command.offset = glm::vec2(static_cast<float>(dx), static_cast<float>(dy));
  // The number handed to the lambda is the position in the list: 0 is `from`, 1 is `in`, 2 is
  // `finger`. For `drag-camera 100 -50 in 12 from 540 960` it runs with 1 and sets 12 moves, then
  // with 0 and sets the start point. Options that are not given keep the command's defaults.
  return args.Options({"from", "in", "finger"}, [&](int option) {
    if (option == 2) return args.Finger(command.finger);
    if (option == 0) {
      glm::vec2 at{0.0f};
      if (!args.Point(at)) return false;
      command.from = at;
      return true;
    }
    long long moves = 0;
    if (!args.Integer("the number of moves", 1, std::numeric_limits<int>::max(), moves)) {
      return false;
    }
    command.moves = static_cast<int>(moves);
    return true;
  });
}

struct CommandSyntax {
  const char* name;
  CommandParser parse;
};

// A new command of the engine's is one row here and, for a new kind, one handler in
// ScriptPlayer; a gesture of the game's is registered with ScriptExtensions instead.
const CommandSyntax kCommands[] = {
    {"wait", ParseWait},
    {"delta", ParseDelta},
    {"frame", ParseFrame},
    {"touch", ParseTouch},
    {"mouse", ParseMouse},
    {"key", ParseKey},
    {"focus", ParseFocus},
    {"screen", ParseScreen},
    {"quit", ParseQuit},
    {"expect", ParseExpect},
    {"wait-until", ParseWaitUntil},
    {"tap", ParseTap},
    {"double-tap", ParseTap},
    {"drag-camera", ParseDragCamera},
};

// Has three outcomes: false with `error` set, true with `empty` set for a blank or comment line,
// and true with `command` filled in.
bool ParseLine(std::string_view text, const ScriptExtensions* extensions, ScriptCommand& command,
               bool& empty, std::string& error) {
  std::vector<Token> tokens;
  std::size_t commentAt = 0;
  if (!Tokenize(text, tokens, commentAt, error)) return false;
  empty = tokens.empty();
  if (empty) return true;

  // Keeps the command as it was written, without its comment and outer blanks: `  wait 5  # pause`
  // is stored as `wait 5`. The tokens could not give this back, since their quotes and escapes are
  // already resolved.
  std::string_view written = text.substr(0, commentAt);
  while (!written.empty() && (written.back() == ' ' || written.back() == '\t')) {
    written.remove_suffix(1);
  }
  while (!written.empty() && (written.front() == ' ' || written.front() == '\t')) {
    written.remove_prefix(1);
  }
  command.text = std::string(written);

  const Token& name = tokens[0];
  if (!name.quoted) {
    // The first match settles it: if its parser fails, the line fails, and no other source is
    // tried.
    for (const CommandSyntax& syntax : kCommands) {
      if (name.text == syntax.name) return syntax.parse(Line{tokens, extensions, error}, command);
    }
    std::unique_ptr<RegisteredGesture> gesture = MakeUiGesture(name.text);
    // As with checks, a gesture of the game's is looked up only when the UI has none of that name.
    if (const ScriptExtensions::MakeGesture* make =
            gesture || !extensions ? nullptr : extensions->FindGesture(name.text)) {
      gesture = (*make)();
    }
    if (gesture) {
      Args args(name.text, tokens, 1, tokens.size(), error);
      if (!gesture->Parse(args) || !args.End()) return false;
      command.kind = ScriptCommand::Kind::Gesture;
      command.gesture = std::move(gesture);
      return true;
    }
  }
  // A quoted first word also ends here, so `"wait" 5` is an unknown command.
  error = fmt::format("unknown command {}", Quote(name));
  return false;
}

}  // namespace

// --- Arguments -------------------------------------------------------------------------------

ScriptArgs::ScriptArgs(std::string command, const std::vector<ScriptToken>& tokens,
                       std::size_t first, std::size_t end, std::string& error)
    : _command(std::move(command)), _tokens(tokens), _at(first), _end(end), _error(error) {}

// Takes quoted and bare words alike; a parser that cares about the difference has to Peek first.
bool ScriptArgs::Text(const char* what, std::string& out) {
  const Token* t = Take(what);
  if (!t) return false;
  out = t->text;
  return true;
}

// Gives the position of the match in `choices`, which callers switch on. A quoted word never
// matches.
bool ScriptArgs::Keyword(const char* what, std::initializer_list<const char*> choices, int& out) {
  const Token* t = Take(what);
  if (!t) return false;
  int index = 0;
  std::string list;
  for (const char* choice : choices) {
    if (!t->quoted && t->text == choice) {
      out = index;
      return true;
    }
    // Builds the list for the message: down, up and move become "down, up or move", with "or"
    // before the last choice only.
    if (!list.empty()) list += index + 1 == static_cast<int>(choices.size()) ? " or " : ", ";
    list += choice;
    ++index;
  }
  return Fail(fmt::format("{} must be {}, not {}", what, list, Quote(*t)));
}

// Both limits are inclusive. `out` is written only on success, so a default set by the caller
// survives a failure, and a quoted number is refused.
bool ScriptArgs::Integer(const char* what, long long min, long long max, long long& out) {
  const Token* t = Take(what);
  if (!t) return false;
  std::optional<long long> value = t->quoted ? std::nullopt : ParseInteger(t->text);
  if (!value) return Fail(fmt::format("{} must be a whole number, not {}", what, Quote(*t)));
  if (*value < min || *value > max) {
    return Fail(fmt::format("{} must be in [{}, {}], not {}", what, min, max, *value));
  }
  out = *value;
  return true;
}

bool ScriptArgs::Number(const char* what, double& out) {
  const Token* t = Take(what);
  if (!t) return false;
  std::optional<double> value = t->quoted ? std::nullopt : ParseDecimal(t->text);
  if (!value) return Fail(fmt::format("{} must be a number, not {}", what, Quote(*t)));
  out = *value;
  return true;
}

// Both numbers are read before `out` is touched, so a failure never leaves half a point.
bool ScriptArgs::Point(glm::vec2& out) {
  double x = 0, y = 0;
  if (!Number("X", x) || !Number("Y", y)) return false;
  out = glm::vec2(static_cast<float>(x), static_cast<float>(y));
  return true;
}

bool ScriptArgs::Path(std::string& out) {
  if (!Text("the object path", out)) return false;
  // `World/Door` passes; `/World`, `World/` and `World//Door` do not, as each would hold an empty
  // name. Here `out` already holds the refused text when the call fails.
  if (out.empty() || out.front() == '/' || out.back() == '/' ||
      out.find("//") != std::string::npos) {
    return Fail(fmt::format("bad object path {} (names separated by single slashes)",
                            QuoteText(out, kShownLineLength)));
  }
  return true;
}

bool ScriptArgs::Duration(const char* what, ScriptDuration& out) {
  const Token* t = Take(what);
  if (!t) return false;
  const std::string& word = t->text;
  // "1.5s" loses its last letter and is read as 1.5 seconds. The length test sends a lone "s" to
  // the frame branch, where it fails as a number.
  if (!t->quoted && word.size() > 1 && word.back() == 's') {
    std::optional<double> seconds = ParseDecimal(std::string_view(word).substr(0, word.size() - 1));
    if (seconds && *seconds >= 0) {
      out = ScriptDuration{0, *seconds, true};
      return true;
    }
  } else if (std::optional<long long> frames = t->quoted ? std::nullopt : ParseInteger(word)) {
    if (*frames >= 0 && *frames <= std::numeric_limits<int>::max()) {
      out = ScriptDuration{static_cast<int>(*frames), 0.0, false};
      return true;
    }
  }
  // Shared by every refusal: a quoted word, a negative value, a fraction without the "s", or a
  // frame count too large for an int.
  return Fail(
      fmt::format("{} must be a whole number of frames (0 or more) or a time like 1.5s, not {}",
                  what, Quote(*t)));
}

bool ScriptArgs::Finger(int& out) {
  long long finger = 0;
  if (!Integer("the finger", 0, std::numeric_limits<int>::max(), finger)) return false;
  out = static_cast<int>(finger);
  return true;
}

// Reads name and value pairs in whatever order they come until the arguments run out. `parse` gets
// the option's position in `names` and must take its value itself; if it returns false, it must
// have set the message.
bool ScriptArgs::Options(std::initializer_list<const char*> names,
                         const std::function<bool(int)>& parse) {
  std::vector<bool> seen(names.size(), false);
  while (HasMore()) {
    int index = 0;
    if (!Keyword("an option", names, index)) return false;
    // Without this a repeated option would silently overwrite the first value.
    if (seen[static_cast<std::size_t>(index)]) {
      return Fail(fmt::format("{} given twice", *(names.begin() + index)));
    }
    seen[static_cast<std::size_t>(index)] = true;
    if (!parse(index)) return false;
  }
  return true;
}

// Only looks at the next token and does not take it, so it can be called more than once.
bool ScriptArgs::End() {
  if (_at < _end) return Fail(fmt::format("unexpected argument {}", Quote(_tokens[_at])));
  return true;
}

// Returns false so that parsers can write `return Fail(...)`.
bool ScriptArgs::Fail(const std::string& message) {
  _error = fmt::format("{}: {}", _command, message);
  return false;
}

// Moves past the token even if the caller then finds it unfit, which is fine because a parse does
// not go on after a failure. `what` names the missing argument in the message.
const ScriptToken* ScriptArgs::Take(const char* what) {
  if (_at >= _end) {
    Fail(fmt::format("missing {}", what));
    return nullptr;
  }
  return &_tokens[_at++];
}

// --- Scripts ---------------------------------------------------------------------------------

bool InputScript::Parse(std::string_view source, std::string file, InputScript& out,
                        std::string& error, const ScriptExtensions* extensions) {
  // `out` is emptied at once and filled only at the end, so after a failure it holds an empty
  // script and not the lines before the bad one.
  out = InputScript{};
  InputScript script;
  script.file = std::move(file);
  int lineNumber = 0;
  std::size_t start = 0;
  // The <= lets the empty rest after a final newline count as one more blank line, and the break
  // below then ends the loop. Blank and comment lines are numbered too, so messages match what an
  // editor shows.
  while (start <= source.size()) {
    std::size_t newline = source.find('\n', start);
    std::size_t stop = newline == std::string_view::npos ? source.size() : newline;
    std::string_view text = source.substr(start, stop - start);
    // Accepts files with Windows line endings; a carriage return left in place would become part
    // of the last word.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    ++lineNumber;

    ScriptCommand command;
    command.line = lineNumber;
    bool empty = false;
    std::string message;
    if (!ParseLine(text, extensions, command, empty, message)) {
      error = fmt::format("{}:{}: {}", script.file, lineNumber, message);
      return false;
    }
    if (!empty) script.commands.push_back(std::move(command));
    if (newline == std::string_view::npos) break;
    start = newline + 1;
  }
  out = std::move(script);
  return true;
}

bool InputScript::Load(const std::string& path, InputScript& out, std::string& error,
                       const ScriptExtensions* extensions) {
  out = InputScript{};
  std::string text;
  std::string reason;
  // A folder or a device (/dev/null, /dev/zero) is no script, and an empty file surely not
  // the one meant: either would otherwise run as if it were a script with nothing to do.
  if (!ReadWholeFile(path, kMaxFileBytes, text, reason)) {
    error = fmt::format("{}: cannot open the script: {}", path, reason);
    return false;
  }
  InputScript script;
  if (!Parse(text, path, script, error, extensions)) return false;
  // Parse accepts a source with nothing but comments and blank lines, so that case is refused
  // here, for files only.
  if (script.commands.empty()) {
    error = fmt::format("{}: the script is empty: it holds no commands", path);
    return false;
  }
  out = std::move(script);
  return true;
}

// Asks the same sources as ParseLine, without the game's extensions. The gesture is made only to
// see whether the name exists and is dropped at once.
bool InputScript::IsBuiltInCommand(std::string_view name) {
  for (const CommandSyntax& syntax : kCommands) {
    if (name == syntax.name) return true;
  }
  return MakeUiGesture(name) != nullptr;
}

// The counterpart for checks: true for just the names ParseCheck settles before it turns to the
// extensions.
bool InputScript::IsBuiltInCheck(std::string_view name) {
  for (const CheckSyntax& syntax : kChecks) {
    if (name == syntax.name) return true;
  }
  return MakeUiCheck(name) != nullptr;
}

}  // namespace tovel
