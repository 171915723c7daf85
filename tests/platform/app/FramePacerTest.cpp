// The window's frame pacing decisions, fed made-up frame durations (nothing here measures time).

#include "platform/app/FramePacer.h"

#include <vector>

#include <gmock/gmock.h>

namespace tovel {
namespace {

// Feeds FramePacer made-up frame lengths through SleepAfter and checks its two answers:
// Limiting(), which tells whether the pacer itself holds the rate, and the sleep it returns. The
// constructor takes whether vsync is on and the display's rate in Hz, with 0 for an unknown rate.
// The pacer keeps state between calls, so the number of SleepAfter calls matters as much as their
// values.
constexpr double kTarget = FramePacer::kTargetSeconds;

TEST(FramePacer, LeavesTheWaitsToVsyncOnlyWhileTheSwapReallyWaits) {
  struct Case {
    const char* what;
    bool vsync;
    double refreshHz;
    double frameSeconds;  // every frame takes this long
    bool limitingAtFirst;
    bool limitingAfterWatching;
  };
  const Case cases[] = {
      {"vsync that waits, at 60 Hz", true, 60, 1.0 / 60.0, false, false},
      {"vsync that waits, at 144 Hz", true, 144, 1.0 / 144.0, false, false},
      {"vsync accepted but not waiting (a virtual display)", true, 60, 0.002, false, true},
      {"vsync at an unknown rate, not waiting", true, 0, 0.003, false, true},
      {"vsync at an unknown rate, waiting", true, 0, 1.0 / 60.0, false, false},
      {"frames slower than the display anyway", true, 60, 0.05, false, false},
      {"no vsync", false, 60, 0.002, true, true},
  };
  for (const Case& c : cases) {
    FramePacer pacer(c.vsync, c.refreshHz);
    EXPECT_EQ(pacer.Limiting(), c.limitingAtFirst) << c.what;
    // Stops one frame short of kFramesWatched, so a decision made too early shows up in the check
    // below.
    for (int i = 0; i < FramePacer::kFramesWatched - 1; ++i) pacer.SleepAfter(c.frameSeconds);
    EXPECT_EQ(pacer.Limiting(), c.limitingAtFirst) << c.what << ": decided before watching enough";
    pacer.SleepAfter(c.frameSeconds);
    EXPECT_EQ(pacer.Limiting(), c.limitingAfterWatching) << c.what;
    // The decision stays, whatever later frames do.
    for (int i = 0; i < 100; ++i) pacer.SleepAfter(i % 2 ? 0.001 : 0.04);
    EXPECT_EQ(pacer.Limiting(), c.limitingAfterWatching) << c.what;
  }
}

TEST(FramePacer, SleepsOutTheRestOfTheFrameOnlyWhenLimiting) {
  FramePacer limited(false, 60);
  // The expected sleep is kTarget minus the frame, never below zero: 0.03 s has overrun the target
  // and gets 0.0.
  const struct {
    double frame;
    double sleep;
  } cases[] = {{0.004, kTarget - 0.004}, {0.0, kTarget}, {kTarget, 0.0}, {0.03, 0.0}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(limited.SleepAfter(c.frame), c.sleep) << c.frame;
  }
  FramePacer vsynced(true, 60);
  // Each frame leaves a tenth of the target over, yet with vsync waiting the pacer must add no
  // sleep of its own.
  for (int i = 0; i < 200; ++i) EXPECT_EQ(vsynced.SleepAfter(kTarget * 0.9), 0.0) << i;
}

}  // namespace
}  // namespace tovel
