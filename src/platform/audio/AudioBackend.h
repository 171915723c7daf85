#pragma once
// The sound device behind a small interface, chosen at start-up: the SDL device in the window
// program, NullAudioBackend headless, in tests and on a machine without sound. The game never
// sees which: what it reads (is-playing, positions) is kept by Audio from game time, and a
// device only mixes from that state. The mix callback joins this interface with the device
// backend.

#include <string>

#include "platform/audio/AudioMixer.h"

namespace tovel {

struct AudioDeviceFormat {
  int sampleRate = 44100;
  int channels = 2;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;

  // A short name for the log ("null", "sdl").
  virtual const char* Name() const = 0;
  // Opens the output. False with `error` when there is no usable device; the caller then runs
  // silent rather than failing.
  virtual bool Open(const AudioDeviceFormat& format, std::string& error) = 0;
  // Closing a backend that is not open does nothing.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // The game's audio state after the frame's audio stage, for the device to mix from; called
  // on the main thread once a frame while open. A backend that plays nothing ignores it.
  virtual void Submit(const AudioMixState& /*state*/) {}
};

}  // namespace tovel
