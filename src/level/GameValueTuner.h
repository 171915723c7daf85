#pragma once
// Per-level tuning placed in a level scene: hands the outline colours and thickness to the main
// camera's outline effect and pulls the camera yaw range in from each side of 90-270 degrees.
// The yaw limits it writes stay in force for later levels of the same run.

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace tovel {

class Registry;

class GameValueTuner : public Component {
 public:
  Color _selectedColor{0, 1, 1, 1};
  Color _invalidColor{1, 0, 0, 1};
  float _outlineThickness = 1.5f;
  float _cameraHorizontalLimit = 30;

  void Start() override;
  static void Register(Registry& registry);
};

}  // namespace tovel
