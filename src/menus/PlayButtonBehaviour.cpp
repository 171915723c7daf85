/*
 * Handles the press of a button that opens a screen: shows the target canvas, then resets the
 * state parameter of the animator that drives it.
 */
#include "menus/PlayButtonBehaviour.h"

#include "platform/anim/Animator.h"
#include "platform/core/ContentError.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"

namespace tovel {

void PlayButtonBehaviour::Register(Registry& registry) {
  registry.Register<PlayButtonBehaviour>("PlayButtonBehaviour")
      .Field("_target", &PlayButtonBehaviour::_target)
      .Operation("OnPlayButton", &PlayButtonBehaviour::OnPlayButton);
}

void PlayButtonBehaviour::OnPlayButton() {
  Canvas* canvas = _target.Get();
  if (!canvas) {
    ReportContentError(*this, "_target", "names no canvas to show");
    return;
  }
  // Enabled before the animator is looked up, so a canvas without one is still shown and only the
  // state reset is skipped.
  canvas->SetEnabled(true);
  Animator* animator = canvas->GetComponentInParent<Animator>();
  if (!animator) {
    ReportContentError(*this, "_target", "the canvas has no Animator on its object or above it");
    return;
  }
  animator->SetInteger("state", 0);
}

}  // namespace tovel
