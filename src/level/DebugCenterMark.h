#pragma once
// A pick indicator for working on levels: every frame a ray from the main camera through the
// middle of the screen is cast against the blocks' pick layer, and the text on the same object
// turns green on a hit and grey otherwise. Without a text on its object it is one content
// error and does nothing; without a main camera or physics the mark reads as no hit.

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/math/Math.h"

namespace tovel {

class Registry;
class Text;

class DebugCenterMark : public Component {
 public:
  static constexpr Color kHitColor{0.0f, 1.0f, 0.0f, 1.0f};
  static constexpr Color kMissColor{0.5f, 0.5f, 0.5f, 1.0f};

  void Start() override;
  void Update() override;
  static void Register(Registry& registry);

 private:
  Ref<Text> _centerMark;
};

}  // namespace tovel
