/*
 * Plays a parsed input script against a runtime, one frame per step. The caller asks Next for a
 * step, runs the frame it describes and asks again; in between, Play pushes input events,
 * evaluates checks and decides whether the current command needs another frame. The frame and
 * second counters of the current command are the state that waits, gestures and time limits share,
 * and they start again from zero with each command. A log sink collects lines for the log checks
 * from construction to destruction. The first failure is stored as a message and ends the run.
 */
#include "platform/app/ScriptPlayer.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "platform/audio/AudioSource.h"
#include "platform/core/GameClock.h"
#include "platform/core/MessageText.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"

namespace tovel {

namespace {

// Game time advances by the delta, clamped as the clock clamps it.
double GameSeconds(double delta) {
  return std::clamp(delta, 0.0, static_cast<double>(GameClock::kMaxDeltaNs) * 1e-9);
}

std::string LinesSeen(std::size_t count) {
  return count == 1 ? "the 1 line logged" : fmt::format("the {} lines logged", count);
}

// drag-camera presses here by default, as fractions of the screen from the bottom-left corner:
// the strip along the bottom edge that levels keep free of blocks.
constexpr float kFreeStripX = 0.5f;
constexpr float kFreeStripY = 0.08f;

// Compares each axis on its own, with the tolerance itself included: at 0.1, an offset of (0.1,
// 0.1, 0.1) is still near.
bool Near(Vec3 at, Vec3 want, double tolerance) {
  for (int i = 0; i < 3; ++i) {
    const double off = std::fabs(static_cast<double>(at[i]) - want[i]);
    // Written as a negated comparison so that a NaN coordinate counts as far away; `off >
    // tolerance` would let it pass.
    if (!(off <= tolerance)) return false;
  }
  return true;
}

std::string Text(Vec3 v) { return fmt::format("({}, {}, {})", v.x, v.y, v.z); }
std::string Text(glm::vec2 v) { return fmt::format("({}, {})", v.x, v.y); }

// Decides whether a finished plan still needs a lift from the player. A plan that ends in any
// other kind of event, such as its own TouchUp, is complete as it stands.
bool LeavesFingerDown(const InputEvent& event) {
  return event.type == InputEventType::TouchDown || event.type == InputEventType::TouchMove;
}

}  // namespace

ScriptPlayer::ScriptPlayer(const InputScript& script, Runtime& runtime,
                           const PreferenceStore* prefs, const ScriptExtensions* extensions)
    : _script(script),
      _runtime(runtime),
      _prefs(prefs),
      _scene(runtime, extensions ? extensions->PickLayer() : std::nullopt) {
  _sink = _runtime.GetLog().AddSink([this](std::string_view line) {
    // The lock is shared with EvaluateLog, and the line is copied because the view need not
    // outlive this call.
    std::lock_guard lock(_linesMutex);
    _lines.emplace_back(line);
  });
}

// The sink captures `this`, so it has to be gone before the line list and its mutex are destroyed.
ScriptPlayer::~ScriptPlayer() { _runtime.GetLog().RemoveSink(_sink); }

// Commands that are done at once run on within a single call, so several of them can take effect
// before the same frame. The counters are raised when a frame is handed out, which relies on the
// caller running it before asking again. For a wait of 2 frames, Play sees counts of 0 and 1 and
// returns a frame each time, then sees 2 and is done.
ScriptPlayer::Step ScriptPlayer::Next() {
  // A failure is final: later calls return it again without playing anything more.
  if (!_error.empty()) return {Step::Kind::Failed, 0.0};
  while (!_finished && _next < _script.commands.size()) {
    Progress progress = Play(_script.commands[_next]);
    switch (progress.kind) {
      case Progress::Kind::Frame:
        // The frame handed out here takes in the pushed screen size, so gestures may aim again
        // from the next call on.
        _screenPending = false;
        ++_framesInCommand;
        // Counts clamped game time, while the step carries the delta as the script gave it. A wait
        // in seconds therefore needs more frames when the deltas exceed the clamp.
        _secondsInCommand += GameSeconds(progress.delta);
        return {Step::Kind::Frame, progress.delta};
      case Progress::Kind::Failed:
        return {Step::Kind::Failed, 0.0};
      case Progress::Kind::Done:
        ++_next;
        _framesInCommand = 0;
        _secondsInCommand = 0.0;
        break;
    }
  }
  _finished = true;
  return {Step::Kind::Finished, 0.0};
}

ScriptPlayer::Progress ScriptPlayer::Play(const ScriptCommand& command) {
  using Kind = ScriptCommand::Kind;
  const Progress done{Progress::Kind::Done, 0.0};
  const Progress frame{Progress::Kind::Frame, _delta};
  switch (command.kind) {
    case Kind::WaitFrames:
      return _framesInCommand < command.frames ? frame : done;
    case Kind::WaitSeconds:
      // The slack absorbs rounding in the summed deltas. Sixty additions of 1/60 may land a hair
      // under 1, and without it a wait of one second would then run an extra frame.
      return _secondsInCommand + ScriptDuration::kSlackSeconds < command.seconds ? frame : done;
    case Kind::Delta:
      // Takes no frame itself, and holds for later commands until the next such command.
      _delta = command.seconds;
      return done;
    case Kind::Frame:
      // A single frame with a delta of its own; `_delta` stays as it was for the commands after
      // it.
      if (_framesInCommand == 0) return {Progress::Kind::Frame, command.seconds};
      return done;
    case Kind::Events:
      // Everything is pushed at once with no frame in between, so the events of neighbouring
      // commands of this kind all reach the same next frame, in script order.
      for (const InputEvent& event : command.events) {
        if (event.type == InputEventType::ScreenSize) _screenPending = true;
        _runtime.GetInput().Push(event);
      }
      return done;
    case Kind::Expect: {
      std::string found;
      if (Evaluate(command.check, found)) return done;
      return Fail(command, found);
    }
    case Kind::WaitUntil:
      return PlayWaitUntil(command);
    case Kind::Tap:
    case Kind::DoubleTap:
    case Kind::DragCamera:
    case Kind::Gesture:
      return PlayGesture(command);
  }
  return done;
}

// The frame count of the command doubles as the index of the next planned event, so exactly one
// event goes out per frame. After the last one the gesture either ends or rests until its release,
// then lifts the finger and takes one more frame. A tap plans a down and an up: counts 0 and 1
// push them, and count 2 finds the finger already up and is done, so it takes two frames.
ScriptPlayer::Progress ScriptPlayer::PlayGesture(const ScriptCommand& command) {
  const Progress done{Progress::Kind::Done, 0.0};
  const Progress frame{Progress::Kind::Frame, _delta};
  // Planning happens once, before anything is pushed, so a plan that cannot be made fails with no
  // finger down.
  if (_framesInCommand == 0) {
    _gesture = Gesture{};
    std::string found;
    if (!PlanGesture(command, _gesture.plan, found)) return Fail(command, found);
  }
  Input& input = _runtime.GetInput();
  const std::vector<InputEvent>& planned = _gesture.plan.events;
  const std::size_t at = static_cast<std::size_t>(_framesInCommand);
  if (at < planned.size()) {
    // Taken before the last event's frame is counted, so that frame's own time is part of the time
    // at rest.
    if (at + 1 == planned.size()) _gesture.secondsBeforeRest = _secondsInCommand;
    input.Push(planned[at]);
    return frame;
  }
  // Reached one call after the lift, when the release frame has run; only then is a failure
  // reported.
  if (_gesture.released) return _gesture.failure.empty() ? done : Fail(command, _gesture.failure);
  if (planned.empty() || !LeavesFingerDown(planned.back())) return done;

  // The finger rests where the last event left it. Frames and seconds at rest count from the
  // frame of that event.
  if (_gesture.plan.release) {
    ScriptGestureTime time;
    time.frames = _framesInCommand;
    time.seconds = _secondsInCommand;
    // With 5 planned events the first question comes at count 5 and gives 5 - 4 = 1, the last
    // event's own frame.
    time.framesAtRest = _framesInCommand - static_cast<int>(planned.size() - 1);
    time.secondsAtRest = _secondsInCommand - _gesture.secondsBeforeRest;
    if (!_gesture.plan.release(time, _gesture.failure)) {
      // Text set while the answer is still no does not count. Left in place, it would fail the run
      // after a later, successful release.
      _gesture.failure.clear();
      return frame;
    }
  }
  // The finger lifts even when the gesture failed, so the game is not left holding what it
  // pressed.
  input.Push(InputEvent::TouchUp(planned.back().fingerId, planned.back().position));
  _gesture.released = true;
  return frame;
}

bool ScriptPlayer::PlanGesture(const ScriptCommand& command, ScriptGesturePlan& plan,
                               std::string& found) {
  // Aiming reads the screen size and the poses of the scene, which only frames bring about.
  if (_runtime.Clock().FrameCount() == 0) {
    found = "no frame has run yet, so the screen and the scene are not set up (wait 1 first)";
    return false;
  }
  // A size that is pushed but not yet processed would have the gesture aimed by the old screen.
  if (_screenPending) {
    found = "the screen size given before it takes effect only in the next frame (wait 1 first)";
    return false;
  }
  const int finger = command.finger;
  std::vector<InputEvent>& planned = plan.events;
  switch (command.kind) {
    case ScriptCommand::Kind::DragCamera: {
      const glm::ivec2 size = _runtime.GetInput().ScreenSize();
      const glm::vec2 from = command.from.value_or(glm::vec2(
          kFreeStripX * static_cast<float>(size.x), kFreeStripY * static_cast<float>(size.y)));
      const glm::vec2 to = from + command.offset;
      // Checking the two ends is enough, because the moves between them lie on a straight line
      // inside the same rectangle. The upper bounds are excluded: on a screen 1280 wide, x = 1280
      // is already off it.
      for (glm::vec2 end : {from, to}) {
        if (!(end.x >= 0 && end.x < static_cast<float>(size.x) && end.y >= 0 &&
              end.y < static_cast<float>(size.y))) {
          found = fmt::format("the finger would leave the screen ({} x {}) at {}", size.x, size.y,
                              Text(end));
          return false;
        }
      }
      planned.push_back(InputEvent::TouchDown(finger, from));
      plan.Slide(finger, from, to, command.moves);
      // The plan brings its own lift, so no rest follows: 10 moves make 12 events and 12 frames.
      planned.push_back(InputEvent::TouchUp(finger, to));
      return true;
    }
    case ScriptCommand::Kind::Tap:
    case ScriptCommand::Kind::DoubleTap: {
      ScriptScene::Press press;
      if (!_scene.PressOn(command.target, press, found)) return false;
      const int taps = command.kind == ScriptCommand::Kind::Tap ? 1 : 2;
      // Aimed once, so both taps of a double tap hit the same pixel even if the target moves
      // meanwhile. Its four events take four frames, the second press coming two frames after the
      // first.
      for (int i = 0; i < taps; ++i) {
        planned.push_back(InputEvent::TouchDown(finger, press.pixel));
        planned.push_back(InputEvent::TouchUp(finger, press.pixel));
      }
      return true;
    }
    // Gestures the program registered plan themselves, with the same scene for finding and aiming.
    default:
      return command.gesture->Plan(_scene, plan, found);
  }
}

ScriptPlayer::Progress ScriptPlayer::PlayWaitUntil(const ScriptCommand& command) {
  std::string found;
  // The check comes before the limit, so one that turns true in the last allowed frame still
  // passes, and one that already holds costs no frame.
  if (Evaluate(command.check, found)) return {Progress::Kind::Done, 0.0};
  const ScriptDuration limit{command.frames, command.seconds, command.limitInSeconds};
  if (!limit.Reached(_framesInCommand, _secondsInCommand)) return {Progress::Kind::Frame, _delta};
  return Fail(command, fmt::format("still not true after {} frame{} ({:.6g}s of game time): {}",
                                   _framesInCommand, _framesInCommand == 1 ? "" : "s",
                                   _secondsInCommand, found));
}

// Storing the message is what makes the failure final, since Next tests it first. The script's
// file and line lead the text.
ScriptPlayer::Progress ScriptPlayer::Fail(const ScriptCommand& command, const std::string& found) {
  _error = fmt::format("{}:{}: check failed: {}: {}", _script.file, command.line,
                       ShowText(command.text, kShownLineLength), found);
  return {Progress::Kind::Failed, 0.0};
}

// Returns whether the check holds. `found` is meant for the failure message and matters only when
// the result is false.
bool ScriptPlayer::Evaluate(const ScriptCheck& check, std::string& found) {
  using Kind = ScriptCheck::Kind;
  switch (check.kind) {
    case Kind::Log:
    case Kind::LogContains:
    case Kind::NoLogContains:
      return EvaluateLog(check, found);
    case Kind::Pref:
    case Kind::PrefAbsent: {
      if (!_prefs) {
        found = "this run has no preference store";
        return false;
      }
      const bool present = _prefs->HasKey(check.subject);
      const std::int32_t value = present ? _prefs->GetInt(check.subject) : 0;
      if (check.kind == Kind::PrefAbsent) {
        if (!present) return true;
        found = fmt::format("it holds {}", value);
        return false;
      }
      // An absent key reads as 0 above, so presence is tested too; otherwise expecting 0 would
      // pass with no key stored.
      if (present && value == check.value) return true;
      found = present ? fmt::format("it holds {}", value) : std::string("it is absent");
      return false;
    }
    case Kind::Position: {
      Object* object = _scene.Resolve(check.subject, found);
      if (!object) return false;
      const Vec3 at = object->GetTransform().Position();
      if (Near(at, check.position, check.tolerance)) return true;
      found = fmt::format("it is at {}", Text(at));
      return false;
    }
    case Kind::Active: {
      Object* object = _scene.Resolve(check.subject, found);
      if (!object) return false;
      if (object->ActiveInHierarchy() == check.active) return true;
      found = object->ActiveInHierarchy() ? "it is active" : "it is inactive";
      return false;
    }
    case Kind::Playing:
      return EvaluatePlaying(check, found);
    case Kind::Field:
      return EvaluateField(check, found);
    case Kind::Registered:
      return check.registered->Evaluate(_scene, found);
  }
  found = "unknown check";
  return false;
}

// An empty clip in the check matches every source on the object. Without a matching source the
// check fails even when it expects silence, so a mistyped clip name cannot pass as not playing.
bool ScriptPlayer::EvaluatePlaying(const ScriptCheck& check, std::string& found) {
  Object* object = _scene.Resolve(check.subject, found);
  if (!object) return false;
  std::vector<std::string> playing;
  std::vector<std::string> held;
  bool any = false;
  for (const AudioSource* source : object->GetComponents<AudioSource>()) {
    const std::string& clip = source->ClipRef().path;
    held.push_back(clip.empty() ? "no clip" : clip);
    if (!check.clip.empty() && clip != check.clip) continue;
    any = true;
    if (source->IsPlaying()) playing.push_back(clip.empty() ? "a source without a clip" : clip);
  }
  if (!any) {
    found = held.empty()
                ? std::string("it has no sound source")
                : fmt::format("none of its sound sources holds it (they hold: {})",
                              ShowText(fmt::format("{}", fmt::join(held, ", ")), kShownLineLength));
    return false;
  }
  // Holds when something plays and `active` is true, or when nothing plays and it is false.
  if (playing.empty() != check.active) return true;
  found = playing.empty()
              ? std::string("nothing is playing")
              : fmt::format("playing: {}", ShowText(fmt::format("{}", fmt::join(playing, ", ")),
                                                    kShownLineLength));
  return false;
}

namespace {

// Reading an expected value refuses references: those are compared by their written path.
class NoReferences : public ReferenceResolver {
 public:
  Object* ResolveObject(const nlohmann::json&, std::string& error) override {
    error = "a reference";
    return nullptr;
  }
  Component* ResolveComponent(const nlohmann::json&, const TypeInfo*, std::string& error) override {
    error = "a reference";
    return nullptr;
  }
  std::shared_ptr<const Asset> ResolveAsset(const nlohmann::json&, std::string_view,
                                            std::string& error) override {
    error = "a reference";
    return nullptr;
  }
};

// Looks through nested arrays to the innermost element, so a list of lists of object references
// counts as well.
bool HoldsReferences(const FieldType& type) {
  const FieldType* t = &type;
  while (t->kind == FieldKind::Array && t->element) t = t->element.get();
  return t->kind == FieldKind::ObjectRef || t->kind == FieldKind::ComponentRef ||
         t->kind == FieldKind::AssetRef || t->kind == FieldKind::Call;
}

}  // namespace

bool ScriptPlayer::EvaluateField(const ScriptCheck& check, std::string& found) {
  const Registry* registry = _scene.GetRuntime().GetRegistry();
  const TypeInfo* type = registry ? registry->Find(check.type) : nullptr;
  if (!type) {
    found = fmt::format("no component type {} is registered", QuoteText(check.type));
    return false;
  }
  const FieldInfo* field = type->FindField(check.field);
  if (!field) {
    found = fmt::format("{} has no field {}", type->name, QuoteText(check.field));
    return false;
  }
  Object* object = _scene.Resolve(check.subject, found);
  if (!object) return false;
  const Component* component = nullptr;
  // The first component that is of the named type or derives from it is the one compared; further
  // ones are not looked at.
  for (const Component* c : object->GetComponents<Component>()) {
    const TypeInfo* of = registry->TypeOf(*c);
    if (of && of->IsA(*type)) {
      component = c;
      break;
    }
  }
  if (!component) {
    found = fmt::format("it has no {}", type->name);
    return false;
  }
  const nlohmann::json holds = field->write(*component, *registry);
  const std::string shown = fmt::format("it holds {}", ShowValue(holds, kShownLineLength));
  if (HoldsReferences(field->type)) {
    // Both sides are the written JSON form here, so a reference has to be spelled as the field
    // writes it.
    if (holds == check.fieldValue) return true;
    found = shown;
    return false;
  }
  // The expected value is read the way a scene file's would be, into a component of its own,
  // so that 90 and 90.0, an enumeration's name and its number, Euler degrees and a quaternion
  // of one rotation all compare as the same.
  std::string error;
  // Made from the component's actual type, which may derive from the one the script names, so that
  // `same` compares two objects of one type.
  std::unique_ptr<Component> expected = registry->Create(registry->TypeOf(*component)->name, error);
  if (!expected) {
    found = fmt::format("{} cannot be made to read the value into: {}", type->name, error);
    return false;
  }
  NoReferences resolver;
  ReadContext context{*registry, resolver};
  error = field->read(*expected, check.fieldValue, context);
  if (!error.empty()) {
    found = fmt::format("the value does not fit the field: {}", error);
    return false;
  }
  if (field->same(*component, *expected)) return true;
  found = shown;
  return false;
}

bool ScriptPlayer::EvaluateLog(const ScriptCheck& check, std::string& found) {
  // Held for the whole scan, because a line logged from another thread could reallocate the list
  // under the loop.
  std::lock_guard lock(_linesMutex);
  const bool exact = check.kind == ScriptCheck::Kind::Log;
  for (const std::string& line : _lines) {
    const bool match =
        exact ? line == check.subject : line.find(check.subject) != std::string::npos;
    if (!match) continue;
    // One matching line settles each kind of check: it proves the two that look for a line and
    // refutes the one that forbids it. Running out of lines means the reverse, so with an empty
    // log only the forbidding check holds.
    if (check.kind != ScriptCheck::Kind::NoLogContains) return true;
    found = fmt::format("this line contains it: {}", QuoteText(line, kShownLineLength));
    return false;
  }
  if (check.kind == ScriptCheck::Kind::NoLogContains) return true;
  found = fmt::format("no line {} it among {} since the script started",
                      exact ? "is equal to" : "contains", LinesSeen(_lines.size()));
  if (!_lines.empty()) {
    found += fmt::format(" (the last: {})", QuoteText(_lines.back(), kShownLineLength));
  }
  return false;
}

}  // namespace tovel
