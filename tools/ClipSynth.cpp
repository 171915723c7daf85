#include "tools/ClipSynth.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "platform/audio/Wav.h"

namespace tovel::clips {

namespace {

constexpr double kTwoPi = 6.283185307179586476925;

// One struck note: partials of a base frequency under an envelope of a raised-cosine attack,
// an exponential decay and a raised-cosine release that fades to zero at its end.
struct Note {
  double start;      // seconds into the clip
  double length;     // seconds
  double frequency;  // Hz at the start
  double glide;      // frequency ratio reached at the end (1: steady)
  double gain;
  double decay;                  // seconds for the level to fall to 1/e
  double attack;                 // seconds
  double release;                // seconds, at the end of the note
  std::vector<double> partials;  // amplitude of harmonic 1, 2, 3, ...
};

struct Recipe {
  const char* fileName;
  double seconds;
  double peak;  // the loudest sample after normalising, of full scale
  std::vector<Note> notes;
};

int SampleCount(double seconds) { return static_cast<int>(std::lround(seconds * kSampleRate)); }

// sin(x) for |x| <= pi / 2.
double SineNearZero(double x) {
  const double x2 = x * x;
  double term = x;
  double sum = x;
  for (int n = 1; n <= 10; ++n) {
    term = -term * x2 / static_cast<double>((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

// Raised cosine from 0 to 1 as u goes from 0 to 1.
double Rise(double u) {
  if (u <= 0.0) return 0.0;
  if (u >= 1.0) return 1.0;
  const double s = SineOfCycles(0.25 * u);
  return s * s;
}

void Render(const Note& note, std::vector<double>& out) {
  const auto first = static_cast<std::size_t>(SampleCount(note.start));
  const auto count = static_cast<std::size_t>(SampleCount(note.length));
  // Per-sample factor of the decay; 1 - 1/n is e^(-1/n) to well within what anyone hears,
  // and keeps libm's exp out of the samples.
  const double fall = 1.0 - 1.0 / (note.decay * kSampleRate);
  double level = 1.0;
  std::vector<double> phases(note.partials.size(), 0.0);
  for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    const double u = static_cast<double>(i) / static_cast<double>(count);
    const double envelope = Rise(t / note.attack) * Rise((note.length - t) / note.release) * level;
    const double frequency = note.frequency * (1.0 + (note.glide - 1.0) * u);
    double value = 0.0;
    for (std::size_t k = 0; k < note.partials.size(); ++k) {
      value += note.partials[k] * SineOfCycles(phases[k]);
      phases[k] += frequency * static_cast<double>(k + 1) / kSampleRate;
      phases[k] -= std::floor(phases[k]);
    }
    out[first + i] += note.gain * envelope * value;
    level *= fall;
  }
}

std::vector<std::int16_t> Synthesise(const Recipe& recipe) {
  std::vector<double> mix(static_cast<std::size_t>(SampleCount(recipe.seconds)), 0.0);
  for (const Note& note : recipe.notes) Render(note, mix);
  double loudest = 0.0;
  for (double v : mix) loudest = std::max(loudest, std::fabs(v));
  const double scale = loudest > 0.0 ? recipe.peak / loudest : 0.0;
  std::vector<std::int16_t> samples(mix.size());
  for (std::size_t i = 0; i < mix.size(); ++i) {
    const double v = std::floor(mix[i] * scale * 32767.0 + 0.5);
    samples[i] = static_cast<std::int16_t>(std::max(-32767.0, std::min(32767.0, v)));
  }
  return samples;
}

// Pitches in just intonation over a few roots, so every chord and step is a clean interval.
constexpr double kA4 = 440.0;
constexpr double kC5 = 523.25;
constexpr double kD4 = 293.66;
constexpr double kE4 = 329.63;
constexpr double kG5 = 783.99;
constexpr double kE6 = 1318.51;

std::vector<Recipe> Recipes() {
  const std::vector<double> bell = {1.0, 0.22, 0.07};
  const std::vector<double> wood = {1.0, 0.35, 0.12};
  const std::vector<double> soft = {1.0, 0.18};
  const std::vector<double> hollow = {1.0, 0.0, 0.28, 0.0, 0.1};  // odd partials, clarinet-like
  return {
      // A bright rising fifth: the block answers the touch.
      {"select.wav",
       0.20,
       0.5,
       {{0.0, 0.12, kG5, 1.0, 1.0, 0.08, 0.003, 0.03, bell},
        {0.05, 0.15, kG5 * 3.0 / 2.0, 1.0, 0.8, 0.08, 0.003, 0.05, bell}}},
      // A short wooden tock that sags a little, like a block set down.
      {"move.wav", 0.10, 0.5, {{0.0, 0.10, kA4, 0.94, 1.0, 0.035, 0.003, 0.03, wood}}},
      // The same tock as a major third: two blocks moving together.
      {"pair-move.wav",
       0.14,
       0.5,
       {{0.0, 0.12, kA4, 0.96, 1.0, 0.045, 0.003, 0.04, wood},
        {0.015, 0.125, kA4 * 5.0 / 4.0, 0.96, 0.8, 0.045, 0.003, 0.04, wood}}},
      // Lower and heavier: an octave thud under a fifth.
      {"push.wav",
       0.18,
       0.55,
       {{0.0, 0.18, kD4 / 2.0, 0.85, 1.0, 0.06, 0.004, 0.05, wood},
        {0.0, 0.16, kD4, 0.95, 0.6, 0.06, 0.004, 0.05, soft},
        {0.01, 0.15, kD4 * 3.0 / 2.0, 1.0, 0.3, 0.05, 0.004, 0.05, soft}}},
      // A quick major arpeggio going up: a quarter turn.
      {"rotate.wav",
       0.24,
       0.5,
       {{0.0, 0.14, kC5, 1.0, 1.0, 0.06, 0.003, 0.05, soft},
        {0.05, 0.14, kC5 * 5.0 / 4.0, 1.0, 0.9, 0.06, 0.003, 0.05, soft},
        {0.10, 0.14, kC5 * 3.0 / 2.0, 1.0, 0.85, 0.06, 0.003, 0.06, soft}}},
      // Two low hollow notes falling a minor third: "not there", without a buzz.
      {"invalid.wav",
       0.26,
       0.45,
       {{0.0, 0.15, kE4, 1.0, 1.0, 0.09, 0.005, 0.05, hollow},
        {0.11, 0.15, kE4 * 5.0 / 6.0, 1.0, 1.0, 0.09, 0.005, 0.06, hollow}}},
      // A light high tick for buttons.
      {"tap.wav", 0.05, 0.4, {{0.0, 0.05, kE6, 1.0, 1.0, 0.012, 0.0015, 0.02, soft}}},
  };
}

}  // namespace

double SineOfCycles(double cycles) {
  double c = cycles - std::floor(cycles);  // [0, 1)
  // Fold into a quarter turn either side of zero: sin(2 pi c) = sin(pi - 2 pi c).
  if (c > 0.75) {
    c -= 1.0;
  } else if (c > 0.25) {
    c = 0.5 - c;
  }
  return SineNearZero(kTwoPi * c);
}

std::vector<Clip> SynthesiseAll() {
  std::vector<Clip> clips;
  for (const Recipe& recipe : Recipes()) clips.push_back({recipe.fileName, Synthesise(recipe)});
  return clips;
}

bool WriteAll(const std::string& folder, std::string& error, std::vector<std::string>* written) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = fmt::format("cannot create {}: {}", folder, ec.message());
    return false;
  }
  for (const Clip& clip : SynthesiseAll()) {
    WavData wav;
    wav.sampleRate = kSampleRate;
    wav.channels = 1;
    wav.samples = clip.samples;
    const std::string path = (std::filesystem::path(folder) / clip.fileName).string();
    const std::string bytes = EncodeWav(wav);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      error = fmt::format("cannot write {}", path);
      return false;
    }
    if (written) written->push_back(path);
  }
  return true;
}

}  // namespace tovel::clips
