// Playing input scripts against a live runtime: events reaching Input in the right frame, waits
// asking for the right frames, and checks passing or stopping the run with a useful message.

#include "platform/app/ScriptPlayer.h"
#include "platform/store/MemoryPreferenceStore.h"

#include <cstdint>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Registry.h"
#include "support/Harness.h"
#include "support/PlayScript.h"

namespace tovel {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using StepKind = ScriptPlayer::Step::Kind;

// Plays short text scripts against a live runtime and compares how each run ended, which frame
// lengths it asked for, and what Input, the clock, the log or the objects held. Most tests are
// tables: a row pairs a script with the state, error or frames expected, and a loop sends it
// through Play and judges it with ExpectOutcome. Tables whose scripts run frames restart the
// runtime for each row and then make the objects that row needs. Tables of checks that run no
// frame build their objects once and share them. Probe and Ticker act from inside a frame, where a
// look after the run would come too late.
constexpr double kSixtieth = 1.0 / 60.0;

// Runs `onUpdate` in every Update, so a test can act or look at the frame from inside it.
class Probe : public Component {
 public:
  std::function<void()> onUpdate;
  void Update() override {
    // Calling an empty std::function throws, so a Probe that was given nothing to do must be
    // skipped here.
    if (onUpdate) onUpdate();
  }
};

// Logs "tick 1", "tick 2", ... one line per frame.
class Ticker : public Component {
 public:
  // Counting before formatting makes the number equal to the frames this component has updated in,
  // so a script can name the fifth frame as "tick 5".
  void Update() override { Log::Format("tick {}", ++_count); }

 private:
  int _count = 0;
};

using MapPrefs = MemoryPreferenceStore;

class ScriptPlayerTest : public testing::RuntimeTest {
 protected:
  using Result = testing::ScriptResult;

  // Plays `source` to its end, running the frames it asks for.
  Result Play(std::string_view source, const PreferenceStore* prefs = nullptr) {
    // The script runs on the fixture's own runtime, so objects made before the call take part in
    // its frames and can be examined after it. With a null `prefs` the run has no store, and a
    // pref check then fails with a message of its own.
    return testing::PlayScript(runtime(), source, prefs);
  }

  // Fails the test, with the message, unless `result` matches `error` ("" for a finished run).
  static void ExpectOutcome(const Result& result, const std::string& error) {
    // An expected error is matched as a part of the message, so a row may give all of it from
    // "t.script:1:" on, or just the telling words. The checks are EXPECTs, so one bad row does not
    // keep the rest of its table from running.
    if (error.empty()) {
      // Printing the error here shows why a script stopped when it should have finished; the two
      // enum values alone would not.
      EXPECT_EQ(result.end, StepKind::Finished) << result.error;
      EXPECT_EQ(result.error, "");
    } else {
      EXPECT_EQ(result.end, StepKind::Failed);
      EXPECT_THAT(result.error, HasSubstr(error));
    }
  }
};

// --- Events -----------------------------------------------------------------------------------

struct InputCase {
  const char* script;
  std::function<bool(const Input&)> holds;  // on Input after the script's last frame
};

// An event line runs no frame by itself; the `wait` after it does, and the predicate then reads
// Input as the last frame left it. That is why the second step of a row needs its own `wait 1`:
// down, wait, move, wait ends on Moved, with Began already a frame old.
TEST_F(ScriptPlayerTest, EachEventReachesInputInTheFrameAfterIt) {
  auto touchIs = [](int finger, TouchPhase phase, glm::vec2 at) {
    // Captured by value, because the predicate is kept in the table and called long after
    // `finger`, `phase` and `at` are gone.
    return [=](const Input& in) {
      return in.TouchCount() == 1 && in.GetTouch(0).fingerId == finger &&
             in.GetTouch(0).phase == phase && in.GetTouch(0).position == at;
    };
  };
  const std::string touched = "touch down 3 10 20\nwait 1\n";
  const std::vector<InputCase> cases = {
      {"touch down 3 10 20\nwait 1", touchIs(3, TouchPhase::Began, {10, 20})},
      {"touch down 3 10 20\nwait 1\ntouch move 3 15.5 25\nwait 1",
       [](const Input& in) {
         // From (10, 20) to (15.5, 25) is a step of (5.5, 5). These numbers are exact in binary,
         // so comparing with == is sound.
         return in.TouchCount() == 1 && in.GetTouch(0).phase == TouchPhase::Moved &&
                in.GetTouch(0).deltaPosition == glm::vec2(5.5f, 5.0f);
       }},
      {"touch down 3 10 20\nwait 1\ntouch up 3 10 20\nwait 1",
       touchIs(3, TouchPhase::Ended, {10, 20})},
      {"touch down 3 10 20\nwait 1\ntouch cancel 3 10 20\nwait 1",
       touchIs(3, TouchPhase::Canceled, {10, 20})},
      {"touch down 0 1 1\ntouch down 1 2 2\nwait 1",
       [](const Input& in) {
         // The index in the touch list is not the finger id. They agree here since finger 0 went
         // down first; in the rows above, finger 3 sits at index 0.
         return in.TouchCount() == 2 && in.GetTouch(1).fingerId == 1 &&
                in.GetTouch(1).position == glm::vec2(2, 2);
       }},
      {"mouse down 5 6\nwait 1",
       [](const Input& in) {
         // A mouse line without a button number means button 0. The rows below give 1 and 2 as the
         // third number.
         return in.GetMouseButtonDown(0) && !in.GetMouseButton(1) &&
                in.MousePosition() == glm::vec2(5, 6);
       }},
      {"mouse down 5 6 1\nwait 1",
       [](const Input& in) { return in.GetMouseButtonDown(1) && !in.GetMouseButton(0); }},
      {"mouse down 5 6 2\nwait 1\nmouse up 7 8 2\nwait 1",
       [](const Input& in) {
         // The release carries a position too, so the pointer ends at (7, 8) without a move event.
         return in.GetMouseButtonUp(2) && !in.GetMouseButton(2) &&
                in.MousePosition() == glm::vec2(7, 8);
       }},
      {"mouse move 7 8\nwait 1",
       [](const Input& in) {
         return in.MousePosition() == glm::vec2(7, 8) && !in.GetMouseButton(0);
       }},
      {"key down Left\nwait 1",
       [](const Input& in) { return in.GetKeyDown(Key::Left) && in.GetKey(Key::Left); }},
      {"key down Left\nwait 1\nkey up left\nwait 1",
       [](const Input& in) { return in.GetKeyUp(Key::Left) && !in.GetKey(Key::Left); }},
      {"focus lost\nwait 1",
       [](const Input& in) { return !in.HasFocus() && in.FocusChangedThisFrame() == false; }},
      {"focus lost\nwait 1\nfocus gained\nwait 1",
       [](const Input& in) { return in.HasFocus() && in.FocusChangedThisFrame() == true; }},
      {"screen 800 600\nwait 1",
       [](const Input& in) { return in.ScreenSize() == glm::ivec2(800, 600); }},
      {"quit\nwait 1", [](const Input& in) { return in.QuitRequested(); }},
      // Nothing runs after the last event, so it stays queued.
      {"wait 1\ntouch down 0 1 1",
       [](const Input& in) { return in.TouchCount() == 0 && in.HasPendingEvents(); }},
  };
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.script);
    // Input remembers what is held. The first two rows both end with finger 3 still down and the
    // next ones press it again, so each row needs a runtime that has seen no events.
    RestartRuntime();
    ExpectOutcome(Play(c.script), "");
    EXPECT_TRUE(c.holds(input()));
  }
}

// Both ends of the key press are queued before the first frame, yet the release shows up one frame
// after the press. The click behaves the same way when its two lines have no wait between them.
// The five frames come from `wait 3` and `wait 2`: press, release, nothing, click down, click up.
TEST_F(ScriptPlayerTest, APressIsReleasedInTheFollowingFrameAsIsAClickGivenInOneGap) {
  std::vector<std::string> frames;
  // The probe records each frame as it happens, since after Play has returned Input shows just the
  // last of the five.
  Make("Probe").AddComponent<Probe>().onUpdate = [&] {
    const Input& in = input();
    std::string seen;
    if (in.GetKeyDown(Key::A)) seen += "A down ";
    if (in.GetKey(Key::A)) seen += "A held ";
    if (in.GetKeyUp(Key::A)) seen += "A up ";
    if (in.GetMouseButtonDown(0)) seen += "click down ";
    if (in.GetMouseButtonUp(0)) seen += "click up ";
    // A quiet frame is pushed as an empty string, so it keeps its place in the list and proves
    // that the key was not still held in the third frame.
    frames.push_back(seen);
  };
  ExpectOutcome(Play("key press a\nwait 3\nmouse down 4 4\nmouse up 4 4\nwait 2"), "");
  EXPECT_THAT(frames, ElementsAre("A down A held ", "A up ", "", "click down ", "click up "));
}

// --- Frames and time ----------------------------------------------------------------------------

struct WaitCase {
  const char* script;
  // Seconds per frame in the order they were asked for, so the length of the list is also the
  // number of frames.
  std::vector<double> deltas;
};

// A wait in seconds runs whole frames until their sum reaches the time, and may therefore
// overshoot: three frames of 0.03 give 0.09, which is short of 0.1, so a fourth runs. With a delta
// of 0.5 each frame counts as a third of a second, so two give 0.667 and a wait of 0.9 needs
// three, although the delta asked for stays 0.5.
TEST_F(ScriptPlayerTest, WaitsAskForExactlyTheFramesTheyNeed) {
  const double s = kSixtieth;
  const std::vector<WaitCase> cases = {
      {"wait 3", {s, s, s}},
      {"wait 0", {}},
      {"wait 0s", {}},
      // Six sixtieths sum to just under 0.1 in floating point; that is still 0.1 s.
      {"wait 0.1s", {s, s, s, s, s, s}},
      {"delta 0.05\nwait 0.1s", {0.05, 0.05}},
      {"delta 0.03\nwait 0.1s", {0.03, 0.03, 0.03, 0.03}},
      // The clock counts at most a third of a second per frame.
      {"delta 0.5\nwait 0.9s", {0.5, 0.5, 0.5}},
      {"wait 2\ndelta 0.1\nwait 0.2s", {s, s, 0.1, 0.1}},
      // A frame line has its own delta and leaves the current one alone.
      {"frame 0.25\nwait 2", {0.25, s, s}},
      {"delta 0.02\nframe 0.1\nframe 0\nwait 1", {0.1, 0.0, 0.02}},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.script);
    RestartRuntime();
    Result result = Play(c.script);
    ExpectOutcome(result, "");
    // The doubles are compared exactly, so 0.05 in a script has to come out as the same double as
    // 0.05 in the table. An empty list asserts that waiting for nothing runs no frame at all.
    EXPECT_THAT(result.deltas, ElementsAreArray(c.deltas));
  }
}

TEST_F(ScriptPlayerTest, FrameDeltasBecomeTheGameClock) {
  std::vector<float> seen;
  Make("Probe").AddComponent<Probe>().onUpdate = [&] { seen.push_back(Time::deltaTime()); };
  ExpectOutcome(Play("frame 0.25\nframe 0.05\nframe 0.1"), "");
  // Each frame sees the delta by which time last advanced.
  EXPECT_THAT(seen, ElementsAre(0.0f, 0.25f, 0.05f));
  // 0.25 + 0.05 + 0.1 is 0.4 s, so the last delta is on the clock although no Update has seen it
  // yet. All three are below the third of a second at which a frame is capped, so nothing is cut
  // off the sum.
  EXPECT_EQ(runtime().Clock().FrameTimeNs(), 400'000'000);
  EXPECT_EQ(runtime().Clock().FrameCount(), 3u);
}

// --- Checks ------------------------------------------------------------------------------------

struct CheckCase {
  const char* script;
  std::string error;  // "" when the script must finish
};

TEST_F(ScriptPlayerTest, LogChecksSeeTheLinesSinceTheScriptStarted) {
  const std::vector<CheckCase> cases = {
      {"wait 1\nexpect log \"tick 1\"", ""},
      {"wait 1\nexpect log \"tick\"",
       "t.script:2: check failed: expect log \"tick\": no line is equal to it among the 1 line "
       "logged since the script started (the last: \"tick 1\")"},
      {"wait 1\nexpect log-contains \"ick 1\"", ""},
      // Checks run when reached: no frame has run yet.
      {"expect log-contains \"tick\"",
       "t.script:1: check failed: expect log-contains \"tick\": no line contains it among the 0 "
       "lines"},
      {"expect log-contains \"before\"", "no line contains it"},
      {"wait 2\nexpect no-log-contains \"tick 3\"", ""},
      {"wait 3\nexpect no-log-contains \"tick 3\"",
       "t.script:2: check failed: expect no-log-contains \"tick 3\": this line contains it: "
       "\"tick 3\""},
      {"wait 1 # settle\n\nexpect log \"tick 2\"   # too early",
       "t.script:3: check failed: expect log \"tick 2\": no line"},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.script);
    RestartRuntime();
    // Logged before Play starts the script, so the row looking for "before" shows that older lines
    // do not count.
    Log::Line("before the script");
    // Made after the restart, so that each row has a ticker of its own starting at 1.
    Make("Ticker").AddComponent<Ticker>();
    ExpectOutcome(Play(c.script), c.error);
  }
}

// A logged line or a script line may hold anything; the failure stays one line.
TEST_F(ScriptPlayerTest, FailuresShowLoggedLinesAndTheScriptLineEscaped) {
  // One log line with a newline, an escape character and a thousand letters: quoted as it stands,
  // it would spread the failure over several lines and flood the output.
  Make("Probe").AddComponent<Probe>().onUpdate = [] {
    Log::Line("tick\ncheck passed\x1b[0m " + std::string(1000, 'z'));
  };
  const Result result = Play("wait 1\nexpect log \"\x01tock\"");
  ExpectOutcome(result,
                "t.script:2: check failed: expect log \"\\x01tock\": no line is equal to "
                "it among the 1 line logged since the script started (the last: "
                "\"tick\\ncheck passed\\x1B[0m zzzz");
  EXPECT_EQ(result.error.find('\n'), std::string::npos);
  // The run of z alone is longer than this, so the limit holds only if the quoted line was cut
  // short.
  EXPECT_LT(result.error.size(), 400u);

  RestartRuntime();
  // The literal is split because a hex escape takes in every hex digit that follows it: in one
  // piece, the "a" of "ard" would become part of the character.
  ExpectOutcome(Play("expect position Bo\x01"
                     "ard/Marker 1 2 3"),
                "no object at \"Bo\\x01ard/Marker\": no object is named \"Bo\\x01ard\"");
}

TEST_F(ScriptPlayerTest, PrefChecksTellAbsentFromZero) {
  // One store serves all rows, since these checks just read it. A stored 0 and a missing name must
  // stay apart: `zero 0` passes, `missing 0` fails as absent, and `missing absent` passes.
  MapPrefs prefs;
  prefs.SetInt("best", 3);
  prefs.SetInt("zero", 0);
  const std::vector<CheckCase> cases = {
      {"expect pref best 3", ""},
      {"expect pref zero 0", ""},
      {"expect pref best 4", "t.script:1: check failed: expect pref best 4: it holds 3"},
      {"expect pref missing 0", "t.script:1: check failed: expect pref missing 0: it is absent"},
      {"expect pref missing absent", ""},
      {"expect pref best absent", "check failed: expect pref best absent: it holds 3"},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.script);
    ExpectOutcome(Play(c.script, &prefs), c.error);
  }
  // The same line passed above with a store. Without one it has to fail, as the answer is unknown
  // rather than absent.
  ExpectOutcome(Play("expect pref best 3", nullptr),
                "check failed: expect pref best 3: this run has no preference store");
}

TEST_F(ScriptPlayerTest, ObjectChecksUseWorldPositionsAndActiveObjectsFirst) {
  Object& board = Make("Board");
  board.GetTransform().SetLocalPosition({1, 2, 3});
  board.GetTransform().SetLocalEulerAngles({0, 90, 0});  // local +X now points along -Z
  Object& row = Make("Row", &board);
  row.GetTransform().SetLocalPosition({0, 1, 0});
  // In the world this is (1, 3, 2.5): Board and Row give y = 2 + 1, and Board's quarter turn sends
  // the 0.5 along X to -0.5 along Z, so z = 3 - 0.5. The row expecting (1.5, 3, 3) is the answer
  // one would get by ignoring the turn, and it must fail.
  Make("Cell", &row).GetTransform().SetLocalPosition({0.5f, 0, 0});
  Object& hidden = Make("Hidden", &board);
  // Inner is not switched off itself. It counts as inactive because its parent is, which the
  // Board/Hidden/Inner row checks.
  Make("Inner", &hidden);
  hidden.SetActive(false);
  // The first "Dup" is inactive, so the name finds the second.
  Object& inactiveDup = Make("Dup");
  // Far away from the second "Dup", so that the position check tells which of the two was found.
  inactiveDup.GetTransform().SetLocalPosition({9, 9, 9});
  inactiveDup.SetActive(false);
  Make("Dup").GetTransform().SetLocalPosition({4, 5, 6});

  // Without a fourth number the check allows a small difference: 0.00005 passes and 0.001 does
  // not. A fourth number sets the allowance, so 0.001 passes under 0.01. A failed path names the
  // part that broke, so "Board/Row" having no "Nope" reads differently from "Board" having none.
  const std::vector<CheckCase> cases = {
      {"expect position Board/Row/Cell 1 3 2.5", ""},
      {"expect position Board/Row/Cell 1.00005 3 2.49995", ""},
      {"expect position Board/Row/Cell 1.001 3 2.5",
       "t.script:1: check failed: expect position Board/Row/Cell 1.001 3 2.5: it is at ("},
      {"expect position Board/Row/Cell 1.001 3 2.5 0.01", ""},
      {"expect position Board/Row/Cell 1.5 3 3", "it is at ("},
      {"expect position Board/Row/Nope 0 0 0",
       "no object at \"Board/Row/Nope\": \"Board/Row\" has no child \"Nope\""},
      {"expect position Board/Nope/Cell 0 0 0", "\"Board\" has no child \"Nope\""},
      {"expect position Nope/Row 0 0 0", "no object at \"Nope/Row\": no object is named \"Nope\""},
      {"expect position Dup 4 5 6", ""},
      {"expect active Board true", ""},
      {"expect active Board false",
       "t.script:1: check failed: expect active Board false: it is active"},
      {"expect active Board/Hidden false", ""},
      {"expect active Board/Hidden true",
       "check failed: expect active Board/Hidden true: it is "
       "inactive"},
      {"expect active Board/Hidden/Inner false", ""},
      // An inactive object is still found by its own name when no active one has it.
      {"expect active Hidden false", ""},
      {"expect active Hidden true", "check failed: expect active Hidden true: it is inactive"},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.script);
    // No restart between rows, since every row reads the objects built above.
    ExpectOutcome(Play(c.script), c.error);
  }
}

// `expect playing` looks at the sound sources on the object, all of them or those holding the
// clip named.
TEST_F(ScriptPlayerTest, PlayingChecksSeeTheSourcesOfTheObject) {
  // Make returns a reference to an object that lives on in the runtime, so its address can be used
  // as the parent right away.
  Object& sounds = Make("Sounds", &Make("Crate"));
  auto holding = [&sounds](const char* path) -> AudioSource& {
    // Each call adds one more source to the same object, so "Sounds" ends up with two that hold
    // different clips.
    AudioSource& source = sounds.AddComponent<AudioSource>();
    AssetRef<AudioClip> clip;
    // Checks and messages name a clip by this path; the name "clip" given to the AudioClip itself
    // appears in neither.
    clip.path = path;
    // The samples are made in memory, so the test needs no sound file.
    clip.asset = std::make_shared<AudioClip>("clip", 1000, 1, std::vector<std::int16_t>(1000, 0));
    source.SetClip(clip);
    return source;
  };
  holding("sounds/move.wav");
  // Just this source is started. Without a clip in the line, one playing source is enough for
  // `true`; naming sounds/move.wav narrows the check to the silent one.
  holding("sounds/push.wav").Play();
  Make("Quiet");

  // Expecting `false` is not met by a lack of sources: a clip that no source holds, or an object
  // with no source at all, fails the check. A mistyped path can therefore not pass for silence.
  const std::vector<CheckCase> cases = {
      {"expect playing Crate/Sounds true", ""},
      {"expect playing Crate/Sounds sounds/push.wav true", ""},
      {"expect playing Crate/Sounds sounds/move.wav false", ""},
      {"expect playing Crate/Sounds false",
       "expect playing Crate/Sounds false: playing: "
       "sounds/push.wav"},
      {"expect playing Crate/Sounds sounds/move.wav true",
       "expect playing Crate/Sounds sounds/move.wav true: nothing is playing"},
      {"expect playing Crate/Sounds sounds/tap.wav false",
       "none of its sound sources holds it (they hold: sounds/move.wav, sounds/push.wav)"},
      {"expect playing Quiet false", "expect playing Quiet false: it has no sound source"},
      {"expect playing Nope true", "no object is named \"Nope\""},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.script);
    ExpectOutcome(Play(c.script), c.error);
  }
}

// Busy comes second and so has the value 1, which the row writing the mode as a number relies on.
enum class GaugeMode { Idle, Busy };

// Has one field for each sort of value to compare: flag, integer, float, rotation, enum, object
// reference and list. They are public so that the test can set them and take pointers to them for
// the registry.
class Gauge : public Component {
 public:
  bool _on = false;
  std::int32_t _count = 0;
  float _speed = 0.0f;
  Quat _turn = math::Euler(0, 0, 0);
  GaugeMode _mode = GaugeMode::Idle;
  Ref<Object> _target;
  std::vector<std::int32_t> _steps;
};

// `expect field` reads the expected value as a scene file's, so every way of writing one value
// compares the same, and says what the field holds when it differs.
TEST_F(ScriptPlayerTest, FieldChecksCompareRegisteredFieldsAsSceneValues) {
  // These names are the ones a script may write, and a wrong one is answered with the list in this
  // order.
  registry().RegisterEnum<GaugeMode>("GaugeMode",
                                     {{"Idle", GaugeMode::Idle}, {"Busy", GaugeMode::Busy}});
  registry()
      .Register<Gauge>("Gauge")
      .Field("_on", &Gauge::_on)
      .Field("_count", &Gauge::_count)
      .Field("_speed", &Gauge::_speed)
      .Field("_turn", &Gauge::_turn)
      .Field("_mode", &Gauge::_mode)
      .Field("_target", &Gauge::_target)
      .Field("_steps", &Gauge::_steps);
  Object& dial = Make("Dial");
  Object& needle = Make("Needle", &dial);
  Gauge& gauge = dial.AddComponent<Gauge>();
  gauge._on = true;
  gauge._count = 3;
  // 1.50004 is accepted for this and 1.501 is not, so floats are compared with a little room.
  gauge._speed = 1.5f;
  // Half of 270 is 135 degrees, which gives y = 0.7071068 and w = -0.7071068. The quaternion in
  // the table, x, y, z, w with both signs turned round, belongs to -90 degrees; a quaternion and
  // its negative are the same rotation, so each spelling has to match.
  gauge._turn = math::Euler(0, 270, 0);
  gauge._mode = GaugeMode::Busy;
  // A reference is written as the path of its object, here "Dial/Needle", and an empty one as
  // null.
  gauge._target = &needle;
  gauge._steps = {1, 2};

  // A value that cannot be read as the field's type fails differently from one that reads but
  // differs: `true` for _count does not fit, while 4 is told that the field holds 3. 3.0 is a
  // whole number and fits.
  const std::vector<CheckCase> cases = {
      {"expect field Dial Gauge._on true", ""},
      {"expect field Dial Gauge._on false", "expect field Dial Gauge._on false: it holds true"},
      {"expect field Dial Gauge._count 3", ""},
      {"expect field Dial Gauge._count 3.0", ""},
      {"expect field Dial Gauge._count 4", "it holds 3"},
      {"expect field Dial Gauge._speed 1.50004", ""},
      {"expect field Dial Gauge._speed 1.501", "it holds 1.5"},
      // One rotation, written as Euler degrees either way round or as a quaternion.
      {"expect field Dial Gauge._turn [0, 270, 0]", ""},
      {"expect field Dial Gauge._turn [0, -90, 0]", ""},
      {"expect field Dial Gauge._turn [0, -0.7071068, 0, 0.7071068]", ""},
      {"expect field Dial Gauge._turn [0, 90, 0]", "it holds [0.0,270.0,0.0]"},
      {"expect field Dial Gauge._mode Busy", ""},
      {"expect field Dial Gauge._mode \"Busy\"", ""},
      {"expect field Dial Gauge._mode 1", ""},
      {"expect field Dial Gauge._mode Idle", "it holds \"Busy\""},
      {"expect field Dial Gauge._mode Asleep",
       "the value does not fit the field: GaugeMode has no value \"Asleep\" (one of: Idle, Busy)"},
      {"expect field Dial Gauge._target \"Dial/Needle\"", ""},
      {"expect field Dial Gauge._target null", "it holds \"Dial/Needle\""},
      {"expect field Dial Gauge._steps [1, 2]", ""},
      {"expect field Dial Gauge._steps [1,2,3]", "it holds [1,2]"},
      {"expect field Dial Gauge._count true",
       "the value does not fit the field: expects an integer, got true"},
      {"expect field Dial Gauge._size 3", "Gauge has no field \"_size\""},
      {"expect field Dial Meter._count 3", "no component type \"Meter\" is registered"},
      {"expect field Dial/Needle Gauge._count 3", "it has no Gauge"},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.script);
    ExpectOutcome(Play(c.script), c.error);
  }
}

TEST_F(ScriptPlayerTest, AFailedCheckStopsTheRunForGood) {
  InputScript script;
  std::string error;
  // An ASSERT, since a script that did not parse leaves nothing worth playing.
  ASSERT_TRUE(InputScript::Parse("wait 1\nexpect log \"nope\"\nwait 5", "t.script", script, error));
  // Driven by hand rather than through Play, so that the player can be asked again after it has
  // failed.
  ScriptPlayer player(script, runtime(), nullptr);
  ASSERT_EQ(player.Next().kind, StepKind::Frame);
  // Next only asks for a frame; running it is the caller's part. The single wait is then used up,
  // and the following Next goes on to the check.
  runtime().RunFrame(kSixtieth);
  EXPECT_EQ(player.Next().kind, StepKind::Failed);
  EXPECT_THAT(player.Error(), StartsWith("t.script:2: check failed: expect log \"nope\": "));
  // Had the player moved past the failed check, the `wait 5` behind it would give a Frame here.
  EXPECT_EQ(player.Next().kind, StepKind::Failed);
}

TEST_F(ScriptPlayerTest, ThePlayerHearsEveryThreadUntilItIsDestroyed) {
  InputScript script;
  std::string error;
  ASSERT_TRUE(InputScript::Parse("expect log \"from a worker\"", "t.script", script, error));
  // Held by pointer so that it can be destroyed halfway through the test, with more logging to
  // follow.
  auto player = std::make_unique<ScriptPlayer>(script, runtime(), nullptr);
  std::thread worker([] { Log::Line("from a worker"); });
  // The check looks once, when Next reaches it, so the worker's line must be in the log by then.
  worker.join();
  EXPECT_EQ(player->Next().kind, StepKind::Finished) << player->Error();
  player.reset();
  Log::Line("after the player");  // must not reach the destroyed player
  EXPECT_TRUE(LogHas("after the player"));
}

// --- Waiting for a check -------------------------------------------------------------------------

struct UntilCase {
  const char* script;
  std::size_t frames;  // frames run before the script finished or failed
  std::string error;
};

// The check is tried before any frame and again after each one. So "tick 5" is still in time
// within 5, an absence that already holds takes 0 frames, and a limit of 0 means one look. A limit
// in seconds is filled with frames: 0.1 s takes six sixtieths.
TEST_F(ScriptPlayerTest, WaitUntilRunsFramesUntilTheCheckHoldsOrTheLimit) {
  const std::vector<UntilCase> cases = {
      {"wait-until log \"tick 5\" within 10", 5, ""},
      {"wait-until log \"tick 5\" within 5", 5, ""},
      {"wait-until log \"tick 50\" within 10", 10,
       "t.script:1: check failed: wait-until log \"tick 50\" within 10: still not true after 10 "
       "frames"},
      {"wait-until log-contains \"tick\" within 0", 0,
       "check failed: wait-until log-contains \"tick\" within 0: still not true after 0 frames"},
      {"wait 2\nwait-until log-contains \"tick\" within 0", 2, ""},
      {"wait-until no-log-contains \"tick\" within 3", 0, ""},
      {"wait-until log \"tick 50\" within 0.1s", 6, "still not true after 6 frames (0.1s"},
      {"delta 0.05\nwait-until log \"tick 3\" within 1s", 3, ""},
      {"wait-until position Mover 3 0 0 within 10", 3, ""},
      {"wait-until active Gate/Door false within 10", 4, ""},
      {"wait-until pref score 4 within 10", 4, ""},
      {"wait-until pref score 40 within 10", 10,
       "still not true after 10 frames (0.166667s of "
       "game time): it holds 10"},
  };
  for (const UntilCase& c : cases) {
    SCOPED_TRACE(c.script);
    RestartRuntime();
    // The store and the counter belong to one row, so "score" starts out absent and `frame` counts
    // from the restarted runtime's first frame.
    MapPrefs prefs;
    int frame = 0;
    Make("Ticker").AddComponent<Ticker>();
    Object& mover = Make("Mover");
    Object& door = Make("Door", &Make("Gate"));
    Make("Probe").AddComponent<Probe>().onUpdate = [&] {
      // Frame n leaves Mover at x = n and "score" at n. Position 3 is thus met after 3 frames and
      // score 4 after 4, while score 40 runs into the limit with 10 stored.
      ++frame;
      mover.GetTransform().SetLocalPosition({static_cast<float>(frame), 0, 0});
      if (frame == 4) door.SetActive(false);
      prefs.SetInt("score", frame);
    };
    Result result = Play(c.script, &prefs);
    ExpectOutcome(result, c.error);
    // One delta per frame run, for failed scripts as well. Ten sixtieths make the 0.166667 s that
    // the last message reports.
    EXPECT_EQ(result.deltas.size(), c.frames);
  }
}

}  // namespace
}  // namespace tovel
