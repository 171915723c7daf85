/*
 * Extends the on/off toggle so that the stored option also drives the global volume.
 */
#include "menus/SoundToggle.h"

#include "platform/audio/Audio.h"
#include "platform/core/ContentError.h"
#include "platform/core/Registry.h"

namespace tovel {

void SoundToggle::Register(Registry& registry) {
  registry.Register<SoundToggle, TogglerBehaviour>("SoundToggle");
}

void SoundToggle::SetVolume(float volume) {
  if (Audio* audio = Audio::Current()) audio->SetVolume(volume);
}

// Replaces the base Start without calling it, so the key check and the face are repeated here.
void SoundToggle::Start() {
  if (_KeyName.empty()) ReportContentError(*this, "_KeyName", "names no preference key");
  const bool on = StoredValue() > 0;
  ShowFace(on);
  SetVolume(on ? 1.0f : 0.0f);
}

void SoundToggle::Toggle() {
  const bool turnOn = StoredValue() <= 0;
  ShowFace(turnOn);
  // Store is called directly, without consulting _autoSave.
  Store(turnOn ? 1 : 0);
  SetVolume(turnOn ? 1.0f : 0.0f);
}

}  // namespace tovel
