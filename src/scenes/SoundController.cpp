/*
 * Registers the music source under its field name, so that scene data can refer to it.
 */
#include "scenes/SoundController.h"

#include "platform/core/Registry.h"

namespace tovel {

void SoundController::Register(Registry& registry) {
  registry.Register<SoundController>("SoundController")
      .Field("_bgmSource", &SoundController::_bgmSource);
}

}  // namespace tovel
