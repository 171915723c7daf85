/*
 * Connects a component to its world: enabling and routine calls go through the owning object to
 * the World. Before an object is attached, enabling only sets the flag, starting a routine is
 * refused, stopping does nothing and no routine counts as running.
 */
#include "platform/core/Component.h"

#include "platform/core/Log.h"
#include "platform/core/MessageText.h"
#include "platform/core/Object.h"

namespace tovel {

Component::~Component() = default;

// Needs an attached component, since _object is dereferenced without a check.
Transform& Component::GetTransform() const { return _object->GetTransform(); }

void Component::SetEnabled(bool enabled) {
  if (_object) {
    _object->GetWorld().SetEnabled(*this, enabled);
  } else {
    _enabled = enabled;  // not attached yet: just the flag
  }
}

bool Component::IsActiveAndEnabled() const {
  return !_destroyed && _enabled && _object && _object->ActiveInHierarchy();
}

RoutineId Component::StartRoutine(std::unique_ptr<Routine> routine) {
  // _enabled is not consulted, so a disabled component on an active object can still start
  // routines.
  if (_destroyed || !_object || !_object->ActiveInHierarchy()) {
    Log::Format("routine not started: object {} is inactive",
                _object ? QuoteText(_object->GetName()) : std::string("(none)"));
    return {};
  }
  return _object->GetWorld().Routines().Start(this, std::move(routine));
}

RoutineId Component::StartRoutine(std::function<Wait()> step) {
  return StartRoutine(std::make_unique<FunctionRoutine>(std::move(step)));
}

void Component::StopRoutine(RoutineId id) {
  if (_object) _object->GetWorld().Routines().Stop(id);
}

void Component::StopAllRoutines() {
  if (_object) _object->GetWorld().Routines().StopOwnedBy(this);
}

bool Component::IsRoutineRunning(RoutineId id) const {
  return _object && _object->GetWorld().Routines().IsRunning(id);
}

}  // namespace tovel
