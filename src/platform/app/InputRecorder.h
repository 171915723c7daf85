#pragma once
// Writes a session's input as an input script (docs/input-script.md): every event as its script
// line, in the order it reached Input, and one `frame D` line per frame with the delta that
// frame advanced game time by. Played back headless, the same events reach Input before the
// same frames, so the replay goes through the same states.
//
// Numbers are written in their shortest form that reads back as the same value (positions as
// floats, deltas as doubles), so nothing drifts in the replay.

#include <fstream>
#include <string>
#include <string_view>

#include "platform/input/Input.h"

namespace tovel {

// The script line of one event, without a newline: "touch down 0 540 700.5".
std::string ScriptLineOf(const InputEvent& event);
// The script line of one frame: "frame 0.016667".
std::string FrameLineOf(double deltaSeconds);

class InputRecorder {
 public:
  // Starts the file at `path`, replacing it. False with a message naming the file when it
  // cannot be written.
  bool Open(const std::string& path, std::string& error);
  bool IsOpen() const { return _out.is_open(); }

  // A comment line (the text must not hold a line break).
  void Comment(std::string_view text);

  // A script line of the caller's own (a check), written as it stands; no line break in it.
  void Line(std::string_view scriptLine);

  void Event(const InputEvent& event);
  void Frame(double deltaSeconds);

  // Flushes and closes; false with a message when anything could not be written.
  bool Close(std::string& error);

 private:
  std::string _path;
  std::ofstream _out;
};

}  // namespace tovel
