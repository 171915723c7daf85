// The SDL device end to end: the game plays a source through Audio, the backend mixes it on
// SDL's audio thread, and SDL's disk driver writes what would have gone to the speakers into a
// file, which the test reads back. The game is stepped by exactly the time the device has
// mixed, a little ahead of it, so game and device keep together as they do in the window
// program (the disk driver runs faster than real time here; only game time against device time
// matters). Being ahead, the test thread can be held up by a busy machine for the whole of the
// mixer's lead before the device would have to wait for the game.

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SdlAudioBackend.h"
#include "support/Harness.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

namespace tovel::testing {
namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr double kTone = 440.0;
constexpr double kAhead = 0.05;  // seconds of game time ahead of the device

// A sine at `amplitude` of full scale, 22050 Hz so the device resamples it.
std::shared_ptr<AudioClip> Sine(double seconds, double amplitude) {
  constexpr int rate = 22050;
  const int frames = static_cast<int>(seconds * rate);
  std::vector<std::int16_t> samples(frames);
  for (int i = 0; i < frames; ++i) {
    samples[i] = static_cast<std::int16_t>(
        std::lround(amplitude * 32767.0 * std::sin(6.283185307179586 * kTone * i / rate)));
  }
  return std::make_shared<AudioClip>("sine", rate, 1, std::move(samples));
}

// The left channel of [from, to) output frames.
std::vector<float> Left(const std::vector<float>& file, std::int64_t from, std::int64_t to) {
  std::vector<float> out;
  for (std::int64_t i = from; i < to && i * kChannels < static_cast<std::int64_t>(file.size());
       ++i) {
    out.push_back(file[i * kChannels]);
  }
  return out;
}

double Rms(const std::vector<float>& v) {
  double sum = 0;
  for (float x : v) sum += static_cast<double>(x) * x;
  return v.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(v.size()));
}

// The amplitude of the `hz` component (a single-bin Fourier transform).
double Amplitude(const std::vector<float>& v, double hz) {
  double re = 0, im = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double phase = 6.283185307179586 * hz * static_cast<double>(i) / kRate;
    re += v[i] * std::cos(phase);
    im += v[i] * std::sin(phase);
  }
  return v.empty() ? 0.0 : 2.0 * std::sqrt(re * re + im * im) / static_cast<double>(v.size());
}

class SdlAudioBackendTest : public RuntimeTest {
 protected:
  SdlAudioBackendTest()
      : _file(_folder.Path("out.raw")),
        _driver("SDL_AUDIODRIVER", "disk"),
        _output("SDL_DISKAUDIOFILE", _file),
        _pace("SDL_DISKAUDIODELAY", "10") {}  // ms a buffer: about twice real time

  void TearDown() override {
    audio.reset();
    RuntimeTest::TearDown();
  }

  // Opens the device through Audio as the window program does; false if it did not open.
  bool OpenDevice() {
    auto backend = std::make_unique<SdlAudioBackend>();
    sdl = backend.get();
    audio =
        std::make_unique<Audio>(runtime(), std::move(backend), AudioDeviceFormat{kRate, kChannels});
    return std::string(audio->Backend().Name()) == "sdl";
  }

  // Waits until the device has mixed `frames` more, then steps the game by as much. Gives up
  // (failing) if the device stops mixing altogether.
  void PlayFor(std::int64_t frames) {
    const std::int64_t target = sdl->FramesMixed() + frames;
    std::int64_t stepped = sdl->FramesMixed();
    for (int spins = 0; stepped < target; ++spins) {
      ASSERT_LT(spins, 20000) << "the device stopped mixing";
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const std::int64_t now = sdl->FramesMixed();
      if (now - stepped >= kRate / 100) {
        Step(1, static_cast<double>(now - stepped) / kRate);
        stepped = now;
      }
    }
  }

  // Closes the device and reads back everything it wrote, interleaved floats.
  std::vector<float> Finish() {
    audio.reset();
    std::ifstream in(_file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
  }

  SdlAudioBackend* sdl = nullptr;
  std::unique_ptr<Audio> audio;

 private:
  TempFolder _folder;
  std::string _file;
  ScopedEnv _driver;
  ScopedEnv _output;
  ScopedEnv _pace;
};

TEST_F(SdlAudioBackendTest, APlayedClipIsInTheOutputAtItsVolumeAndSilenceBeforeIt) {
  struct Case {
    const char* name;
    float sourceVolume;
    float globalVolume;
    bool loop;
    double clipSeconds;
    double playSeconds;           // of game time after Play
    double windowFrom, windowTo;  // seconds after Play where the output is measured
    double expectedAmplitude;     // of the 440 Hz tone there, before the mix bus's headroom
  };
  const Case cases[] = {
      {"plays", 1.0f, 1.0f, false, 1.0, 0.3, 0.1, 0.25, 0.5},
      {"source at half", 0.5f, 1.0f, false, 1.0, 0.3, 0.1, 0.25, 0.25},
      {"global at half", 1.0f, 0.5f, false, 1.0, 0.3, 0.1, 0.25, 0.25},
      {"source at 0", 0.0f, 1.0f, false, 1.0, 0.3, 0.0, 0.3, 0.0},
      {"global at 0", 1.0f, 0.0f, false, 1.0, 0.3, 0.0, 0.3, 0.0},
      // A clip a fifth of a second long, heard three times over when it loops ...
      {"loop", 1.0f, 1.0f, true, 0.2, 0.6, 0.4, 0.55, 0.5},
      // ... and over after a fifth when it does not.
      {"one-shot", 1.0f, 1.0f, false, 0.2, 0.6, 0.4, 0.55, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RestartRuntime();
    ASSERT_TRUE(OpenDevice()) << "SDL's disk audio driver did not open";
    audio->SetVolume(c.globalVolume);
    Object& speaker = Make("Speaker");
    AudioSource& source = speaker.AddComponent<AudioSource>();
    source.SetClip(Sine(c.clipSeconds, 0.5));
    source.SetVolume(c.sourceVolume);
    source._loop = c.loop;
    Step(1);

    PlayFor(kRate / 10);  // a tenth of a second with nothing playing
    const std::int64_t playedAt = sdl->FramesMixed();
    source.Play();
    Step(1, kAhead);
    PlayFor(static_cast<std::int64_t>(c.playSeconds * kRate));
    EXPECT_EQ(source.IsPlaying(), c.loop || c.clipSeconds > c.playSeconds);
    const std::vector<float> out = Finish();
    ASSERT_GE(out.size(), static_cast<std::size_t>(playedAt + c.playSeconds * kRate) * kChannels);

    EXPECT_EQ(Rms(Left(out, 0, playedAt)), 0.0) << "sound before anything played";
    const std::vector<float> window =
        Left(out, playedAt + static_cast<std::int64_t>(c.windowFrom * kRate),
             playedAt + static_cast<std::int64_t>(c.windowTo * kRate));
    if (c.expectedAmplitude == 0.0) {
      EXPECT_EQ(Rms(window), 0.0) << "should be silent";
    }
    const double heard = c.expectedAmplitude * AudioMixer::kHeadroom;
    EXPECT_NEAR(Amplitude(window, kTone), heard, 0.03);
    // The tone is what is there, not noise or another pitch: all the energy is at 440 Hz.
    EXPECT_NEAR(Rms(window), heard / std::sqrt(2.0), 0.03);
    EXPECT_LT(Amplitude(window, 1000.0), 0.01);
    // Both channels carry the mono clip alike.
    for (std::size_t i = 0; i + 1 < out.size(); i += kChannels) {
      if (out[i] != out[i + 1]) {
        ADD_FAILURE() << "left and right differ at frame " << i / kChannels;
        break;
      }
    }
  }
}

TEST_F(SdlAudioBackendTest, ADeviceThatCannotOpenIsOneLogLineAndTheGameRunsOnTheNullBackend) {
  ScopedEnv missing("SDL_AUDIODRIVER", "no-such-driver");
  ClearLog();
  audio = std::make_unique<Audio>(runtime(), MakeSdlAudioBackend(runtime().GetLog()));
  EXPECT_STREQ(audio->Backend().Name(), "null");
  ASSERT_EQ(LogLines().size(), 1u);
  EXPECT_NE(LogLines()[0].find("audio: the sdl output did not open"), std::string::npos)
      << LogLines()[0];

  Object& speaker = Make("Speaker");
  AudioSource& source = speaker.AddComponent<AudioSource>();
  source.SetClip(Sine(1.0, 0.5));
  source.Play();
  Step(3, 0.1);
  EXPECT_EQ(source.TimeSamples(), 4410) << "the game's audio state goes on as with a device";
}

}  // namespace
}  // namespace tovel::testing
