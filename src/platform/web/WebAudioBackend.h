#pragma once
// The sound device in the browser: Web Audio, mixing the game's audio state with AudioMixer in
// a script processor's callback. The web build has no threads, so the callback runs on the main
// thread between frames and takes the latest submitted state as it is, with no lock.
//
// Browsers start sound only from a user gesture: the audio context is made, and resumed, on the
// first touch, click or key press; until then the device is open and silent (what the game
// reads does not depend on it). Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace tovel {

class Log;

class WebAudioBackend final : public AudioBackend {
 public:
  // The context's rate, asked for when it is made; the browser resamples to the device.
  static constexpr int kSampleRate = 48000;
  // Frames per callback: about 43 ms, the shortest that a busy phone does not starve.
  static constexpr int kBufferFrames = 2048;

  explicit WebAudioBackend(Log* log = nullptr) : _log(log) {}
  ~WebAudioBackend() override;
  WebAudioBackend(const WebAudioBackend&) = delete;
  WebAudioBackend& operator=(const WebAudioBackend&) = delete;

  const char* Name() const override { return "web audio"; }
  bool Open(const AudioDeviceFormat& format, std::string& error) override;
  void Close() override;
  bool IsOpen() const override { return _open; }
  void Submit(const AudioMixState& state) override;

  // The callback's way in: `frames` interleaved stereo frames of the latest state.
  const float* Render(int frames);

 private:
  Log* _log;
  bool _open = false;
  std::unique_ptr<AudioMixer> _mixer;
  AudioMixState _state;
  bool _fresh = false;
  std::vector<float> _buffer;
};

}  // namespace tovel
