/*
 * Mixes the voices of a game state into interleaved float samples. Sync builds a table in the
 * order of the state's voices, carrying over the progress of those it already knows, and Render
 * walks table and state by the same index. Render moves each position and lead forward as it
 * plays; the next Sync lowers the leads by the game time that has passed.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "platform/math/Math.h"

namespace tovel {

namespace {

constexpr double kNsPerSecond = 1e9;

// A fading voice aims for 0, so Render ramps it to silence over one buffer.
float TargetGain(const AudioVoice& voice, const AudioMixState& state) {
  if (voice.fading) return 0.0f;
  return math::Clamp01(voice.volume) * math::Clamp01(state.volume);
}

}  // namespace

AudioMixer::AudioMixer(int outputRate, int outputChannels)
    : _outputRate(std::max(outputRate, 1)), _outputChannels(std::max(outputChannels, 1)) {}

void AudioMixer::Sync(const AudioMixState& state) {
  const int count = static_cast<int>(std::min<std::size_t>(state.voices.size(), kMaxVoices));
  for (int k = 0; k < count; ++k) {
    const AudioVoice& voice = state.voices[k];
    const double rate = voice.clip ? voice.clip->SampleRate() : 1.0;
    const Voice* known = nullptr;
    for (int j = 0; j < _count; ++j) {
      if (_voices[j].id == voice.id) {
        known = &_voices[j];
        break;
      }
    }
    Voice next;
    if (known) {
      next = *known;
      // The game has caught up by this much: at 44100 Hz, 20 ms of game time takes 882 frames off
      // the lead, so 2000 becomes 1118.
      next.lead -= static_cast<double>(state.timeNs - known->syncedNs) * rate / kNsPerSecond;
      // The lead is negative when the mixer is behind, so the test covers both directions.
      // Clearing `ended` lets a voice that ran out sound again after the jump.
      if (std::fabs(next.lead) > kResyncSeconds * rate) {
        next.position = voice.position;
        next.lead = 0;
        next.ended = false;
      }
    } else {
      // The game counted the whole last step for a source started in it; a device that has
      // not played that part yet starts from the top rather than skipping the attack.
      const double start =
          std::max(0.0, voice.position - static_cast<double>(state.stepNs) * rate / kNsPerSecond);
      next.id = voice.id;
      next.position = start;
      // Zero or negative: a voice at 882 after a 20 ms step at 44100 Hz starts at 0 with a lead of
      // -882.
      next.lead = start - voice.position;
      next.gain = TargetGain(voice, state);
    }
    next.syncedNs = state.timeNs;
    // Filled apart from `_voices`, where the remaining voices still have to find their old
    // entries.
    _next[k] = next;
  }
  std::swap(_voices, _next);
  _count = count;
}

void AudioMixer::Render(const AudioMixState& state, float* out, int frames) {
  if (frames <= 0) return;
  const int channels = _outputChannels;
  const std::size_t total = static_cast<std::size_t>(frames) * channels;
  std::fill(out, out + total, 0.0f);
  const int count = static_cast<int>(std::min<std::size_t>(state.voices.size(), _count));
  for (int k = 0; k < count; ++k) {
    Voice& mix = _voices[k];
    const AudioVoice& voice = state.voices[k];
    const AudioClip* clip = voice.clip.get();
    if (!clip || mix.id != voice.id || mix.ended) continue;
    const int length = clip->LengthSamples();
    if (length <= 0) continue;
    const std::int16_t* samples = clip->Samples().data();
    const int stride = clip->Channels();
    const int second = stride == 2 ? 1 : 0;
    // Clip frames per output frame: a 22050 Hz clip on a 44100 Hz device moves by 0.5.
    const double step = static_cast<double>(clip->SampleRate()) / _outputRate;
    const double maxLead = kMaxLeadSeconds * clip->SampleRate();
    const float from = mix.gain;
    const float to = TargetGain(voice, state);
    for (int i = 0; i < frames; ++i) {
      if (mix.lead >= maxLead) break;  // held until the game catches up
      if (mix.position >= length) {
        if (!voice.loop) {
          mix.ended = true;
          break;
        }
        // The remainder keeps the overshoot, so the loop stays in time: position 100.5 in a clip
        // of 100 frames becomes 0.5.
        mix.position = std::fmod(mix.position, static_cast<double>(length));
      }
      const int at = static_cast<int>(mix.position);
      const float frac = static_cast<float>(mix.position - at);
      // The last frame blends into frame 0 when looping and otherwise into itself, which keeps the
      // read inside the samples.
      const int after = at + 1 < length ? at + 1 : (voice.loop ? 0 : at);
      const float l0 = samples[at * stride], l1 = samples[after * stride];
      const float r0 = samples[at * stride + second], r1 = samples[after * stride + second];
      const float left = l0 + (l1 - l0) * frac;
      const float right = r0 + (r1 - r0) * frac;
      // Volume changes ramp over the buffer instead of stepping, which would click.
      const float gain =
          (from + (to - from) * static_cast<float>(i + 1) / static_cast<float>(frames)) / 32768.0f;
      float* frame = out + static_cast<std::size_t>(i) * channels;
      if (channels == 1) {
        frame[0] += gain * 0.5f * (left + right);
      } else {
        frame[0] += gain * left;
        frame[1] += gain * right;
      }
      mix.position += step;
      mix.lead += step;
    }
    // The next buffer's ramp starts from here.
    mix.gain = to;
  }
  for (std::size_t i = 0; i < total; ++i) out[i] = std::clamp(out[i] * kHeadroom, -1.0f, 1.0f);
}

}  // namespace tovel
