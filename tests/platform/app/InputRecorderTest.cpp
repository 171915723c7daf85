// Recorded sessions read back as the events and frames that were recorded, bit for bit: every
// kind of event, awkward positions and deltas, and the file as a whole.

#include "platform/app/InputRecorder.h"

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/app/InputScript.h"
#include "support/TempFolder.h"

namespace tovel {
namespace {

using ::testing::HasSubstr;

// Turns events and frame lengths into script text with ScriptLineOf, FrameLineOf and a whole
// InputRecorder, then reads the text back with InputScript and compares the two. Parse takes a
// single line, Load a finished file. Events are compared here by the fields their type uses, so a
// field that means nothing for a type cannot fail a test. The script line goes along into each
// failure message to show what was written.
void ExpectSameEvent(const InputEvent& read, const InputEvent& written, const std::string& line) {
  EXPECT_EQ(read.type, written.type) << line;
  // Chooses by the written event, the side known to be right, so a misread type fails above and
  // the fields are still checked as intended.
  switch (written.type) {
    case InputEventType::TouchDown:
    case InputEventType::TouchMove:
    case InputEventType::TouchUp:
    case InputEventType::TouchCancel:
      EXPECT_EQ(read.fingerId, written.fingerId) << line;
      EXPECT_EQ(read.position, written.position) << line;
      break;
    case InputEventType::MouseDown:
    case InputEventType::MouseUp:
      EXPECT_EQ(read.button, written.button) << line;
      EXPECT_EQ(read.position, written.position) << line;
      break;
    case InputEventType::MouseMove:
      EXPECT_EQ(read.position, written.position) << line;
      break;
    case InputEventType::KeyDown:
    case InputEventType::KeyUp:
      EXPECT_EQ(read.key, written.key) << line;
      break;
    case InputEventType::Focus:
      EXPECT_EQ(read.hasFocus, written.hasFocus) << line;
      break;
    case InputEventType::ScreenSize:
      EXPECT_EQ(read.size, written.size) << line;
      break;
    case InputEventType::Quit:
      break;
  }
}

TEST(InputRecorder, EveryEventsLineParsesBackToTheSameEvent) {
  // Many of these floats have no short decimal form: 1.0f / 3.0f never ends, and denorm_min, the
  // smallest positive float, would turn into 0 if lines were written with a fixed number of
  // decimals.
  const std::vector<InputEvent> events = {
      InputEvent::TouchDown(0, {540, 700}),
      InputEvent::TouchMove(3, {0.1f, 1919.999f}),
      InputEvent::TouchUp(12, {1e-5f, 3.0e7f}),
      InputEvent::TouchCancel(1, {270.25f, 0.0f}),
      // Pointers dragged out of the window go below zero.
      InputEvent::MouseDown(0, {-3.5f, 1.0f / 3.0f}),
      InputEvent::MouseUp(2, {1079.5f, -0.0f}),
      InputEvent::MouseDown(1, {std::numeric_limits<float>::denorm_min(), 5}),
      InputEvent::MouseMove({123.456f, 789.012f}),
      InputEvent::KeyDown(Key::Escape),
      InputEvent::KeyUp(Key::F12),
      InputEvent::KeyDown(Key::Num0),
      InputEvent::KeyUp(Key::RightControl),
      InputEvent::Focus(false),
      InputEvent::Focus(true),
      InputEvent::ScreenSize(1080, 1920),
      InputEvent::Quit(),
  };
  for (const InputEvent& written : events) {
    const std::string line = ScriptLineOf(written);
    InputScript script;
    std::string error;
    ASSERT_TRUE(InputScript::Parse(line, "recorded", script, error)) << line << ": " << error;
    // One recorded event must come back as one command holding one event. These are ASSERTs
    // because the indexing that follows relies on the sizes.
    ASSERT_EQ(script.commands.size(), 1u) << line;
    ASSERT_EQ(script.commands[0].kind, ScriptCommand::Kind::Events) << line;
    ASSERT_EQ(script.commands[0].events.size(), 1u) << line;
    ExpectSameEvent(script.commands[0].events[0], written, line);
  }
}

TEST(InputRecorder, FrameDeltasParseBackExactly) {
  const double deltas[] = {1.0 / 60.0, 0.016666666666666666, 1.0 / 3.0, 0.1, 1e-9,
                           0.0,        0.0213456789012345,   2.5};
  for (double delta : deltas) {
    const std::string line = FrameLineOf(delta);
    InputScript script;
    std::string error;
    ASSERT_TRUE(InputScript::Parse(line, "recorded", script, error)) << line << ": " << error;
    ASSERT_EQ(script.commands.size(), 1u) << line;
    EXPECT_EQ(script.commands[0].kind, ScriptCommand::Kind::Frame) << line;
    // Asks for the identical double. EXPECT_DOUBLE_EQ would let through a difference of a few
    // units in the last place, and a replay would then run on slightly different time.
    EXPECT_EQ(script.commands[0].seconds, delta) << line;
  }
  // A clock that stepped back still writes a frame a script can hold.
  EXPECT_EQ(FrameLineOf(-0.001), "frame 0");
}

TEST(InputRecorder, TheFileHoldsEachFramesEventsBeforeItsFrameLine) {
  testing::TempFolder folder;
  const std::string path = folder.Path("session.script");
  InputRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.Open(path, error)) << error;
  // Holds quotes, a # and the words "frame 0.5", any of which could be taken for script text. The
  // list of kinds below has no entry for it, so the comment must add no command.
  recorder.Comment("recorded at \"Level0101\" # with a frame 0.5 in it");
  recorder.Event(InputEvent::ScreenSize(720, 1280));
  recorder.Frame(1.0 / 60.0);
  recorder.Event(InputEvent::TouchDown(0, {10, 20}));
  recorder.Event(InputEvent::KeyDown(Key::Space));
  recorder.Frame(0.02);
  recorder.Frame(0.015);
  // Closed before loading, so that the file is complete when it is read.
  ASSERT_TRUE(recorder.Close(error)) << error;

  InputScript script;
  ASSERT_TRUE(InputScript::Load(path, script, error)) << error;
  using Kind = ScriptCommand::Kind;
  // The touch and the key belong to the same frame, yet each is a command of its own: index 0 is
  // the screen size, 1 its frame, 2 the touch, 3 the key, and 4 and 5 the frames of 0.02 and
  // 0.015.
  const std::vector<Kind> kinds = {Kind::Events, Kind::Frame, Kind::Events,
                                   Kind::Events, Kind::Frame, Kind::Frame};
  // A fatal check, since the loop and the lines after it index by these positions.
  ASSERT_EQ(script.commands.size(), kinds.size());
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    EXPECT_EQ(script.commands[i].kind, kinds[i]) << script.commands[i].text;
  }
  EXPECT_EQ(script.commands[0].events[0].size, glm::ivec2(720, 1280));
  EXPECT_EQ(script.commands[2].events[0].type, InputEventType::TouchDown);
  EXPECT_EQ(script.commands[3].events[0].key, Key::Space);
  EXPECT_EQ(script.commands[4].seconds, 0.02);
  EXPECT_EQ(script.commands[5].seconds, 0.015);
}

TEST(InputRecorder, AFileThatCannotBeWrittenIsOneMessageNamingIt) {
  testing::TempFolder folder;
  InputRecorder recorder;
  std::string error;
  // The parent folder does not exist, and Open is expected to fail instead of creating it.
  const std::string path = folder.Path("no-such-folder/session.script");
  EXPECT_FALSE(recorder.Open(path, error));
  EXPECT_THAT(error, HasSubstr(path));
  // Nothing was opened, so nothing is written and closing is no failure.
  recorder.Event(InputEvent::Quit());
  // A caller may therefore go on using the recorder after a failed Open without checking before
  // each call.
  EXPECT_TRUE(recorder.Close(error));
}

}  // namespace
}  // namespace tovel
