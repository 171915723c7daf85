#pragma once
// The audio backend of headless runs and tests: always opens, plays nothing. Because Audio keeps
// the game-visible state itself, a run on this backend behaves exactly like one on a device.

#include "platform/audio/AudioBackend.h"

namespace tovel {

class NullAudioBackend : public AudioBackend {
 public:
  const char* Name() const override { return "null"; }
  bool Open(const AudioDeviceFormat& format, std::string& error) override;
  void Close() override { _open = false; }
  bool IsOpen() const override { return _open; }
  // The format of the last Open.
  const AudioDeviceFormat& Format() const { return _format; }

 private:
  AudioDeviceFormat _format;
  bool _open = false;
};

}  // namespace tovel
