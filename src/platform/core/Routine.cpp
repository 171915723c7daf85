/*
 * Steps small state objects at set points of the frame. A started routine takes its first step at
 * once, and its entry records the wait it returned together with the frame, the game time and the
 * pass count of that moment. The resume methods compare those records with the current values to
 * pick what is due. Stopping or finishing clears a flag, so entries keep their place until Compact
 * erases them.
 */
#include "platform/core/Routine.h"

#include <cmath>

namespace tovel {

RoutineId RoutineScheduler::Start(Component* owner, std::unique_ptr<Routine> routine) {
  auto entry = std::make_unique<Entry>();
  entry->id = RoutineId{_nextId++};
  entry->owner = owner;
  entry->routine = std::move(routine);
  // The entry lives on the heap, so this reference survives the vector growing when the first step
  // starts more routines.
  Entry& e = *entry;
  _entries.push_back(std::move(entry));
  StepEntry(e);
  return e.id;
}

void RoutineScheduler::StepEntry(Entry& e) {
  e.stepping = true;
  Wait wait = e.routine->Step();
  e.stepping = false;
  if (!e.alive) return;  // stopped during its own step
  if (wait.kind == Wait::Kind::Done) {
    e.alive = false;
    return;
  }
  e.wait = wait;
  e.frame = _frame;
  e.sinceNs = _nowNs;
  // The resume methods raise their count before comparing: a wait begun during pass 3 stores 3 and
  // is due in pass 4.
  e.pass = wait.kind == Wait::Kind::PhysicsStep  ? _physicsPasses
           : wait.kind == Wait::Kind::EndOfFrame ? _endOfFramePasses
                                                 : 0;
}

void RoutineScheduler::Stop(RoutineId id) {
  for (auto& e : _entries) {
    if (e->id == id) {
      e->alive = false;
      return;
    }
  }
}

void RoutineScheduler::StopOwnedBy(const Component* owner) {
  if (!owner) return;
  for (auto& e : _entries) {
    if (e->owner == owner) e->alive = false;
  }
}

bool RoutineScheduler::IsRunning(RoutineId id) const {
  for (const auto& e : _entries) {
    if (e->id == id) return e->alive;
  }
  return false;
}

std::size_t RoutineScheduler::RunningCount() const {
  std::size_t n = 0;
  for (const auto& e : _entries) n += e->alive ? 1 : 0;
  return n;
}

template <class Eligible>
void RoutineScheduler::ResumeWhere(Wait::Kind a, Wait::Kind b, Eligible eligible) {
  // The routines due now; any started or re-armed during this pass wait for the next one.
  std::vector<Entry*> due;
  for (auto& e : _entries) {
    if (e->alive && !e->stepping && (e->wait.kind == a || e->wait.kind == b) && eligible(*e)) {
      due.push_back(e.get());
    }
  }
  for (Entry* e : due) {
    // Tested again because an earlier step of this pass may have stopped this routine.
    if (e->alive) StepEntry(*e);
  }
}

void RoutineScheduler::ResumeFrame() {
  ResumeWhere(Wait::Kind::NextFrame, Wait::Kind::Seconds, [this](const Entry& e) {
    // Even a delay of 0 seconds therefore waits for a later frame.
    if (e.frame >= _frame) return false;
    if (e.wait.kind == Wait::Kind::NextFrame) return true;
    auto delayNs = static_cast<std::int64_t>(std::llround(e.wait.seconds * 1e9));
    return _nowNs - e.sinceNs >= delayNs;
  });
}

void RoutineScheduler::ResumePhysicsStep() {
  ++_physicsPasses;
  ResumeWhere(Wait::Kind::PhysicsStep, Wait::Kind::PhysicsStep,
              [this](const Entry& e) { return e.pass < _physicsPasses; });
}

void RoutineScheduler::ResumeEndOfFrame() {
  ++_endOfFramePasses;
  ResumeWhere(Wait::Kind::EndOfFrame, Wait::Kind::EndOfFrame,
              [this](const Entry& e) { return e.pass < _endOfFramePasses; });
}

void RoutineScheduler::Compact() {
  // A stopped entry still inside its step is kept, since StepEntry touches it after Step returns.
  std::erase_if(_entries,
                [](const std::unique_ptr<Entry>& e) { return !e->alive && !e->stepping; });
}

}  // namespace tovel
