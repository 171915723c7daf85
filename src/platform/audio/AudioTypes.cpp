/*
 * Publishes the audio source's fields and operations to the registry under text names, and ties
 * the clip asset kind to the function that loads it.
 */
#include "platform/audio/AudioTypes.h"

#include "platform/assets/Assets.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Registry.h"

namespace tovel {

// AudioSource befriends this function, which is what lets it name the private _clip and _volume.
void RegisterAudioTypes(Registry& registry) {
  registry.Register<AudioSource>("AudioSource")
      .Field("_clip", &AudioSource::_clip)
      .Field("_volume", &AudioSource::_volume)
      .Field("_loop", &AudioSource::_loop)
      .Field("_playOnAwake", &AudioSource::_playOnAwake)
      .Operation("Play", &AudioSource::Play)
      .Operation("Stop", &AudioSource::Stop);
}

void RegisterAudioAssetKinds(Assets& assets) {
  assets.RegisterKind(AudioClip::kAssetType, &AudioClip::LoadFile);
}

}  // namespace tovel
