#pragma once
// The loading screen's image. LoadingCheck and OnFadeOutEnd are animation-event targets that do
// nothing; SomeDelay waits 2 s and then starts ManualFadeOut(0.6), which takes the image's
// alpha from 1 down to 0 in steady steps over that many seconds, one step at once and one after
// every physics step, the last exactly 0. Main thread only.

#include "platform/core/Handle.h"
#include "platform/ui/Image.h"
#include "scenes/AnimatorBehaviour.h"

namespace tovel {

class Registry;

class LoadingImage : public AnimatorBehaviour {
 public:
  void Start() override;
  void LoadingCheck() {}
  void OnFadeOutEnd() {}
  void SomeDelay();
  void ManualFadeOut(float time);
  static void Register(Registry& registry);

 private:
  Ref<Image> _image;
};

}  // namespace tovel
