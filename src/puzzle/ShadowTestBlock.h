#pragma once
// A decoration for trying shadows out: turns about its own vertical axis at 100 degrees per
// second of frame time.

#include "platform/core/Component.h"

namespace tovel {

class Registry;

class ShadowTestBlock : public Component {
 public:
  void Update() override;
  static void Register(Registry& registry);
};

}  // namespace tovel
