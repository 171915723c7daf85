/*
 * Writes input events and frame deltas as lines of an input script, one line per call. The two
 * free functions build the text, and InputRecorder appends it to the file that Open starts. Until
 * Open succeeds and after Close, the writing methods do nothing, so callers need not test for a
 * recording. Write errors are not reported as they happen; Close reports them.
 */
#include "platform/app/InputRecorder.h"

#include <fmt/format.h>

#include "platform/input/Key.h"

namespace tovel {

namespace {
std::string Point(glm::vec2 p) { return fmt::format("{} {}", p.x, p.y); }
}  // namespace

// Arguments stand in the order the script parser reads them: the finger before the point for
// touches, the button after it for the mouse. An unlisted type becomes a comment line, which the
// parser skips.
std::string ScriptLineOf(const InputEvent& event) {
  switch (event.type) {
    case InputEventType::TouchDown:
      return fmt::format("touch down {} {}", event.fingerId, Point(event.position));
    case InputEventType::TouchMove:
      return fmt::format("touch move {} {}", event.fingerId, Point(event.position));
    case InputEventType::TouchUp:
      return fmt::format("touch up {} {}", event.fingerId, Point(event.position));
    case InputEventType::TouchCancel:
      return fmt::format("touch cancel {} {}", event.fingerId, Point(event.position));
    case InputEventType::MouseDown:
      return fmt::format("mouse down {} {}", Point(event.position), event.button);
    case InputEventType::MouseUp:
      return fmt::format("mouse up {} {}", Point(event.position), event.button);
    case InputEventType::MouseMove:
      return fmt::format("mouse move {}", Point(event.position));
    case InputEventType::KeyDown:
      return fmt::format("key down {}", KeyName(event.key));
    case InputEventType::KeyUp:
      return fmt::format("key up {}", KeyName(event.key));
    case InputEventType::Focus:
      return event.hasFocus ? "focus gained" : "focus lost";
    case InputEventType::ScreenSize:
      return fmt::format("screen {} {}", event.size.x, event.size.y);
    case InputEventType::Quit:
      return "quit";
  }
  return "# an event of an unknown kind";
}

// A NaN delta also fails the comparison and is written as 0.
std::string FrameLineOf(double deltaSeconds) {
  // A clock that went backwards (or did not move) still gives a frame the script accepts.
  return fmt::format("frame {}", deltaSeconds > 0.0 ? deltaSeconds : 0.0);
}

// The path is kept because Close names it in its own message.
bool InputRecorder::Open(const std::string& path, std::string& error) {
  _path = path;
  _out.open(path, std::ios::out | std::ios::trunc);
  if (!_out) {
    error = fmt::format("--record {}: cannot write the file", path);
    return false;
  }
  return true;
}

void InputRecorder::Comment(std::string_view text) {
  if (_out.is_open()) _out << "# " << text << '\n';
}

void InputRecorder::Line(std::string_view scriptLine) {
  if (_out.is_open()) _out << scriptLine << '\n';
}

void InputRecorder::Event(const InputEvent& event) {
  if (_out.is_open()) _out << ScriptLineOf(event) << '\n';
}

void InputRecorder::Frame(double deltaSeconds) {
  // Flushed every frame, so a session that crashes still leaves its input up to the crash.
  if (_out.is_open()) _out << FrameLineOf(deltaSeconds) << std::endl;
}

// A stream keeps its error state, so a write that failed at any time since Open shows up here. The
// flush must come before the test, or a failure in the last buffered lines would be missed.
// Without an open file there is nothing to lose, and the result is true.
bool InputRecorder::Close(std::string& error) {
  if (!_out.is_open()) return true;
  _out.flush();
  const bool ok = static_cast<bool>(_out);
  _out.close();
  if (!ok) error = fmt::format("--record {}: writing the file failed", _path);
  return ok;
}

}  // namespace tovel
