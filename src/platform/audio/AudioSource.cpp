#include "platform/audio/AudioSource.h"

#include "platform/audio/Audio.h"
#include "platform/math/Math.h"

namespace tovel {

namespace {
constexpr std::int64_t kNsPerSecond = 1'000'000'000;
std::uint64_t lastPlayId = 0;  // main thread only, like every source
}  // namespace

AudioSource::~AudioSource() {
  // A world freed without hooks still must not leave the audio holding this source.
  if (_audio) _audio->Remove(*this);
}

void AudioSource::SetClip(AssetRef<AudioClip> clip) {
  Stop();
  _clip = std::move(clip);
}

void AudioSource::SetClip(std::shared_ptr<const AudioClip> clip) {
  AssetRef<AudioClip> ref;
  if (clip) ref.path = clip->GetPath();
  ref.asset = std::move(clip);
  SetClip(std::move(ref));
}

float AudioSource::Volume() const { return math::Clamp01(_volume); }

void AudioSource::SetVolume(float volume) { _volume = math::Clamp01(volume); }

void AudioSource::Play() {
  if (_playing || !_clip || _clip->LengthSamples() <= 0 || !IsActiveAndEnabled()) return;
  _playing = true;
  _playId = ++lastPlayId;
  if (Audio* audio = Audio::Current()) audio->Add(*this);
}

void AudioSource::Stop() {
  if (_audio) _audio->Remove(*this);
  Halt();
}

void AudioSource::Halt() {
  _playing = false;
  _position = 0;
  _remainder = 0;
}

void AudioSource::SetTimeSamples(int samples) {
  _remainder = 0;
  const int length = _clip ? _clip->LengthSamples() : 0;
  if (length <= 0) {
    _position = 0;
    return;
  }
  _position = samples < 0 ? 0 : (samples >= length ? length - 1 : samples);
  if (_playing) _playId = ++lastPlayId;  // a jump, not playback going on
}

void AudioSource::OnEnable() {
  if (_playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::AdvanceNs(std::int64_t ns) {
  const std::int64_t length = _clip ? _clip->LengthSamples() : 0;
  if (!_playing || length <= 0) {
    Halt();
    return;
  }
  const std::int64_t scaled = ns * _clip->SampleRate() + _remainder;
  const std::int64_t position = _position + scaled / kNsPerSecond;
  _remainder = scaled % kNsPerSecond;
  if (position < length) {
    _position = static_cast<int>(position);
  } else if (_loop) {
    _position = static_cast<int>(position % length);
  } else {
    Halt();  // the end of a one-shot clip: the audio drops it from its list
  }
}

}  // namespace tovel
