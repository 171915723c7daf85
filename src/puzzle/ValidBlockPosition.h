#pragma once
// Marks the one collider of a block that goals look at: a goal holds only while this collider's
// box is inside its volume. It sits on the goal-marker layer, which only goal volumes see.

#include "platform/core/Component.h"

namespace tovel {

class Registry;

class ValidBlockPosition : public Component {
 public:
  static void Register(Registry& registry);
};

}  // namespace tovel
