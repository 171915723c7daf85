#include "platform/app/ScriptPlayer.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include <glm/geometric.hpp>

#include "platform/core/GameClock.h"
#include "platform/core/Object.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"

namespace tovel {

namespace {

// Sums of deltas such as six sixtieths fall short of 0.1 by a rounding error; a nanosecond
// (the clock's own unit) of slack keeps `wait 0.1s` at six frames.
constexpr double kTimeSlack = 1e-9;

// Game time advances by the delta, clamped as the clock clamps it.
double GameSeconds(double delta) {
  return std::clamp(delta, 0.0, static_cast<double>(GameClock::kMaxDeltaNs) * 1e-9);
}

std::string LinesSeen(std::size_t count) {
  return count == 1 ? "the 1 line logged" : fmt::format("the {} lines logged", count);
}

// A drag's finger reaches the target in this many moves, as a real finger slides rather than
// jumps; the game sees the finger leave the object on the first.
constexpr int kDragMoves = 4;

// A drag's object has arrived when it is this close to its goal along x and z. The height is
// left out: a block steps up or down onto a cell at another height.
constexpr double kArrivalTolerance = 1e-3;

// drag-camera presses here by default, as fractions of the screen from the bottom-left corner:
// the strip along the bottom edge that levels keep free of blocks.
constexpr float kFreeStripX = 0.5f;
constexpr float kFreeStripY = 0.08f;

bool Near(Vec3 at, Vec3 want, double tolerance) {
  for (int i = 0; i < 3; ++i) {
    const double off = std::fabs(static_cast<double>(at[i]) - want[i]);
    if (!(off <= tolerance)) return false;
  }
  return true;
}

std::string Text(Vec3 v) { return fmt::format("({}, {}, {})", v.x, v.y, v.z); }
std::string Text(glm::vec2 v) { return fmt::format("({}, {})", v.x, v.y); }

std::string QuarterTurnsText(const Transform& t) {
  const float y = t.EulerAngles().y;
  const int turns = math::QuarterTurns(y);
  return fmt::format("{} quarter turn{} (Euler y {})", turns, turns == 1 ? "" : "s", y);
}

// The path from the object's root, for messages.
std::string PathOf(const Object& object) {
  std::vector<const std::string*> names;
  for (const Transform* t = &object.GetTransform(); t; t = t->GetParent()) {
    names.push_back(&t->GetObject().GetName());
  }
  std::string path;
  for (std::size_t i = names.size(); i-- > 0;) {
    path += *names[i];
    if (i > 0) path += '/';
  }
  return path;
}

bool IsInSubtree(const Object& object, const Object& root) {
  for (const Transform* t = &object.GetTransform(); t; t = t->GetParent()) {
    if (&t->GetObject() == &root) return true;
  }
  return false;
}

// The k-th of `count` equal steps from `from` to `to`, landing exactly on `to` at the last.
glm::vec2 Along(glm::vec2 from, glm::vec2 to, int k, int count) {
  if (k == count) return to;
  return from + (to - from) * (static_cast<float>(k) / static_cast<float>(count));
}

}  // namespace

ScriptPlayer::ScriptPlayer(const InputScript& script, Runtime& runtime,
                           const PreferenceStore* prefs)
    : _script(script), _runtime(runtime), _prefs(prefs) {
  _sink = _runtime.GetLog().AddSink([this](std::string_view line) {
    std::lock_guard lock(_linesMutex);
    _lines.emplace_back(line);
  });
}

ScriptPlayer::~ScriptPlayer() { _runtime.GetLog().RemoveSink(_sink); }

ScriptPlayer::Step ScriptPlayer::Next() {
  if (!_error.empty()) return {Step::Kind::Failed, 0.0};
  while (!_finished && _next < _script.commands.size()) {
    Progress progress = Play(_script.commands[_next]);
    switch (progress.kind) {
      case Progress::Kind::Frame:
        _screenPending = false;
        ++_framesInCommand;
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
      return _secondsInCommand + kTimeSlack < command.seconds ? frame : done;
    case Kind::Delta:
      _delta = command.seconds;
      return done;
    case Kind::Frame:
      if (_framesInCommand == 0) return {Progress::Kind::Frame, command.seconds};
      return done;
    case Kind::Events:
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
    case Kind::Drag:
    case Kind::DragCamera:
      return PlayGesture(command);
  }
  return done;
}

ScriptPlayer::Progress ScriptPlayer::PlayGesture(const ScriptCommand& command) {
  const Progress done{Progress::Kind::Done, 0.0};
  const Progress frame{Progress::Kind::Frame, _delta};
  if (_framesInCommand == 0) {
    std::string found;
    if (!PlanGesture(command, found)) return Fail(command, found);
  }
  Input& input = _runtime.GetInput();
  const std::size_t at = static_cast<std::size_t>(_framesInCommand);
  const std::size_t planned = _gesture.planned.size();
  if (at < planned) {
    if (at + 1 == planned) _gesture.secondsBeforeRest = _secondsInCommand;
    input.Push(_gesture.planned[at]);
    return frame;
  }
  if (command.kind != ScriptCommand::Kind::Drag) return done;
  if (_gesture.released) return _gesture.failure.empty() ? done : Fail(command, _gesture.failure);

  // The finger rests at the target. Frames and seconds count from the frame it got there.
  bool release = false;
  if (command.hold) {
    const int restFrames = _framesInCommand - static_cast<int>(planned - 1);
    const double restSeconds = _secondsInCommand - _gesture.secondsBeforeRest;
    release = command.limitInSeconds ? restSeconds + kTimeSlack >= command.seconds
                                     : restFrames >= command.frames;
  } else if (Object* object = _gesture.object.Get()) {
    const Vec3 at = object->GetTransform().Position();
    if (std::fabs(static_cast<double>(at.x) - _gesture.goal.x) <= kArrivalTolerance &&
        std::fabs(static_cast<double>(at.z) - _gesture.goal.z) <= kArrivalTolerance) {
      release = true;
    } else if (command.limitInSeconds ? _secondsInCommand + kTimeSlack >= command.seconds
                                      : _framesInCommand >= command.frames) {
      release = true;
      const std::string limit =
          command.limitInSeconds
              ? fmt::format("{:.6g}s", command.seconds)
              : fmt::format("{} frame{}", command.frames, command.frames == 1 ? "" : "s");
      _gesture.failure = fmt::format("it did not arrive within {}, it is at {}", limit, Text(at));
    }
  } else {
    release = true;
    _gesture.failure = "it was destroyed during the drag";
  }
  if (!release) return frame;
  // The finger lifts even when the drag failed, so the game does not keep a block in hand.
  input.Push(InputEvent::TouchUp(command.finger, _gesture.rest));
  _gesture.released = true;
  return frame;
}

bool ScriptPlayer::PlanGesture(const ScriptCommand& command, std::string& found) {
  _gesture = Gesture{};
  // Aiming reads the screen size and the poses of the scene, which only frames bring about.
  if (_runtime.Clock().FrameCount() == 0) {
    found = "no frame has run yet, so the screen and the scene are not set up (wait 1 first)";
    return false;
  }
  if (_screenPending) {
    found = "the screen size given before it takes effect only in the next frame (wait 1 first)";
    return false;
  }
  const int finger = command.finger;
  std::vector<InputEvent>& planned = _gesture.planned;

  if (command.kind == ScriptCommand::Kind::DragCamera) {
    const glm::ivec2 size = _runtime.GetInput().ScreenSize();
    const glm::vec2 from = command.from.value_or(glm::vec2(
        kFreeStripX * static_cast<float>(size.x), kFreeStripY * static_cast<float>(size.y)));
    const glm::vec2 to = from + command.offset;
    for (glm::vec2 end : {from, to}) {
      if (!(end.x >= 0 && end.x < static_cast<float>(size.x) && end.y >= 0 &&
            end.y < static_cast<float>(size.y))) {
        found = fmt::format("the finger would leave the screen ({} x {}) at {}", size.x, size.y,
                            Text(end));
        return false;
      }
    }
    planned.push_back(InputEvent::TouchDown(finger, from));
    for (int k = 1; k <= command.moves; ++k) {
      planned.push_back(InputEvent::TouchMove(finger, Along(from, to, k, command.moves)));
    }
    planned.push_back(InputEvent::TouchUp(finger, to));
    return true;
  }

  Object* object = Resolve(command.target, found);
  if (!object) return false;
  const Camera* camera = Camera::Main();
  if (!camera) {
    found = "there is no main camera";
    return false;
  }
  const BoxCollider* pick = PickCollider(*object);
  const Vec3 aim = pick ? pick->WorldBox().center : object->GetTransform().Position();
  glm::vec2 press{0.0f};
  if (!Aim(*camera, aim, pick ? "its pick point" : "its position", press, found)) return false;

  // The finger lands on the nearest pick collider along its ray, as the game's touch does; one
  // of another object means the script aims at something the player cannot reach from here.
  Vec3 grab = aim;
  if (Physics* physics = _runtime.Services().physics) {
    const Ray ray = camera->ScreenPointToRay(press);
    RayQuery query;
    query.origin = ray.origin;
    query.direction = ray.direction;
    query.layerMask = 1u << kPickLayer;
    RayHit hit;
    if (physics->Raycast(query, hit)) {
      if (!IsInSubtree(hit.collider->GetObject(), *object)) {
        found = fmt::format("the press at {} lands on {} instead", Text(press),
                            PathOf(hit.collider->GetObject()));
        return false;
      }
      grab = hit.point;
    }
  }

  switch (command.kind) {
    case ScriptCommand::Kind::Tap:
      planned = {InputEvent::TouchDown(finger, press), InputEvent::TouchUp(finger, press)};
      return true;
    case ScriptCommand::Kind::DoubleTap:
      planned = {InputEvent::TouchDown(finger, press), InputEvent::TouchUp(finger, press),
                 InputEvent::TouchDown(finger, press), InputEvent::TouchUp(finger, press)};
      return true;
    default:
      return PlanDrag(command, *camera, *object, press, grab, found);
  }
}

bool ScriptPlayer::PlanDrag(const ScriptCommand& command, const Camera& camera, Object& object,
                            glm::vec2 press, Vec3 grab, std::string& found) {
  const Transform& transform = object.GetTransform();
  const Vec3 scale = transform.LossyScale();
  const Vec3 step = command.axis * Vec3(std::fabs(scale.x), 0.0f, std::fabs(scale.z));
  _gesture.object = &object;
  _gesture.goal = transform.Position() + step;
  const Vec3 target = grab + step;

  // The game reads a held finger as the point on its ray at the grab's distance from the
  // camera point of the press, and steps the block toward that point's x and z. The target
  // itself lies at another distance, so the finger aims at the point of the grab's distance
  // straight above or below it: the game then reads exactly the target's x and z. (Aiming at
  // the target itself would fall short by up to half a cell on a tilted camera.)
  const Vec3 eye = camera.ScreenToWorldPoint(Vec3(press.x, press.y, 0.0f));
  const float distance = glm::length(grab - eye);
  Vec3 read = target;
  if (camera._orthographic) {
    // Every ray runs along forward from the camera plane: the point at the grab's depth.
    const Transform& view = camera.GetTransform();
    const Vec3 forward = view.Forward();
    if (std::fabs(forward.y) > 1e-4f) {
      read.y += (distance - glm::dot(target - view.Position(), forward)) / forward.y;
    }
  } else {
    const float dx = target.x - eye.x;
    const float dz = target.z - eye.z;
    const float rise2 = distance * distance - dx * dx - dz * dz;
    // Beyond the grab's distance sideways (a camera looking almost level) no such point exists;
    // the target's own pixel is then the nearest the finger can do.
    if (rise2 >= 0.0f) {
      const float rise = std::sqrt(rise2);
      const float above = eye.y + rise;
      const float below = eye.y - rise;
      read.y = std::fabs(above - target.y) < std::fabs(below - target.y) ? above : below;
    }
  }
  if (!Aim(camera, read, "the target one step away", _gesture.rest, found)) return false;

  const int finger = command.finger;
  _gesture.planned.push_back(InputEvent::TouchDown(finger, press));
  for (int k = 1; k <= kDragMoves; ++k) {
    _gesture.planned.push_back(
        InputEvent::TouchMove(finger, Along(press, _gesture.rest, k, kDragMoves)));
  }
  return true;
}

bool ScriptPlayer::Aim(const Camera& camera, Vec3 world, const char* what, glm::vec2& screen,
                       std::string& found) {
  const Vec3 at = camera.WorldToScreenPoint(world);
  // The press ray starts on the near plane; nothing nearer can be touched.
  if (!(at.z >= camera._nearClipPlane)) {
    found = at.z > 0 ? fmt::format("{} {} is nearer to the camera than its near plane ({})", what,
                                   Text(world), camera._nearClipPlane)
                     : fmt::format("{} {} is behind the camera", what, Text(world));
    return false;
  }
  const glm::ivec2 size = camera.ScreenSize();
  if (!(at.x >= 0 && at.x < static_cast<float>(size.x) && at.y >= 0 &&
        at.y < static_cast<float>(size.y))) {
    found = fmt::format("{} {} is off the screen, at ({}, {}) of {} x {}", what, Text(world), at.x,
                        at.y, size.x, size.y);
    return false;
  }
  screen = glm::vec2(at.x, at.y);
  return true;
}

BoxCollider* ScriptPlayer::PickCollider(const Object& object) {
  for (BoxCollider* collider : object.GetComponentsInChildren<BoxCollider>()) {
    if (collider->IsEnabled() && collider->GetObject().GetLayer() == kPickLayer) return collider;
  }
  return nullptr;
}

ScriptPlayer::Progress ScriptPlayer::PlayWaitUntil(const ScriptCommand& command) {
  std::string found;
  if (Evaluate(command.check, found)) return {Progress::Kind::Done, 0.0};
  bool timedOut = command.limitInSeconds ? _secondsInCommand + kTimeSlack >= command.seconds
                                         : _framesInCommand >= command.frames;
  if (!timedOut) return {Progress::Kind::Frame, _delta};
  return Fail(command, fmt::format("still not true after {} frame{} ({:.6g}s of game time): {}",
                                   _framesInCommand, _framesInCommand == 1 ? "" : "s",
                                   _secondsInCommand, found));
}

ScriptPlayer::Progress ScriptPlayer::Fail(const ScriptCommand& command, const std::string& found) {
  _error =
      fmt::format("{}:{}: check failed: {}: {}", _script.file, command.line, command.text, found);
  return {Progress::Kind::Failed, 0.0};
}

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
      if (present && value == check.value) return true;
      found = present ? fmt::format("it holds {}", value) : std::string("it is absent");
      return false;
    }
    case Kind::Position: {
      Object* object = Resolve(check.subject, found);
      if (!object) return false;
      const Vec3 at = object->GetTransform().Position();
      if (Near(at, check.position, check.tolerance)) return true;
      found = fmt::format("it is at {}", Text(at));
      return false;
    }
    case Kind::Turns:
    case Kind::Block: {
      Object* object = Resolve(check.subject, found);
      if (!object) return false;
      const Transform& t = object->GetTransform();
      const bool turned = math::QuarterTurns(t.EulerAngles().y) == check.value;
      if (check.kind == Kind::Turns) {
        if (turned) return true;
        found = fmt::format("it has {}", QuarterTurnsText(t));
        return false;
      }
      if (turned && Near(t.Position(), check.position, check.tolerance)) return true;
      found = fmt::format("it is at {} with {}", Text(t.Position()), QuarterTurnsText(t));
      return false;
    }
    case Kind::Active: {
      Object* object = Resolve(check.subject, found);
      if (!object) return false;
      if (object->ActiveInHierarchy() == check.active) return true;
      found = object->ActiveInHierarchy() ? "it is active" : "it is inactive";
      return false;
    }
  }
  found = "unknown check";
  return false;
}

bool ScriptPlayer::EvaluateLog(const ScriptCheck& check, std::string& found) {
  std::lock_guard lock(_linesMutex);
  const bool exact = check.kind == ScriptCheck::Kind::Log;
  for (const std::string& line : _lines) {
    const bool match =
        exact ? line == check.subject : line.find(check.subject) != std::string::npos;
    if (!match) continue;
    if (check.kind != ScriptCheck::Kind::NoLogContains) return true;
    found = fmt::format("this line contains it: \"{}\"", line);
    return false;
  }
  if (check.kind == ScriptCheck::Kind::NoLogContains) return true;
  found = fmt::format("no line {} it among {} since the script started",
                      exact ? "is equal to" : "contains", LinesSeen(_lines.size()));
  if (!_lines.empty()) found += fmt::format(" (the last: \"{}\")", _lines.back());
  return false;
}

Object* ScriptPlayer::Resolve(const std::string& path, std::string& found) {
  const std::string_view full = path;
  const std::size_t slash = full.find('/');
  const std::string_view first = full.substr(0, slash);
  // The first active object of that name, as the game finds it; failing that the first of
  // that name at all, so a script can also check an object that is switched off.
  Object* root = _runtime.GetWorld().Find(first);
  if (!root) {
    for (Object* o : _runtime.GetWorld().HierarchyOrder()) {
      if (o->GetName() == first) {
        root = o;
        break;
      }
    }
  }
  if (!root) {
    found = fmt::format("no object at \"{}\": no object is named \"{}\"", path, first);
    return nullptr;
  }
  if (slash == std::string_view::npos) return root;
  const std::string_view rest = full.substr(slash + 1);
  if (Transform* t = root->GetTransform().FindPath(rest)) return &t->GetObject();
  // Name the first missing child, so a typo deep in a long path is easy to spot.
  Transform* at = &root->GetTransform();
  std::size_t from = slash + 1;
  for (;;) {
    const std::size_t next = full.find('/', from);
    const std::string_view name = full.substr(from, next - from);
    Transform* child = at->FindChild(name);
    if (!child) {
      found = fmt::format("no object at \"{}\": \"{}\" has no child \"{}\"", path,
                          full.substr(0, from - 1), name);
      return nullptr;
    }
    if (next == std::string_view::npos) return &child->GetObject();
    at = child;
    from = next + 1;
  }
}

}  // namespace tovel
