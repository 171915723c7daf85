#pragma once
// Input scripts drive the headless runner: frames to run, input events to feed, and checks on the
// log, the preferences and the scene. docs/input-script.md describes the language; this file
// holds its parsed form and the parser. Everything wrong with a script is reported here, before
// any of it runs.

#include <cstdint>
#include <optional>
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
    Turns,          // the object at path `subject` has `value` quarter turns about the vertical
    Block,          // Position (within `tolerance`) and Turns together
  };
  Kind kind = Kind::Log;
  std::string subject;
  std::int32_t value = 0;  // Pref: the value; Turns, Block: the quarter turns, 0 to 3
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
    // Gestures: one finger's touch events aimed through the main camera, one per frame.
    Tap,         // down on `target`, up in the next frame
    DoubleTap,   // two taps, one event per frame
    Drag,        // down on `target`, moves one step along `axis`, holds, up
    DragCamera,  // down at `from` (or the free strip), `moves` moves by `offset` in all, up
  };
  int line = 0;
  std::string text;  // the line as written, without its comment
  Kind kind = Kind::WaitFrames;
  int frames = 0;
  double seconds = 0.0;
  // WaitUntil, Drag: the limit (or the hold) is `seconds` rather than `frames`.
  bool limitInSeconds = false;
  std::vector<InputEvent> events;
  ScriptCheck check;

  // Gestures.
  std::string target;  // the object path aimed at
  int finger = 0;
  Vec3 axis{0.0f};  // Drag: the world axis of the step, +x, -x, +z or -z as a unit vector
  // Drag: true holds the finger at the target for `frames` (or `seconds`) whatever happens;
  // false holds it until the object has arrived, at most `frames` (or `seconds`) from the press.
  bool hold = false;
  glm::vec2 offset{0.0f};         // DragCamera: the whole move, pixels
  std::optional<glm::vec2> from;  // DragCamera: the press; unset: the strip kept free of blocks
  int moves = 10;                 // DragCamera: equal moves, one per frame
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
