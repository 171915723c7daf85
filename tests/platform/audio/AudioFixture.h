#pragma once
// A runtime with its audio (on the null backend), and clips made in code.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "support/Harness.h"

namespace tovel::testing {

class AudioFixture : public RuntimeTest {
 protected:
  AudioFixture() : audio(std::make_unique<Audio>(runtime())) {}
  // The audio unplugs itself from the runtime, so it goes first.
  void TearDown() override {
    audio.reset();
    RuntimeTest::TearDown();
  }

  static std::shared_ptr<AudioClip> MakeClip(int sampleRate, int frames, int channels = 1) {
    return std::make_shared<AudioClip>("clip", sampleRate, channels,
                                       std::vector<std::int16_t>(frames * channels, 0));
  }
  AudioSource& MakeSource(std::shared_ptr<const AudioClip> clip, bool loop = false) {
    Object& object = Make("Speaker");
    AudioSource& source = object.AddComponent<AudioSource>();
    source.SetClip(std::move(clip));
    source._loop = loop;
    return source;
  }

  std::unique_ptr<Audio> audio;
};

}  // namespace tovel::testing
