#include "platform/audio/Audio.h"

#include <algorithm>
#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/math/Math.h"

namespace tovel {

namespace {

Audio* currentAudio = nullptr;

// An hour per call keeps nanoseconds times the highest sample rate far inside 64 bits.
constexpr std::int64_t kMaxAdvanceNs = 3600'000'000'000;

}  // namespace

Audio::Audio(Runtime& runtime, std::unique_ptr<AudioBackend> backend, AudioDeviceFormat format)
    : _runtime(runtime),
      _backend(std::move(backend)),
      _lastFrameNs(runtime.Clock().FrameTimeNs()),
      _previous(currentAudio) {
  if (!_backend) _backend = std::make_unique<NullAudioBackend>();
  std::string error;
  if (!_backend->Open(format, error)) {
    runtime.GetLog().Write(fmt::format("audio: the {} output did not open ({}); running silent",
                                       _backend->Name(),
                                       error.empty() ? "no reason given" : error));
    _backend = std::make_unique<NullAudioBackend>();
    _backend->Open(format, error);
  }
  currentAudio = this;
  // The stage's float delta is this same time, rounded; the clock's integer is exact.
  _runtime.Stages().audio = [this](float) { AdvanceFrame(); };
}

Audio::~Audio() {
  _runtime.Stages().audio = nullptr;
  for (AudioSource* source : _playing) source->_audio = nullptr;
  _playing.clear();
  _backend->Close();
  if (currentAudio == this) currentAudio = _previous;
}

Audio* Audio::Current() { return currentAudio; }

void Audio::SetVolume(float volume) { _volume = math::Clamp01(volume); }

void Audio::AdvanceFrame() {
  const std::int64_t now = _runtime.Clock().FrameTimeNs();
  const std::int64_t delta = now - _lastFrameNs;
  _lastFrameNs = now;
  Advance(delta);
}

void Audio::Advance(std::int64_t ns) {
  if (ns <= 0) return;
  const std::int64_t step = std::min(ns, kMaxAdvanceNs);
  // Advancing never runs hooks, so nothing else can touch the list meanwhile; sources that end
  // are dropped in the same pass.
  std::size_t kept = 0;
  for (AudioSource* source : _playing) {
    source->AdvanceNs(step);
    if (source->_playing) {
      _playing[kept++] = source;
    } else {
      source->_audio = nullptr;
    }
  }
  _playing.resize(kept);
}

void Audio::Add(AudioSource& source) {
  _playing.push_back(&source);
  source._audio = this;
}

void Audio::Remove(AudioSource& source) {
  auto it = std::find(_playing.begin(), _playing.end(), &source);
  if (it != _playing.end()) _playing.erase(it);
  source._audio = nullptr;
}

}  // namespace tovel
