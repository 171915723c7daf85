#pragma once
// WAV files: RIFF/WAVE with 16-bit integer PCM, mono or stereo, any sample rate. Decoding skips
// chunks it does not need (LIST, fact, cue, ...) and reports the first thing that is wrong in
// words a sound designer can act on; it never throws and never reads past the bytes it is given.
// Encoding writes the plain 44-byte-header form that every player reads.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovel {

struct WavData {
  int sampleRate = 44100;
  int channels = 1;
  std::vector<std::int16_t> samples;  // interleaved, channels per frame

  int Frames() const { return channels > 0 ? static_cast<int>(samples.size()) / channels : 0; }
};

// Sample rates outside this range are refused: nothing real uses them, and the playback
// arithmetic stays far from overflow inside it.
inline constexpr int kMinWavSampleRate = 1000;
inline constexpr int kMaxWavSampleRate = 384000;

// Fills `out` from the bytes of a file, or returns false with `error` saying what is wrong
// (e.g. "not a WAV file (no RIFF header)", "24 bits per sample; only 16-bit PCM is supported").
bool DecodeWav(std::string_view bytes, WavData& out, std::string& error);

// The bytes of a WAV file holding `data`, little-endian as the format requires.
std::string EncodeWav(const WavData& data);

}  // namespace tovel
