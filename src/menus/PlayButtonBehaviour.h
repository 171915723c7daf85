#pragma once
// A button that brings a screen up: `OnPlayButton` enables the `_target` canvas, then sets the
// integer parameter "state" to 0 on the nearest Animator on the canvas's object or above it, so
// the screen starts from its first state (the level HUD's back key reads that parameter). A
// missing target or animator is one content error naming the field. Main thread only.

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/ui/Canvas.h"

namespace tovel {

class Registry;

class PlayButtonBehaviour : public Component {
 public:
  Ref<Canvas> _target;

  void OnPlayButton();

  static void Register(Registry& registry);
};

}  // namespace tovel
