/*
 * Runs the base Start first, then sets "state" to 1, so no outside call is needed.
 */
#include "scenes/ScreenFaderWhiteStart.h"

#include "platform/core/Registry.h"

namespace tovel {

void ScreenFaderWhiteStart::Start() {
  ScreenFader::Start();
  WhiteFadeOut();
}

void ScreenFaderWhiteStart::Register(Registry& registry) {
  registry.Register<ScreenFaderWhiteStart, ScreenFader>("ScreenFaderWhiteStart");
}

}  // namespace tovel
