/*
 * Finds two animators through the UI parts beside them, logs their paths and keeps the image's
 * one. Each button call then plays one of two states on it, chosen by the button field, which
 * scene data can set as well.
 */
#include "scenes/AnimTest.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace tovel {

namespace {

// The animator of the first object (hierarchy order, from `root`) with a T; null if none.
template <class T>
Animator* FirstAnimatorWith(const Object& root) {
  const std::vector<T*> found = root.GetComponentsInChildren<T>();
  // The animator must sit on the same object as the first T; if it does not, the result is null
  // and later objects are not tried.
  return found.empty() ? nullptr : found.front()->GetObject().template GetComponent<Animator>();
}

std::string Describe(const Animator* animator) {
  return animator ? animator->GetObject().Path() : std::string("none");
}

}  // namespace

void AnimTest::Start() {
  Log::Format("AnimTest text animator: {}", Describe(FirstAnimatorWith<Text>(GetObject())));
  Animator* image = FirstAnimatorWith<Image>(GetObject());
  Log::Format("AnimTest image animator: {}", Describe(image));
  _imageAnimator = image;
}

void AnimTest::GUI_ButtonTest() {
  if (Animator* animator = _imageAnimator.Get()) {
    animator->Play(button <= 0 ? "Base Layer.TestImageFade" : "Base Layer.TestImageRedFade");
  }
  // Goes 0, 1, 0 and so on, even when there is no animator to play on.
  button = (button + 1) % 2;
}

void AnimTest::Register(Registry& registry) {
  registry.Register<AnimTest>("AnimTest")
      .Field("button", &AnimTest::button)
      .Operation("GUI_ButtonTest", &AnimTest::GUI_ButtonTest);
}

}  // namespace tovel
