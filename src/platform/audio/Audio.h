#pragma once
// The audio of one runtime: the global output volume, the output backend, and the clock of
// every playing source. Created by the program next to the runtime (and destroyed before it);
// it plugs AdvanceFrame into the frame's audio stage, right after rendering. One per runtime.
//
// Sources advance with game time, by the frame delta, in every build: is-playing and the
// positions that the game reads come out the same with a device, with the null backend, and in
// a headless replay. A source started in a frame before its audio stage (in Update, say)
// counts that whole frame, as a device would have played about one frame of it by the next
// frame's update. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace tovel {

class AudioSource;
class Runtime;

class Audio {
 public:
  // Opens `backend` (null: a NullAudioBackend). A backend that cannot open is logged and
  // replaced by the null backend, so a machine without sound runs silent but otherwise alike.
  explicit Audio(Runtime& runtime, std::unique_ptr<AudioBackend> backend = nullptr,
                 AudioDeviceFormat format = {});
  ~Audio();  // closes the backend and unplugs the stage; playing sources keep their state
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // The audio of the current runtime; null when the program made none (sources then play but
  // never advance).
  static Audio* Current();

  // The global output volume, 0 to 1; it scales everything the device mixes. Values outside
  // are clamped, NaN reads as 0.
  float Volume() const { return _volume; }
  void SetVolume(float volume);

  AudioBackend& Backend() { return *_backend; }

  // With it on, every start of a source is one log line, "audio: play CLIP on OBJECT/PATH", so a
  // headless run (or a script's log checks) can tell which sounds the game started. Off unless
  // asked for (the setting kLogStartsSetting).
  static constexpr const char* kLogStartsSetting = "audio.logStarts";
  void SetLogStarts(bool on) { _logStarts = on; }

  // The frame's audio stage: advances by the game time since the previous call, read from the
  // runtime's clock in whole nanoseconds, so positions pick up no float rounding.
  void AdvanceFrame();
  // Moves every playing source on by `ns` nanoseconds of game time (negative counts as 0),
  // then hands the backend the state to mix (AudioBackend::Submit): the playing sources, and
  // for a few frames the ones that stopped, marked fading. See AudioSource for the position
  // arithmetic.
  void Advance(std::int64_t ns);

  // The playing sources, in the order they started; the device's mixer gets a copy of them.
  const std::vector<AudioSource*>& PlayingSources() const { return _playing; }

 private:
  friend class AudioSource;
  void Add(AudioSource& source);
  void Remove(AudioSource& source);
  void SubmitMix(std::int64_t stepNs);

  Runtime& _runtime;
  std::unique_ptr<AudioBackend> _backend;
  bool _logStarts = false;
  float _volume = 1.0f;
  std::vector<AudioSource*> _playing;
  std::int64_t _lastFrameNs;        // the game time of the previous audio stage
  std::int64_t _advancedNs = 0;     // all the game time Advance has moved sources by
  AudioMixState _mix;               // reused every frame, so the hand-off allocates only to grow
  std::vector<AudioVoice> _handed;  // the playing voices of the last state
  struct Tail {
    AudioVoice voice;
    int states;  // how many more states it is handed over in
  };
  std::vector<Tail> _tails;  // voices that stopped, fading out on the device
  Audio* _previous;
};

}  // namespace tovel
