#pragma once
// Holds a scene's music source for whatever in the scene wants it; it has no behaviour.

#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace tovel {

class Registry;

class SoundController : public Component {
 public:
  Ref<AudioSource> _bgmSource;
  static void Register(Registry& registry);
};

}  // namespace tovel
