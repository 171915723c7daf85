/*
 * Runs a button's bound operations and pushes the tint for its current state to the Image beside
 * it.
 */
#include "platform/ui/Button.h"

#include "platform/core/Object.h"
#include "platform/ui/Image.h"

namespace tovel {

void Button::Click() { InvokeCalls(*this, "_onClick", _onClick); }

void Button::OnEnable() { ApplyTint(); }

void Button::Start() { ApplyTint(); }

// Dropping the press keeps the pressed tint from returning on re-enable.
void Button::OnDisable() {
  _pressed = false;
  if (Image* image = GetComponent<Image>()) image->SetTint(Color{});
}

void Button::SetPressed(bool pressed) {
  if (pressed == _pressed) return;
  _pressed = pressed;
  ApplyTint();
}

void Button::ApplyTint() {
  if (!IsActiveAndEnabled()) return;
  Image* image = GetComponent<Image>();
  if (!image) return;
  // Not interactable wins over pressed.
  image->SetTint(!_interactable ? _disabledTint : _pressed ? _pressedTint : _normalTint);
}

}  // namespace tovel
