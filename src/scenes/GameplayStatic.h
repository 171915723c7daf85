#pragma once
// The one object that the scenes carry and that lives across scene changes: the first
// GameplayStatic to be created becomes the instance and marks its object to survive; every
// later one (the same object in the next scene's file) destroys its own object at once, in its
// creation hook, so its creation leaves no trace. Main thread only.

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace tovel {

class Registry;

class GameplayStatic : public Component {
 public:
  // The instance in use; none until the first is created and after it is destroyed.
  static Ref<GameplayStatic> __gameplayStaticInstance;

  void Awake() override;
  void OnDestroy() override;
  static void Register(Registry& registry);
};

}  // namespace tovel
