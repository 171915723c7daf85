#pragma once
// The game's sounds, synthesised from a few sine partials with soft envelopes: the six block
// sounds and the UI tap, 16-bit mono at 44.1 kHz, and the looping background music, 16-bit
// mono at 22.05 kHz (it is long, and soft pads need no more). Only additions and multiplications go
// into the samples (our own sine, no libm), so the output is the same bytes on every run and every
// machine that builds with the project's flags.

#include <cstdint>
#include <string>
#include <vector>

namespace tovel::clips {

inline constexpr int kSampleRate = 44100;
inline constexpr int kMusicSampleRate = 22050;

struct Clip {
  std::string fileName;  // "select.wav"
  int sampleRate;
  std::vector<std::int16_t> samples;
};

// Every clip, in a fixed order.
std::vector<Clip> SynthesiseAll();

// Writes every clip as a WAV file into `folder`, creating it if needed; the paths written go
// to `written` when given. False with `error` when a file cannot be written.
bool WriteAll(const std::string& folder, std::string& error,
              std::vector<std::string>* written = nullptr);

// sin(2 pi * cycles), from a range reduction and a Taylor series; within 1e-15 everywhere.
double SineOfCycles(double cycles);

}  // namespace tovel::clips
