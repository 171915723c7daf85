#pragma once
// The frame's clocks. Game time T and physics time P start at 0 and are kept as integers (T in
// nanoseconds, P as a count of 0.02 s steps), never as sums of floats; the game reads them as
// float seconds. During a physics step the game sees time P and a delta of 0.02 s, otherwise T
// and the delta by which T last advanced (0 in the first frame).

#include <chrono>
#include <cstdint>

namespace tovel {

class GameClock {
 public:
  static constexpr std::int64_t kPhysicsStepNs = 20'000'000;  // 0.02 s
  static constexpr std::int64_t kMaxDeltaNs = 333'333'333;    // a frame counts at most 1/3 s
  static constexpr int kMaxPhysicsStepsPerFrame = 8;

  GameClock() : _start(std::chrono::steady_clock::now()) {}

  float Time() const;       // P during a physics step, otherwise T
  float DeltaTime() const;  // 0.02 during a physics step, otherwise the frame delta
  float FixedDeltaTime() const { return 0.02f; }
  double FrameTimeSeconds() const { return static_cast<double>(_frameNs) * 1e-9; }
  double PhysicsTimeSeconds() const {
    return static_cast<double>(_physicsSteps * kPhysicsStepNs) * 1e-9;
  }
  std::int64_t FrameTimeNs() const { return _frameNs; }
  std::int64_t PhysicsSteps() const { return _physicsSteps; }
  std::uint64_t FrameCount() const { return _frame; }  // index of the current frame, from 0
  bool InPhysicsStep() const { return _inPhysicsStep; }
  // The wall clock since the runtime started, in seconds.
  float UnscaledTime() const;

  // Driven by the runtime.
  // Converts seconds to a delta, clamped to [0, 1/3 s].
  static std::int64_t DeltaFromSeconds(double seconds);
  bool PhysicsStepDue() const { return (_physicsSteps + 1) * kPhysicsStepNs <= _frameNs; }
  void BeginPhysicsStep() {
    ++_physicsSteps;
    _inPhysicsStep = true;
  }
  void EndPhysicsStep() { _inPhysicsStep = false; }
  // The time the cap leaves over is dropped: P moves to the last step not above T.
  void DropBacklog() { _physicsSteps = _frameNs / kPhysicsStepNs; }
  void Advance(std::int64_t deltaNs) {
    _deltaNs = deltaNs;
    _frameNs += deltaNs;
    ++_frame;
  }

 private:
  std::int64_t _frameNs = 0;
  std::int64_t _deltaNs = 0;
  std::int64_t _physicsSteps = 0;
  std::uint64_t _frame = 0;
  bool _inPhysicsStep = false;
  std::chrono::steady_clock::time_point _start;
};

}  // namespace tovel
