#pragma once
// Registration of the audio components (scene fields, operations) and the audio asset kinds.

namespace tovel {

class Assets;
class Registry;

// AudioSource: fields _clip, _volume, _loop, _playOnAwake; operations Play and Stop.
void RegisterAudioTypes(Registry& registry);
// "AudioClip": WAV files.
void RegisterAudioAssetKinds(Assets& assets);

}  // namespace tovel
