#pragma once
// One chapter of the main menu's carousel, on an object named with the two-digit chapter number
// ("01" to "10"). So far only what the menu needs to settle the carousel: `SetIdle` puts the
// button's own animator back in "Base Layer.Idle". The lock test, status and press come with
// the rest of the carousel. Main thread only.

#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace tovel {

class Registry;

class ChapterSelectButton : public Component {
 public:
  void Awake() override;
  void SetIdle();

  static void Register(Registry& registry);

 private:
  Ref<Animator> _animator;  // the button's own
};

}  // namespace tovel
