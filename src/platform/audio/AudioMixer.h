#pragma once
// What a sound device plays, and the mixer that turns it into samples. The game's audio state
// (see Audio.h) is the truth; once a frame Audio hands the backend an AudioMixState, a copy of
// it, and the device's mixer follows that copy on its own thread: it plays each voice on from
// the position the game reported and keeps within a small window of the game's clock, so a
// window run sounds like what its headless replay computes. A device mixes ahead of what the
// game has reported (it fills its buffer before the game's next frame), so the mixer lets each
// voice run up to kMaxLeadSeconds ahead of the game and holds it there; a voice further off the
// game's position than kResyncSeconds (a long stall, a jump in game time) jumps to it.
//
// The mixer is plain code with no device and no threads, so tests drive it directly and a
// backend only has to call Sync when a new state arrives and Render when the device asks.
// Neither allocates: the voice table is fixed at kMaxVoices.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace tovel {

// One playing source as the game sees it at the state's game time.
struct AudioVoice {
  // Changes whenever the source starts or is moved to a new position, so the mixer can tell a
  // restart from playback going on.
  std::uint64_t id = 0;
  std::shared_ptr<const AudioClip> clip;  // keeps the samples alive while a device reads them
  int position = 0;                       // in sample frames of the clip
  float volume = 1.0f;                    // the source's, 0 to 1
  bool loop = false;
  // Stopped in the game (or its source destroyed) a moment ago: the device fades it out rather
  // than cutting it off with a click.
  bool fading = false;
};

struct AudioMixState {
  float volume = 1.0f;      // the global output volume, 0 to 1
  std::int64_t timeNs = 0;  // the game time the audio has advanced through, in total
  std::int64_t stepNs = 0;  // the last advance: a voice that is new here started that long ago
  std::vector<AudioVoice> voices;
};

class AudioMixer {
 public:
  static constexpr int kMaxVoices = 64;  // voices past this many are not heard
  static constexpr double kMaxLeadSeconds = 0.2;
  static constexpr double kResyncSeconds = 0.5;
  // The mix bus's gain: the sum is halved before it is clipped, so the busiest moment of play
  // (music under a drag that moves a pair and pushes a block, with the selection sounding) stays
  // below full scale rather than clipping.
  static constexpr float kHeadroom = 0.5f;

  // The device's format: frames per second and interleaved channels (1 or more; a stereo clip
  // is averaged on one channel, channels past the second stay silent).
  AudioMixer(int outputRate, int outputChannels);

  int OutputRate() const { return _outputRate; }
  int OutputChannels() const { return _outputChannels; }

  // Takes a new state: voices seen before go on playing where the mixer has them, unless they
  // are too far from the game's position; new ones start where the game says they started.
  // Voices that are gone are dropped.
  void Sync(const AudioMixState& state);

  // Writes `frames` interleaved frames of the last synced state (which must still be the same
  // object's contents) to `out`, summed, scaled by the voice and global volumes and kHeadroom,
  // and clipped to [-1, 1]. Clips of other sample rates are resampled linearly; looping clips wrap.
  void Render(const AudioMixState& state, float* out, int frames);

 private:
  struct Voice {
    std::uint64_t id = 0;
    double position = 0;  // in clip frames, with the fraction
    double lead = 0;      // clip frames the mixer has played beyond the game's position
    std::int64_t syncedNs = 0;
    float gain = 0;  // the gain reached at the end of the last render
    bool ended = false;
  };

  int _outputRate;
  int _outputChannels;
  std::array<Voice, kMaxVoices> _voices{};
  std::array<Voice, kMaxVoices> _next{};
  int _count = 0;
};

}  // namespace tovel
