#include "platform/app/ScriptPlayer.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "platform/core/GameClock.h"
#include "platform/core/Object.h"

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
      for (const InputEvent& event : command.events) _runtime.GetInput().Push(event);
      return done;
    case Kind::Expect: {
      std::string found;
      if (Evaluate(command.check, found)) return done;
      return Fail(command, found);
    }
    case Kind::WaitUntil:
      return PlayWaitUntil(command);
  }
  return done;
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
      bool close = true;
      for (int i = 0; i < 3; ++i) {
        const double off = std::fabs(static_cast<double>(at[i]) - check.position[i]);
        if (!(off <= check.tolerance)) close = false;
      }
      if (close) return true;
      found = fmt::format("it is at ({}, {}, {})", at.x, at.y, at.z);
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
