#pragma once
// The cost of the game's simulated frame, measured the same way in the browser and on the
// desktop, so the two can be compared: a headless session (no window, the null renderer, no
// sound device, no store) started at a scene, `warmup` frames run first (the scene's intro),
// then `frames` frames of 1/60 s timed together. The web build's timing page answers it
// (index.html?time-frames=N, WebRunner.h); the native benchmark BM_SessionLevelFrame runs the
// same frames. Main thread only.

#include <string>

#include "platform/app/GameSession.h"

namespace tovel {

class Registry;

// Microseconds per frame, or a negative value with `error` when the session cannot start.
double TimeHeadlessFrames(const Registry& registry, GameSessionOptions start, int warmup,
                          int frames, std::string& error);

}  // namespace tovel
