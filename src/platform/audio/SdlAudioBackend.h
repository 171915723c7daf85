#pragma once
// The sound device of the window program: an SDL2 audio device in float samples, mixing the
// game's audio state on SDL's audio thread with AudioMixer.
//
// The hand-off: Submit (main thread) copies the state into a spare buffer and swaps it into
// the shared slot under a mutex held only for the swap; the device's callback takes the slot
// with try_lock, so it never waits, and when it cannot get the lock it simply mixes on from the
// state it has. Buffers only ever change hands by swapping, so the audio thread neither
// allocates nor frees, and the last reference to a clip is always dropped on the main thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/audio/AudioBackend.h"

namespace tovel {

class Log;

class SdlAudioBackend : public AudioBackend {
 public:
  // `log`, when given, gets a line naming the device's driver and format once it opens.
  explicit SdlAudioBackend(Log* log = nullptr);
  ~SdlAudioBackend() override;
  SdlAudioBackend(const SdlAudioBackend&) = delete;
  SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

  const char* Name() const override { return "sdl"; }
  // Opens SDL's default output (the driver SDL_AUDIODRIVER names, if set) at `format`'s rate
  // and channel count; SDL converts if the hardware wants something else. Opening again reopens.
  bool Open(const AudioDeviceFormat& format, std::string& error) override;
  void Close() override;
  bool IsOpen() const override { return _device != 0; }
  void Submit(const AudioMixState& state) override;

  // The format the mixer renders at while open.
  const AudioDeviceFormat& Format() const { return _format; }
  // Counters the audio thread keeps, for tests to wait on: frames rendered since Open, and how
  // many submitted states the mixer has taken in.
  std::int64_t FramesMixed() const { return _framesMixed.load(); }
  std::int64_t StatesTaken() const { return _statesTaken.load(); }

 private:
  static void Callback(void* self, std::uint8_t* stream, int bytes);
  void Mix(float* out, int frames);

  Log* _log;
  std::uint32_t _device = 0;
  AudioDeviceFormat _format;
  std::unique_ptr<AudioMixer> _mixer;

  AudioMixState _pending;  // main thread: filled by Submit
  AudioMixState _shared;   // under _lock: the newest state not yet taken when _fresh
  AudioMixState _active;   // audio thread: what the mixer plays
  bool _fresh = false;
  std::mutex _lock;

  std::atomic<std::int64_t> _framesMixed{0};
  std::atomic<std::int64_t> _statesTaken{0};
};

// The window program's audio backend: an SdlAudioBackend that logs to `log`. If the device then
// fails to open, Audio logs one line and runs on the null backend instead.
std::unique_ptr<AudioBackend> MakeSdlAudioBackend(Log& log);

}  // namespace tovel
