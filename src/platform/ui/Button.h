#pragma once
// A button on a UI rectangle: pressed and released on it by the pointer while interactable, it
// calls its bound operation (see UiTypes and docs/scene-format.md). Its normal, pressed and
// disabled tints show on the Image of its object. Main thread only.

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace tovel {

class Button : public Component {
 public:
  bool Interactable() const { return _interactable; }
  void SetInteractable(bool on) { _interactable = on; }

 private:
  friend void RegisterUiTypes(class Registry& registry);

  bool _interactable = true;
};

}  // namespace tovel
