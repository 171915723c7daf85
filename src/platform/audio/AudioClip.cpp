/*
 * Builds clips from WAV data. LoadFile reads the bytes and hands them to FromWav, which decodes
 * them and moves the samples into the constructor; a failure in either step returns null.
 */
#include "platform/audio/AudioClip.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/assets/JsonFile.h"
#include "platform/audio/Wav.h"

namespace tovel {

// Member order matters: `_frames` divides by the already normalised `_channels` and reads the size
// before `_samples` takes the vector. Ten stereo samples make 5 frames.
AudioClip::AudioClip(std::string name, int sampleRate, int channels,
                     std::vector<std::int16_t> samples)
    : _name(std::move(name)),
      _sampleRate(std::clamp(sampleRate, kMinWavSampleRate, kMaxWavSampleRate)),
      _channels(channels == 2 ? 2 : 1),
      _frames(static_cast<int>(samples.size()) / _channels),
      _samples(std::move(samples)) {}

std::shared_ptr<AudioClip> AudioClip::FromWav(std::string_view bytes, std::string name,
                                              std::string& error) {
  WavData wav;
  if (!DecodeWav(bytes, wav, error)) return nullptr;
  return std::make_shared<AudioClip>(std::move(name), wav.sampleRate, wav.channels,
                                     std::move(wav.samples));
}

std::shared_ptr<Asset> AudioClip::LoadFile(const std::string& fullPath, std::string& error) {
  std::string bytes;
  std::string reason;
  if (!ReadWholeFile(fullPath, kMaxFileBytes, bytes, reason)) {
    error = fmt::format("cannot read {}: {}", fullPath, reason);
    return nullptr;
  }
  return FromWav(bytes, NameFromPath(fullPath), error);
}

std::string AudioClip::NameFromPath(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = file.find_last_of('.');
  // Only the last extension goes, so `a.b.wav` gives `a.b`; a leading dot is kept, or `.wav` would
  // become an empty name.
  if (dot != std::string_view::npos && dot > 0) file = file.substr(0, dot);
  return std::string(file);
}

}  // namespace tovel
