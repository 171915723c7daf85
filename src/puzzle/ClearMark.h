#pragma once
// A mark the level data may carry on an object; the game gives it no fields and no behaviour.

#include "platform/core/Component.h"

namespace tovel {

class Registry;

class ClearMark : public Component {
 public:
  static void Register(Registry& registry);
};

}  // namespace tovel
