/*
 * Fades the loading image out by lowering its alpha in a routine, either at once or after a delay.
 * Both routines keep their progress in the lambda's own captured variables, so each call has its
 * own.
 */
#include "scenes/LoadingImage.h"

#include <algorithm>

#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"

namespace tovel {

void LoadingImage::Start() {
  // The base's Start fetches the animator, which this override would otherwise skip.
  AnimatorBehaviour::Start();
  _image = GetComponent<Image>();
}

void LoadingImage::SomeDelay() {
  StartRoutine([this, waited = false]() mutable {
    if (!waited) {
      waited = true;
      return Wait::Seconds(2.0);
    }
    ManualFadeOut(0.6f);
    return Wait::Done();
  });
}

void LoadingImage::ManualFadeOut(float time) {
  StartRoutine([this, time, remaining = time]() mutable {
    Image* image = _image.Get();
    // A time of 0 or less goes straight to alpha 0, so the division below never sees it.
    if (remaining > 0) {
      if (image) image->SetAlpha(std::clamp(remaining / time, 0.0f, 1.0f));
      remaining -= Time::fixedDeltaTime();
      return Wait::PhysicsStep();
    }
    if (image) image->SetAlpha(0);
    return Wait::Done();
  });
}

void LoadingImage::Register(Registry& registry) {
  registry.Register<LoadingImage, AnimatorBehaviour>("LoadingImage")
      .Operation("LoadingCheck", &LoadingImage::LoadingCheck)
      .Operation("OnFadeOutEnd", &LoadingImage::OnFadeOutEnd)
      .Operation("SomeDelay", &LoadingImage::SomeDelay)
      .Operation("ManualFadeOut", &LoadingImage::ManualFadeOut);
}

}  // namespace tovel
