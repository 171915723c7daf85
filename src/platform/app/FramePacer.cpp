#include "platform/app/FramePacer.h"

namespace tovel {

FramePacer::FramePacer(bool vsync, double refreshHz)
    : _refreshSeconds(refreshHz > 0.0 ? 1.0 / refreshHz : kTargetSeconds), _limiting(!vsync) {}

double FramePacer::SleepAfter(double frameSeconds) {
  if (!_limiting && _watched < kFramesWatched) {
    _watchedSeconds += frameSeconds > 0.0 ? frameSeconds : 0.0;
    if (++_watched == kFramesWatched) {
      // A swap that waits for the display cannot average much under its refresh period.
      const double average = _watchedSeconds / kFramesWatched;
      _limiting = average < 0.75 * _refreshSeconds;
    }
  }
  if (!_limiting || frameSeconds >= kTargetSeconds) return 0.0;
  return kTargetSeconds - frameSeconds;
}

}  // namespace tovel
