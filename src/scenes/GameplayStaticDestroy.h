#pragma once
// A marker the scenes put on objects; it has no behaviour.

#include "platform/core/Component.h"

namespace tovel {

class Registry;

class GameplayStaticDestroy : public Component {
 public:
  static void Register(Registry& registry);
};

}  // namespace tovel
