#pragma once
// A test aid for the UI's animators: before the first frame it logs the animators of the first
// object with a text and the first with an image in its hierarchy (itself first, then its
// descendants); GUI_ButtonTest plays "Base Layer.TestImageFade" and "Base Layer.TestImageRedFade"
// by turns on the image's animator, the first press the plain fade. Main thread only.

#include <cstdint>

#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace tovel {

class Registry;

class AnimTest : public Component {
 public:
  std::int32_t button = 0;

  void Start() override;
  void GUI_ButtonTest();
  static void Register(Registry& registry);

 private:
  Ref<Animator> _imageAnimator;
};

}  // namespace tovel
