#pragma once
// The touch-feedback effect MenuController::TouchEffect copies at a tap: the end event of its
// animation calls End, which removes the copy. Main thread only.

#include "platform/core/Component.h"

namespace tovel {

class Registry;

class TouchEffect : public Component {
 public:
  // Destroys this object with everything under it.
  void End();
  static void Register(Registry& registry);
};

}  // namespace tovel
