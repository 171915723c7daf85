#pragma once
// A sound in the scene: a clip, a volume, a loop flag, play-on-awake, and its playback state.
//
// Playback, as the game relies on it:
// - Play starts from the current position; Stop, or a non-looping clip reaching its end, stops
//   and puts the position back to 0. Setting the position before Play starts playback there.
//   Play on a source that is already playing changes nothing.
// - Play does nothing without a clip, or while the source is disabled or its object inactive:
//   a disabled source is silent. Disabling a playing source, or deactivating its object, stops
//   it (position 0). Play-on-awake plays whenever the source becomes enabled and active,
//   including when it is created.
// - Position arithmetic: a source that has played for t nanoseconds of game time since it
//   started (or since its position was last set) at position p stands at
//   p + floor(t * sampleRate / 1e9) samples, wrapped by the clip's length when looping. The
//   fraction of a sample left over carries from frame to frame, so nothing drifts.
// - Changing the clip stops playback.
// The current Audio (see Audio.h) advances the source each frame; without one it plays but
// never advances. Main thread only.

#include <cstdint>
#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"

namespace tovel {

class Audio;
class Registry;
void RegisterAudioTypes(Registry& registry);

class AudioSource : public Component {
 public:
  bool _loop = false;
  bool _playOnAwake = false;

  AudioSource() = default;
  ~AudioSource() override;

  const AudioClip* Clip() const { return _clip.Get(); }
  const AssetRef<AudioClip>& ClipRef() const { return _clip; }
  void SetClip(AssetRef<AudioClip> clip);
  // A clip made in code rather than loaded.
  void SetClip(std::shared_ptr<const AudioClip> clip);

  // 0 to 1; values outside are clamped when set (a scene value too), NaN reads as 0.
  float Volume() const;
  void SetVolume(float volume);

  void Play();
  void Stop();
  bool IsPlaying() const { return _playing; }

  // The playback position in sample frames, 0 to the clip's length - 1.
  int TimeSamples() const { return _position; }
  // Values outside [0, length) are clamped into it; without a clip the position stays 0.
  void SetTimeSamples(int samples);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Audio;
  friend void RegisterAudioTypes(Registry& registry);

  void AdvanceNs(std::int64_t ns);
  void Halt();

  AssetRef<AudioClip> _clip;
  float _volume = 1.0f;
  bool _playing = false;
  int _position = 0;
  std::int64_t _remainder = 0;  // the part of a sample not yet played, in 1e-9 samples
  std::uint64_t _playId = 0;    // new on every start and every jump, for the device's mixer
  Audio* _audio = nullptr;      // the audio advancing this source while it plays
};

}  // namespace tovel
