#pragma once
// A full-screen cover whose animator's integer "state" picks the fade: 1 WhiteFadeOut (the
// white cover fades away), 2 WhiteFadeIn, 3 BlackFadeOut, 4 BlackFadeIn. Its animation calls
// ExecuteLoadLevel once a fade-in has covered the screen, which executes the scene change the
// nearest MenuController (this object or an ancestor) has armed. Main thread only.

#include <cstdint>

#include "scenes/AnimatorBehaviour.h"

namespace tovel {

class Registry;

class ScreenFader : public AnimatorBehaviour {
 public:
  static constexpr std::int32_t kWhiteFadeOut = 1;
  static constexpr std::int32_t kWhiteFadeIn = 2;
  static constexpr std::int32_t kBlackFadeOut = 3;
  static constexpr std::int32_t kBlackFadeIn = 4;

  void ExecuteLoadLevel();
  // Each enables the Image on this object, then sets "state".
  void WhiteFadeOut();
  void WhiteFadeIn();
  void BlackFadeOut();
  void BlackFadeIn();

  // "state" of the animator on this object; 0 without an animator or without such an integer
  // parameter (asking is no content error: the menu controller asks every fader it has).
  std::int32_t State() const;

  static void Register(Registry& registry);

 private:
  void Fade(std::int32_t state);
};

}  // namespace tovel
