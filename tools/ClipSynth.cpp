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
  int sampleRate = kSampleRate;
  // A loop: what rings past the end sounds again from the start, so the file loops seamlessly.
  bool loop = false;
};

int SampleCount(double seconds, int rate) { return static_cast<int>(std::lround(seconds * rate)); }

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

void Render(const Note& note, int rate, bool wrap, std::vector<double>& out) {
  const auto first = static_cast<std::size_t>(SampleCount(note.start, rate));
  const auto count = static_cast<std::size_t>(SampleCount(note.length, rate));
  // Per-sample factor of the decay; 1 - 1/n is e^(-1/n) to well within what anyone hears,
  // and keeps libm's exp out of the samples.
  const double fall = 1.0 - 1.0 / (note.decay * rate);
  double level = 1.0;
  std::vector<double> phases(note.partials.size(), 0.0);
  for (std::size_t i = 0; i < count && (wrap || first + i < out.size()); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double u = static_cast<double>(i) / static_cast<double>(count);
    const double envelope = Rise(t / note.attack) * Rise((note.length - t) / note.release) * level;
    const double frequency = note.frequency * (1.0 + (note.glide - 1.0) * u);
    double value = 0.0;
    for (std::size_t k = 0; k < note.partials.size(); ++k) {
      value += note.partials[k] * SineOfCycles(phases[k]);
      phases[k] += frequency * static_cast<double>(k + 1) / rate;
      phases[k] -= std::floor(phases[k]);
    }
    out[(first + i) % out.size()] += note.gain * envelope * value;
    level *= fall;
  }
}

std::vector<std::int16_t> Synthesise(const Recipe& recipe) {
  std::vector<double> mix(static_cast<std::size_t>(SampleCount(recipe.seconds, recipe.sampleRate)),
                          0.0);
  for (const Note& note : recipe.notes) Render(note, recipe.sampleRate, recipe.loop, mix);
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

// The background music: eight bars in C major at 80 beats a minute (24 s), a warm pad of
// slow chords, a soft bass, a quiet arpeggio and a bell melody. The last bar's dominant leads
// back into the first, and every tail wraps around, so the file loops without a seam.
Recipe Music() {
  constexpr double kBeat = 0.75;
  constexpr double kBar = 4 * kBeat;
  constexpr double kC3 = 130.81;  // the root; every pitch is a just ratio of it
  // Chord roots and the ratios of their third and fifth, bar by bar: C Am F G C Em F G.
  struct Chord {
    double root;  // of C3
    double third;
  };
  const Chord chords[8] = {{1.0, 5.0 / 4.0},       {5.0 / 6.0, 6.0 / 5.0}, {2.0 / 3.0, 5.0 / 4.0},
                           {3.0 / 4.0, 5.0 / 4.0}, {1.0, 5.0 / 4.0},       {5.0 / 4.0, 6.0 / 5.0},
                           {2.0 / 3.0, 5.0 / 4.0}, {3.0 / 4.0, 5.0 / 4.0}};
  const std::vector<double> pad = {1.0, 0.3, 0.12, 0.05};
  const std::vector<double> bass = {1.0, 0.45, 0.12};
  const std::vector<double> pluck = {1.0, 0.2, 0.06};
  const std::vector<double> bell = {1.0, 0.25, 0.08, 0.03};
  std::vector<Note> notes;
  for (int bar = 0; bar < 8; ++bar) {
    const double start = bar * kBar;
    const Chord& chord = chords[bar];
    // The pad voices sit between C3 and C4 whatever the root; a slightly detuned twin of each
    // makes it breathe. Each chord swells in and overlaps the next as it fades.
    double voices[3] = {chord.root, chord.root * chord.third, chord.root * 3.0 / 2.0};
    for (double& v : voices) {
      if (v < 0.95) v *= 2.0;
    }
    for (double v : voices) {
      notes.push_back({start, kBar + 1.2, kC3 * v, 1.0, 0.16, 60.0, 1.1, 1.4, pad});
      notes.push_back({start + 0.05, kBar + 1.15, kC3 * v * 1.004, 1.0, 0.10, 60.0, 1.1, 1.4, pad});
    }
    // Bass on the root, on beats 1 and 3.
    for (int beat = 0; beat < 4; beat += 2) {
      notes.push_back(
          {start + beat * kBeat, 1.5 * kBeat, kC3 * chord.root, 1.0, 0.5, 0.9, 0.02, 0.4, bass});
    }
    // A quiet eighth-note arpeggio an octave over the bass: root, fifth, third, fifth, ...
    const double arpeggio[4] = {1.0, 3.0 / 2.0, chord.third, 3.0 / 2.0};
    for (int step = 0; step < 8; ++step) {
      const double pitch =
          kC3 * 2.0 * chord.root * arpeggio[step % 4] * (chord.root < 0.95 ? 2.0 : 1.0);
      notes.push_back({start + step * kBeat / 2, 0.6, pitch, 1.0, 0.08, 0.25, 0.01, 0.2, pluck});
    }
  }
  // The melody, as (bar, beat, beats long, pitch of C5): chord tones and passing steps.
  constexpr double C = 1.0, D = 9.0 / 8.0, E = 5.0 / 4.0, F = 4.0 / 3.0, G = 3.0 / 2.0,
                   A = 5.0 / 3.0, B = 15.0 / 8.0;
  struct Tone {
    int bar;
    double beat, beats, pitch;
  };
  const Tone melody[] = {
      {0, 0, 1, E},   {0, 1, 1, G},     {0, 2, 0.5, E},   {0, 2.5, 0.5, D}, {0, 3, 1, C},
      {1, 0, 1.5, C}, {1, 1.5, 0.5, E}, {1, 2, 2, A},     {2, 0, 1, A},     {2, 1, 1, G},
      {2, 2, 1, F},   {2, 3, 1, A},     {3, 0, 2, G},     {3, 2, 1, D},     {3, 3, 1, B / 2},
      {4, 0, 1, C},   {4, 1, 1, E},     {4, 2, 1, G},     {4, 3, 1, 2 * C}, {5, 0, 2, B},
      {5, 2, 1, G},   {5, 3, 1, E},     {6, 0, 1, F},     {6, 1, 1, A},     {6, 2, 1, 2 * C},
      {6, 3, 1, A},   {7, 0, 1.5, G},   {7, 1.5, 0.5, F}, {7, 2, 1, D},     {7, 3, 1, B / 2},
  };
  for (const Tone& tone : melody) {
    notes.push_back({tone.bar * kBar + tone.beat * kBeat, tone.beats * kBeat + 0.6,
                     kC3 * 4.0 * tone.pitch, 1.0, 0.32, 0.8, 0.012, 0.35, bell});
  }
  return {"music.wav", 8 * kBar, 0.55, std::move(notes), kMusicSampleRate, true};
}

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
      Music(),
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
  for (const Recipe& recipe : Recipes()) {
    clips.push_back({recipe.fileName, recipe.sampleRate, Synthesise(recipe)});
  }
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
    wav.sampleRate = clip.sampleRate;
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
