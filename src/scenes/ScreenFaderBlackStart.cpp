/*
 * Runs the base Start first, then sets "state" to 3, so no outside call is needed.
 */
#include "scenes/ScreenFaderBlackStart.h"

#include "platform/core/Registry.h"

namespace tovel {

void ScreenFaderBlackStart::Start() {
  ScreenFader::Start();
  BlackFadeOut();
}

void ScreenFaderBlackStart::Register(Registry& registry) {
  registry.Register<ScreenFaderBlackStart, ScreenFader>("ScreenFaderBlackStart");
}

}  // namespace tovel
