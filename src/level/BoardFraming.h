#pragma once
// Keeps the whole board in view: on the main camera of a level's orbit rig (the camera under the
// roll pivot, under "CameraPitch", under "CameraYaw"), it sets the camera's distance from the
// pivots so that every renderer of the level's variant (the objects under the yaw pivot's parent,
// the rig itself left out) shows inside the picture with a margin, for every yaw and pitch the
// orbit limits allow and the screen's shape as it is. It fits at the first frame and again
// whenever the screen's size or the limits change (a tuner rewrites them as the level starts).
// The orbit's own rules are untouched: only the distance along the roll pivot's -Z moves.
// A perspective camera only; an orthographic one is left as it is.

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/math/Math.h"

namespace tovel {

class Registry;

class BoardFraming : public Component {
 public:
  // The share of each half of the picture kept free around the board, 0 to 0.45.
  float _margin = 0.06f;

  void LateUpdate() override;
  static void Register(Registry& registry);

  // The distance that fits the board for the current screen and limits; 0 when there is nothing
  // to fit (no rig, no renderers).
  float FittedDistance() const;

 private:
  struct Fit {
    glm::ivec2 screen{0, 0};
    float yawMin = 0, yawMax = 0, pitchMin = 0, pitchMax = 0, margin = 0;
    bool operator==(const Fit&) const = default;
  };
  Fit _fitted;
  bool _done = false;
};

}  // namespace tovel
