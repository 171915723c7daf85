#include "platform/audio/Audio.h"

#include <algorithm>
#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/core/Log.h"
#include "platform/core/MessageText.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/math/Math.h"

namespace tovel {

namespace {

Audio* currentAudio = nullptr;

// An hour per call keeps nanoseconds times the highest sample rate far inside 64 bits.
constexpr std::int64_t kMaxAdvanceNs = 3600'000'000'000;
// A stopped voice stays in this many states, marked fading, so that a device taking states less
// often than the game makes them still sees it and fades it out.
constexpr int kTailStates = 4;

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
  if (ns <= 0) {
    SubmitMix(0);  // nothing moved, but sources may have started or stopped since
    return;
  }
  const std::int64_t step = std::min(ns, kMaxAdvanceNs);
  _advancedNs += step;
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
  SubmitMix(step);
}

void Audio::SubmitMix(std::int64_t stepNs) {
  _mix.volume = _volume;
  _mix.timeNs = _advancedNs;
  _mix.stepNs = stepNs;
  _mix.voices.clear();
  for (const AudioSource* source : _playing) {
    _mix.voices.push_back({source->_playId, source->ClipRef().asset, source->_position,
                           source->Volume(), source->_loop, false});
  }
  const std::size_t playing = _mix.voices.size();
  for (const AudioVoice& last : _handed) {
    bool still = false;
    for (std::size_t k = 0; k < playing && !still; ++k) still = _mix.voices[k].id == last.id;
    if (!still) {
      _tails.push_back({last, kTailStates});
      _tails.back().voice.fading = true;
    }
  }
  std::size_t kept = 0;
  for (Tail& tail : _tails) {
    _mix.voices.push_back(tail.voice);
    if (--tail.states > 0) _tails[kept++] = std::move(tail);
  }
  _tails.resize(kept);
  _backend->Submit(_mix);
  _handed.assign(_mix.voices.begin(), _mix.voices.begin() + static_cast<std::ptrdiff_t>(playing));
  _mix.voices.clear();  // the backend has its copy
}

void Audio::Add(AudioSource& source) {
  _playing.push_back(&source);
  source._audio = this;
  if (_logStarts) {
    // The clip's content path when it came from a file, its own name when it was made in code.
    const std::string& path = source.ClipRef().path;
    const AudioClip* clip = source.Clip();
    Log::Format("audio: play {} on {}",
                !path.empty() ? path
                : clip        ? clip->Name()
                              : "nothing",
                source.GetObject().Path());
  }
}

void Audio::Remove(AudioSource& source) {
  auto it = std::find(_playing.begin(), _playing.end(), &source);
  if (it != _playing.end()) _playing.erase(it);
  source._audio = nullptr;
}

}  // namespace tovel
