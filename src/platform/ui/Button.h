#pragma once
// A button on a UI rectangle: pressed and released on it by the pointer while interactable, it
// calls its bound operations (`_onClick`, an array of UiCall; see UiCall.h and
// docs/scene-format.md). Its normal, pressed and disabled tints show on the Image of its object
// (Image::SetTint; the image's colour stays the scene's). Routing is UiPointer's: a button that
// is not interactable still takes the pointer (nothing under it is pressed) but does nothing.
// A disabled button takes nothing and leaves its image untinted. Main thread only.

#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/ui/UiCall.h"

namespace tovel {

class Button : public Component {
 public:
  bool Interactable() const { return _interactable; }
  void SetInteractable(bool on) {
    _interactable = on;
    ApplyTint();
  }

  // Calls the bound operations now, as a click does (game code and scripts click this way; the
  // pointer clicks only an interactable button).
  void Click();
  // Whether the pointer is down on the button and over it (the pressed tint shows).
  bool Pressed() const { return _pressed; }

  Color NormalTint() const { return _normalTint; }
  Color PressedTint() const { return _pressedTint; }
  Color DisabledTint() const { return _disabledTint; }

  // Adds a bound operation from code, after those of the scene.
  void AddOnClick(UiCall call) { _onClick.push_back(std::move(call)); }

  void OnEnable() override;
  void Start() override;  // an Image added after the button gets its tint here
  void OnDisable() override;

 private:
  friend class UiPointer;
  friend void RegisterUiTypes(class Registry& registry);

  void SetPressed(bool pressed);
  void ApplyTint();

  bool _interactable = true;
  Color _normalTint;
  Color _pressedTint{0.78f, 0.78f, 0.78f, 1.0f};
  Color _disabledTint{0.78f, 0.78f, 0.78f, 0.5f};
  std::vector<UiCall> _onClick;
  bool _pressed = false;
};

}  // namespace tovel
