#pragma once
// Routines: small state objects that the frame steps. Each step returns what the routine waits
// for next; the scheduler resumes it at that point of a later frame (see Runtime.h for where in
// the frame each wait resumes). Not C++ coroutines: a routine keeps its own state between steps.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tovel {

class Component;

struct Wait {
  enum class Kind { NextFrame, EndOfFrame, PhysicsStep, Seconds, Done };
  Kind kind = Kind::NextFrame;
  double seconds = 0;  // game seconds, for Kind::Seconds

  static Wait NextFrame() { return {Kind::NextFrame, 0}; }
  static Wait EndOfFrame() { return {Kind::EndOfFrame, 0}; }
  static Wait PhysicsStep() { return {Kind::PhysicsStep, 0}; }
  static Wait Seconds(double s) { return {Kind::Seconds, s}; }
  static Wait Done() { return {Kind::Done, 0}; }
};

class Routine {
 public:
  virtual ~Routine() = default;
  // One step of work; returns what to wait for before the next step.
  virtual Wait Step() = 0;
};

// A routine from a callable; a mutable lambda carries the routine's state in its captures.
class FunctionRoutine final : public Routine {
 public:
  explicit FunctionRoutine(std::function<Wait()> step) : _step(std::move(step)) {}
  Wait Step() override { return _step(); }

 private:
  std::function<Wait()> _step;
};

struct RoutineId {
  std::uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(RoutineId, RoutineId) = default;
};

// Runs the routines of one world. Routines resume in the order they were started.
class RoutineScheduler {
 public:
  RoutineScheduler() = default;
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Takes the first step at once. An owner of null means the routine belongs to no component.
  RoutineId Start(Component* owner, std::unique_ptr<Routine> routine);
  void Stop(RoutineId id);
  void StopOwnedBy(const Component* owner);
  bool IsRunning(RoutineId id) const;
  std::size_t RunningCount() const;

  // The clock as the frame sees it: a frame number that grows by one each frame (0 before the
  // first) and game time in nanoseconds.
  void SetClock(std::uint64_t frame, std::int64_t nowNs) {
    _frame = frame;
    _nowNs = nowNs;
  }
  // Resume points of the frame.
  void ResumeFrame();        // waits for the next frame and for delays
  void ResumePhysicsStep();  // waits for the physics step
  void ResumeEndOfFrame();   // waits for the end of the frame
  // Drops the records of finished and stopped routines (outside any resume pass).
  void Compact();

 private:
  struct Entry {
    RoutineId id;
    const Component* owner = nullptr;
    std::unique_ptr<Routine> routine;
    Wait wait;
    std::uint64_t frame = 0;   // frame in which the wait began
    std::int64_t sinceNs = 0;  // game time at which the wait began
    std::uint64_t pass = 0;    // resume passes of its kind already run when the wait began
    bool alive = true;
    bool stepping = false;
  };
  void StepEntry(Entry& entry);
  template <class Eligible>
  void ResumeWhere(Wait::Kind a, Wait::Kind b, Eligible eligible);

  std::vector<std::unique_ptr<Entry>> _entries;
  std::uint64_t _nextId = 1;
  std::uint64_t _frame = 0;
  std::int64_t _nowNs = 0;
  std::uint64_t _physicsPasses = 0;
  std::uint64_t _endOfFramePasses = 0;
};

}  // namespace tovel
