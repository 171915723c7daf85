/*
 * Times frames of a session that runs without backends; starting it and its warmup ticks happen
 * before the clock is read, so neither counts in the average.
 */
#include "platform/web/FrameTiming.h"

#include <chrono>
#include <utility>

namespace tovel {

double TimeHeadlessFrames(const Registry& registry, GameSessionOptions start, int warmup,
                          int frames, std::string& error) {
  start.backends = {};
  start.console = nullptr;
  GameSession session(registry);
  if (!session.Start(std::move(start), error)) return -1.0;
  constexpr double kDelta = 1.0 / 60.0;
  for (int i = 0; i < warmup; ++i) session.Tick(kDelta);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point begin = Clock::now();
  for (int i = 0; i < frames; ++i) session.Tick(kDelta);
  const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  // Seconds to microseconds per frame: 0.5 s for 100 frames gives 5000.
  return frames > 0 ? seconds * 1e6 / frames : 0.0;
}

}  // namespace tovel
