#pragma once
// Keeps its object turned towards `target` every frame, the world's up kept up. Without a
// target it is one content error and does nothing.

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace tovel {

class Object;
class Registry;

class CameraController : public Component {
 public:
  Ref<Object> target;

  void Update() override;
  static void Register(Registry& registry);

 private:
  bool _reported = false;
};

}  // namespace tovel
