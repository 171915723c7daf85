#pragma once
// Input scripts drive the headless runner: frames to run, input events to feed, and checks on the
// log, the preferences and the scene. docs/input-script.md describes the language; this file
// holds its parsed form and the parser. Everything wrong with a script is reported here, before
// any of it runs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/Input.h"
#include "platform/math/Math.h"

namespace tovel {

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
  };
  Kind kind = Kind::Log;
  std::string subject;
  std::int32_t value = 0;
  Vec3 position{0.0f};
  double tolerance = 1e-4;  // per component
  bool active = true;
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
  };
  int line = 0;
  std::string text;  // the line as written, without its comment
  Kind kind = Kind::WaitFrames;
  int frames = 0;
  double seconds = 0.0;
  bool limitInSeconds = false;  // WaitUntil: the limit is `seconds` rather than `frames`
  std::vector<InputEvent> events;
  ScriptCheck check;
};

struct InputScript {
  std::string file;  // as given to Parse; error and failure messages start with it
  std::vector<ScriptCommand> commands;

  // Parses a whole script. On error returns false and sets `error` to "file:line: message";
  // `out` is then left empty.
  static bool Parse(std::string_view source, std::string file, InputScript& out,
                    std::string& error);
  // Reads and parses the file at `path`, which also names it in messages.
  static bool Load(const std::string& path, InputScript& out, std::string& error);
};

}  // namespace tovel
