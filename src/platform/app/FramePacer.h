#pragma once
// Keeps the window program near 60 frames a second. With vsync the buffer swap waits for the
// display and the pacer only watches: a driver can accept a swap interval and still not wait
// (a virtual display's does not), so when the first frames come much faster than the display
// refreshes, the pacer takes over. Without vsync it sleeps out the rest of every frame. Pure
// arithmetic on the durations it is given; the caller measures and sleeps.

namespace tovel {

class FramePacer {
 public:
  static constexpr double kTargetSeconds = 1.0 / 60.0;
  // Frames watched before deciding that vsync does not really wait.
  static constexpr int kFramesWatched = 30;

  // `vsync`: the driver accepted a swap interval. `refreshHz`: the display's rate (0 when
  // unknown: 60 is assumed).
  FramePacer(bool vsync, double refreshHz);

  // The time from one frame's start to the next, as measured so far this frame (the swap
  // included). Returns how long to sleep before the next frame starts; 0 for none.
  double SleepAfter(double frameSeconds);

  // True once the pacer sleeps itself rather than leaving the waits to the swap.
  bool Limiting() const { return _limiting; }

 private:
  double _refreshSeconds;
  bool _limiting;
  int _watched = 0;
  double _watchedSeconds = 0.0;
};

}  // namespace tovel
