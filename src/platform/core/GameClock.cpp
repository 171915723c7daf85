/*
 * Turns the integer counters into the float seconds the game reads, and seconds back into a
 * bounded nanosecond step.
 */
#include "platform/core/GameClock.h"

#include <cmath>

namespace tovel {

float GameClock::Time() const {
  return _inPhysicsStep ? static_cast<float>(PhysicsTimeSeconds())
                        : static_cast<float>(FrameTimeSeconds());
}

float GameClock::DeltaTime() const {
  return _inPhysicsStep ? FixedDeltaTime()
                        : static_cast<float>(static_cast<double>(_deltaNs) * 1e-9);
}

float GameClock::UnscaledTime() const {
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - _start;
  return static_cast<float>(elapsed.count());
}

std::int64_t GameClock::DeltaFromSeconds(double seconds) {
  // The negated test sends NaN to 0 along with negative values.
  if (!(seconds > 0)) return 0;
  double ns = std::round(seconds * 1e9);
  // Compared before the cast, so infinity cannot overflow the integer.
  if (ns >= static_cast<double>(kMaxDeltaNs)) return kMaxDeltaNs;
  return static_cast<std::int64_t>(ns);
}

}  // namespace tovel
