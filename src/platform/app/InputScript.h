#pragma once
// Input scripts drive the headless runner: frames to run, input events to feed, and checks on the
// log, the preferences and the scene. docs/input-script.md describes the language; this file
// holds its parsed form and the parser. Everything wrong with a script is reported here, before
// any of it runs.
//
// The program may add checks and gestures of its own (ScriptExtensions); their parsers read their
// arguments through ScriptArgs, so their mistakes read like the engine's.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/input/Input.h"
#include "platform/math/Math.h"

namespace tovel {

class RegisteredCheck;
class RegisteredGesture;
class ScriptExtensions;

struct ScriptToken {
  std::string text;
  bool quoted = false;  // a quoted string is always text, never a keyword or a number
};

// A frame count ("12") or a game time ("1.5s"), as waits and limits take them.
struct ScriptDuration {
  // Sums of deltas such as six sixtieths fall short of 0.1 by a rounding error; a nanosecond
  // (the clock's own unit) of slack keeps `wait 0.1s` at six frames.
  static constexpr double kSlackSeconds = 1e-9;

  int frames = 0;
  double seconds = 0.0;
  bool inSeconds = false;

  // True once `framesRun` frames, or `secondsRun` seconds of game time, have reached it.
  bool Reached(int framesRun, double secondsRun) const {
    return inSeconds ? secondsRun + kSlackSeconds >= seconds : framesRun >= frames;
  }
};

// The arguments of one command (or check), taken left to right. Each getter returns false after
// setting the error, which names the command and the argument: "tap: missing the object path".
class ScriptArgs {
 public:
  // `command` names the command in messages; tokens [first, end) are its arguments.
  ScriptArgs(std::string command, const std::vector<ScriptToken>& tokens, std::size_t first,
             std::size_t end, std::string& error);

  const std::string& Command() const { return _command; }

  bool Text(const char* what, std::string& out);
  // One of `choices`, as a bare word; `out` is its index.
  bool Keyword(const char* what, std::initializer_list<const char*> choices, int& out);
  bool Integer(const char* what, long long min, long long max, long long& out);
  bool Number(const char* what, double& out);
  bool Point(glm::vec2& out);  // two numbers, X and Y
  // An object path: names separated by single slashes.
  bool Path(std::string& out);
  bool Duration(const char* what, ScriptDuration& out);
  bool Finger(int& out);  // a finger id, 0 or more
  // The options that may follow the arguments: each a bare name and its values, in any order,
  // each at most once, until the arguments run out. `parse` reads the values of the option at
  // `index` in `names`.
  bool Options(std::initializer_list<const char*> names, const std::function<bool(int)>& parse);

  bool HasMore() const { return _at < _end; }
  const ScriptToken* Peek() const { return _at < _end ? &_tokens[_at] : nullptr; }
  // Fails on an argument left over.
  bool End();
  // Sets the error to "COMMAND: message" and returns false.
  bool Fail(const std::string& message);

 private:
  const ScriptToken* Take(const char* what);

  std::string _command;
  const std::vector<ScriptToken>& _tokens;
  std::size_t _at;
  std::size_t _end;
  std::string& _error;
};

// A condition on the game's state, as `expect` and `wait-until` state it.
struct ScriptCheck {
  enum class Kind {
    Log,            // a log line equal to `subject`
    LogContains,    // a log line containing `subject`
    NoLogContains,  // no log line containing `subject`
    Pref,           // preference `subject` holds `value`
    PrefAbsent,     // preference `subject` is not set
    Position,       // the object at path `subject` is at `position`, within `tolerance`
    Active,         // the object at path `subject` is active in hierarchy exactly when `active`
    Playing,        // a sound source on the object at `subject` (holding `clip`, when set) is
                    // playing exactly when `active`
    Field,          // the registered field `field` of the first `type` on the object at `subject`
                    // holds `value`
    Registered,     // one of the UI's checks or of the program's: `registered`
  };
  Kind kind = Kind::Log;
  std::string subject;
  std::int32_t value = 0;  // Pref: the value
  Vec3 position{0.0f};
  double tolerance = 1e-4;  // per component
  bool active = true;
  std::string clip;           // Playing: the clip's content path; empty for any
  std::string type;           // Field: the registered component type
  std::string field;          // Field: the field's name
  nlohmann::json fieldValue;  // Field: the value, as a scene file writes it
  std::shared_ptr<const RegisteredCheck> registered;  // as its parser left it
};

struct ScriptCommand {
  enum class Kind {
    WaitFrames,   // runs `frames` frames
    WaitSeconds,  // runs frames until `seconds` of game time have passed
    Delta,        // `seconds` becomes the delta of the frames that follow
    Frame,        // runs one frame with a delta of `seconds`
    Events,       // pushes `events` in order
    Expect,       // `check` must hold now
    WaitUntil,    // runs frames until `check` holds, at most `frames` (or `seconds`)
    // Gestures: one finger's touch events aimed through the main camera, one per frame.
    Tap,         // down on `target`, up in the next frame
    DoubleTap,   // two taps, one event per frame
    DragCamera,  // down at `from` (or the free strip), `moves` moves by `offset` in all, up
    Gesture,     // one of the UI's gestures or of the program's: `gesture`
  };
  int line = 0;
  std::string text;  // the line as written, without its comment
  Kind kind = Kind::WaitFrames;
  int frames = 0;
  double seconds = 0.0;
  bool limitInSeconds = false;  // WaitUntil: the limit is `seconds` rather than `frames`
  std::vector<InputEvent> events;
  ScriptCheck check;

  // Gestures.
  std::string target;  // the object path aimed at
  int finger = 0;
  glm::vec2 offset{0.0f};         // DragCamera: the whole move, pixels
  std::optional<glm::vec2> from;  // DragCamera: the press; unset: the strip kept free of blocks
  int moves = 10;                 // DragCamera: equal moves, one per frame
  std::shared_ptr<const RegisteredGesture> gesture;  // Gesture: as its parser left it
};

struct InputScript {
  std::string file;  // as given to Parse; error and failure messages start with it
  std::vector<ScriptCommand> commands;

  // Parses a whole script, knowing the engine's commands and checks and those of `extensions`
  // (when given). On error returns false and sets `error` to "file:line: message"; `out` is
  // then left empty.
  static bool Parse(std::string_view source, std::string file, InputScript& out, std::string& error,
                    const ScriptExtensions* extensions = nullptr);
  // The largest script file read: a recording of several hours of play (a frame line and a few
  // events per frame, about 10 MB an hour at 60 frames a second).
  static constexpr std::size_t kMaxFileBytes = std::size_t{32} << 20;

  // Reads and parses the file at `path`, which also names it in messages. The file must be a
  // regular file of at most kMaxFileBytes bytes holding at least one command.
  static bool Load(const std::string& path, InputScript& out, std::string& error,
                   const ScriptExtensions* extensions = nullptr);

  // The names of the engine's own commands (`wait`, `tap`, `press`, ...) and checks (`log`,
  // `text`, ...), the UI's (UiScriptCommands.h) included.
  static bool IsBuiltInCommand(std::string_view name);
  static bool IsBuiltInCheck(std::string_view name);
};

}  // namespace tovel
