#pragma once
// A sound loaded from a WAV file in content/ (16-bit PCM, mono or stereo, any sample rate), or
// made in code. Immutable and shared like every asset: every source that plays it reads the
// same samples.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Asset.h"

namespace tovel {

class AudioClip : public Asset {
 public:
  static constexpr const char* kAssetType = "AudioClip";
  // The largest WAV file read: over twelve minutes of CD-quality stereo (music is the longest
  // sound; the current track is about 1 MB).
  static constexpr std::size_t kMaxFileBytes = std::size_t{128} << 20;

  // `samples` are interleaved, `channels` (1 or 2) per frame.
  AudioClip(std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples);

  // The file name without folders and extension: "sounds/select.wav" is "select".
  const std::string& Name() const { return _name; }
  int SampleRate() const { return _sampleRate; }
  int Channels() const { return _channels; }
  // In sample frames: one sample per channel counts once.
  int LengthSamples() const { return _frames; }
  double LengthSeconds() const { return static_cast<double>(_frames) / _sampleRate; }
  const std::vector<std::int16_t>& Samples() const { return _samples; }

  // Decodes WAV bytes; null with `error` saying what is wrong with them.
  static std::shared_ptr<AudioClip> FromWav(std::string_view bytes, std::string name,
                                            std::string& error);
  // The loader Assets uses for this kind. Assets puts the asset's path in front of `error`.
  static std::shared_ptr<Asset> LoadFile(const std::string& fullPath, std::string& error);
  // "select" from ".../sounds/select.wav".
  static std::string NameFromPath(std::string_view path);

 private:
  std::string _name;
  int _sampleRate;
  int _channels;
  int _frames;
  std::vector<std::int16_t> _samples;
};

}  // namespace tovel
