#pragma once
// Tints the shared material of the renderer on its object with the colour of the light on the
// same object, every frame. The material is shared, so everything drawn with it takes the tint
// too. A missing renderer, shared material or light is one content error and nothing changes.

#include "platform/core/Component.h"

namespace tovel {

class Registry;

class LightColors : public Component {
 public:
  void Update() override;
  static void Register(Registry& registry);

 private:
  bool _reported = false;
};

}  // namespace tovel
