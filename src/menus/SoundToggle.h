#pragma once
// The option toggle that also mutes the game: on start and on every press it sets the engine's
// global output volume to 1 (on) or 0 (off) as well as the face. Its press always writes and
// saves the key, whatever `_autoSave` says, so the sound stays as the player left it across a
// restart. Without an Audio in the run the volume part is skipped. Main thread only.

#include "menus/TogglerBehaviour.h"

namespace tovel {

class Registry;

class SoundToggle : public TogglerBehaviour {
 public:
  void Start() override;
  void Toggle() override;

  static void Register(Registry& registry);

 private:
  static void SetVolume(float volume);
};

}  // namespace tovel
