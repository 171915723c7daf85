// The mixer on its own, without a device: sums, volumes, clipping, resampling, looping, and how
// it follows the states the game hands it (new voices, voices going on, jumps, holding when the
// game falls behind). Output is at 2000 frames a second so clip rates of 1000, 2000 and 4000
// upsample, pass through and downsample.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "platform/audio/AudioMixer.h"
#include "platform/audio/Wav.h"

namespace tovel {
namespace {

constexpr int kOutRate = 2000;
constexpr float kTolerance = 1e-6f;

std::shared_ptr<AudioClip> Clip(int rate, std::vector<std::int16_t> samples, int channels = 1) {
  return std::make_shared<AudioClip>("clip", rate, channels, std::move(samples));
}
std::shared_ptr<AudioClip> Constant(int rate, int frames, std::int16_t value) {
  return Clip(rate, std::vector<std::int16_t>(frames, value));
}
// 0, 100, 200, ...: every interpolated value says where in the clip it was read.
std::shared_ptr<AudioClip> Ramp(int rate, int frames) {
  std::vector<std::int16_t> samples(frames);
  for (int i = 0; i < frames; ++i) samples[i] = static_cast<std::int16_t>(100 * i);
  return Clip(rate, std::move(samples));
}

AudioVoice Voice(std::uint64_t id, std::shared_ptr<const AudioClip> clip, int position = 0,
                 float volume = 1.0f, bool loop = false) {
  return {id, std::move(clip), position, volume, loop, false};
}

// One channel's frames of a render, in sample units (x 32768) before the mix bus's headroom, to
// compare with clip values.
std::vector<float> Render(AudioMixer& mixer, const AudioMixState& state, int frames,
                          int channel = 0) {
  std::vector<float> out(static_cast<std::size_t>(frames) * mixer.OutputChannels(), 99.0f);
  mixer.Render(state, out.data(), frames);
  std::vector<float> picked;
  for (int i = 0; i < frames; ++i)
    picked.push_back(out[i * mixer.OutputChannels() + channel] * 32768.0f / AudioMixer::kHeadroom);
  return picked;
}

::testing::Matcher<std::vector<float>> Samples(const std::vector<float>& expected) {
  std::vector<::testing::Matcher<float>> each;
  for (float v : expected) each.push_back(::testing::FloatNear(v, 32768.0f * kTolerance * 4));
  return ::testing::ElementsAreArray(each);
}

TEST(AudioMixerTest, SumsVoicesWithTheirVolumesAndTheGlobalVolume) {
  struct Case {
    float first, second, global;
    float expected;  // per frame, of full scale
  };
  // 0.25 and 0.125 of full scale.
  const Case cases[] = {
      {1.0f, 1.0f, 1.0f, 0.375f},  {1.0f, 0.5f, 1.0f, 0.3125f}, {0.5f, 0.0f, 1.0f, 0.125f},
      {1.0f, 1.0f, 0.5f, 0.1875f}, {1.0f, 1.0f, 0.0f, 0.0f},    {0.0f, 0.0f, 1.0f, 0.0f},
      {2.0f, -1.0f, 1.0f, 0.25f},  // volumes out of range count as clamped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " " << c.second << " global " << c.global);
    AudioMixer mixer(kOutRate, 2);
    AudioMixState state;
    state.volume = c.global;
    state.voices = {Voice(1, Constant(kOutRate, 100, 8192), 0, c.first),
                    Voice(2, Constant(kOutRate, 100, 4096), 0, c.second)};
    mixer.Sync(state);
    const std::vector<float> expected(8, c.expected * 32768.0f);
    EXPECT_THAT(Render(mixer, state, 8, 0), Samples(expected));
    EXPECT_THAT(Render(mixer, state, 8, 1), Samples(expected));
  }
}

TEST(AudioMixerTest, ClipsTheSumToFullScaleBothWays) {
  AudioMixer mixer(kOutRate, 1);
  AudioMixState state;
  // Three loud voices pass full scale even after the headroom; three quiet ones do not.
  std::vector<std::int16_t> loud = {24000, 24000, -24000, -24000, 8000, 8000};
  state.voices = {Voice(1, Clip(kOutRate, loud)), Voice(2, Clip(kOutRate, loud)),
                  Voice(3, Clip(kOutRate, loud))};
  mixer.Sync(state);
  std::vector<float> out(6, 0.0f);
  mixer.Render(state, out.data(), 6);
  const float quiet = 3 * 8000 * AudioMixer::kHeadroom / 32768.0f;
  EXPECT_THAT(out,
              ::testing::ElementsAre(1.0f, 1.0f, -1.0f, -1.0f, ::testing::FloatNear(quiet, 1e-6f),
                                     ::testing::FloatNear(quiet, 1e-6f)));
}

TEST(AudioMixerTest, ResamplesClipsOfOtherRatesLinearly) {
  struct Case {
    int clipRate;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {1000, {0, 50, 100, 150, 200, 250}},    // half speed: every other frame is a midpoint
      {2000, {0, 100, 200, 300, 400, 500}},   // the output's own rate passes straight through
      {4000, {0, 200, 400, 600, 800, 1000}},  // double speed skips every other sample
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clipRate);
    AudioMixer mixer(kOutRate, 1);
    AudioMixState state;
    state.voices = {Voice(1, Ramp(c.clipRate, 40))};
    mixer.Sync(state);
    EXPECT_THAT(Render(mixer, state, 6), Samples(c.expected));
  }
}

TEST(AudioMixerTest, LoopingClipsWrapAndOneShotsGoSilentAtTheirEnd) {
  struct Case {
    const char* name;
    int clipRate;
    bool loop;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {"loop", 2000, true, {0, 100, 200, 300, 0, 100, 200, 300, 0, 100}},
      {"one-shot", 2000, false, {0, 100, 200, 300, 0, 0, 0, 0, 0, 0}},
      // Between the last sample and the first the loop interpolates across the seam.
      {"slow loop", 1000, true, {0, 50, 100, 150, 200, 250, 300, 150, 0, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioMixer mixer(kOutRate, 1);
    AudioMixState state;
    state.voices = {Voice(1, Ramp(c.clipRate, 4), 0, 1.0f, c.loop)};
    mixer.Sync(state);
    // In two renders, so the wrap and the end carry over from one buffer to the next.
    std::vector<float> got = Render(mixer, state, 3);
    const std::vector<float> rest = Render(mixer, state, 7);
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_THAT(got, Samples(c.expected));
  }
}

TEST(AudioMixerTest, MonoClipsFillBothChannelsAndStereoClipsKeepTheirSides) {
  AudioMixer stereoOut(kOutRate, 2);
  AudioMixState state;
  state.voices = {Voice(1, Clip(kOutRate, {1000, -3000, 2000, -4000}, 2)),
                  Voice(2, Clip(kOutRate, {500, 500}))};
  stereoOut.Sync(state);
  std::vector<float> out(4, 0.0f);
  stereoOut.Render(state, out.data(), 2);
  for (float& v : out) v *= 32768.0f / AudioMixer::kHeadroom;
  EXPECT_THAT(out, Samples({1500, -2500, 2500, -3500})) << "left, right of frame 0, then frame 1";

  AudioMixer monoOut(kOutRate, 1);
  monoOut.Sync(state);
  EXPECT_THAT(Render(monoOut, state, 2), Samples({-500, -500})) << "stereo averaged, mono added";
}

// The game's clock, as Audio reports it: a source started in a frame has been counted for that
// whole frame's step, at 1000 samples a second here.
constexpr std::int64_t kMs = 1'000'000;

TEST(AudioMixerTest, ANewVoiceStartsFromWhereTheGameStartedItNotWhereItHasGotTo) {
  struct Case {
    int position;
    std::int64_t stepNs;
    float first;  // the first sample heard
  };
  const Case cases[] = {
      {16, 16 * kMs, 0},       // started in the last frame, from the top
      {116, 16 * kMs, 10000},  // started at sample 100 (set before Play)
      {5, 16 * kMs, 0},        // never before the clip's start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    AudioMixer mixer(kOutRate, 1);
    AudioMixState state;
    state.timeNs = 500 * kMs;
    state.stepNs = c.stepNs;
    state.voices = {Voice(7, Ramp(1000, 300), c.position)};
    mixer.Sync(state);
    EXPECT_THAT(Render(mixer, state, 1), Samples({c.first}));
  }
}

TEST(AudioMixerTest, AVoiceGoingOnKeepsItsOwnPlayheadWhileCloseToTheGame) {
  AudioMixer mixer(kOutRate, 1);
  AudioMixState state;
  state.timeNs = 0;
  state.voices = {Voice(7, Ramp(1000, 300), 0)};
  mixer.Sync(state);
  Render(mixer, state, 20);  // ten clip samples played

  // The game has moved on 8 ms since (its frames and the device's buffers never line up).
  state.timeNs = 8 * kMs;
  state.voices[0].position = 8;
  mixer.Sync(state);
  EXPECT_THAT(Render(mixer, state, 2), Samples({1000, 1050})) << "no jump back to sample 8";

  // A new id is a restart or a jump the game made: it is followed at once.
  state.timeNs = 16 * kMs;
  state.voices[0] = Voice(8, state.voices[0].clip, 200);
  state.stepNs = 0;
  mixer.Sync(state);
  EXPECT_THAT(Render(mixer, state, 1), Samples({20000}));
}

TEST(AudioMixerTest, AVoiceFarFromTheGamesPositionJumpsToIt) {
  AudioMixer mixer(kOutRate, 1);
  AudioMixState state;
  state.voices = {Voice(7, Ramp(1000, 300), 0)};
  mixer.Sync(state);
  Render(mixer, state, 20);  // at sample 10

  // Six tenths of a second of game time passed while the device mixed nothing (a stall).
  state.timeNs = 600 * kMs;
  state.voices[0].position = 250;
  mixer.Sync(state);
  EXPECT_THAT(Render(mixer, state, 1), Samples({25000}));
}

TEST(AudioMixerTest, AVoiceIsHeldWhenItRunsTooFarAheadOfTheGameAndResumesWhenTheGameCatchesUp) {
  AudioMixer mixer(kOutRate, 1);
  AudioMixState state;
  state.voices = {Voice(7, Constant(1000, 2000, 10000), 0, 1.0f, true)};
  mixer.Sync(state);
  // 0.2 s of lead is 400 output frames; the game's clock stands still meanwhile.
  const std::vector<float> first = Render(mixer, state, 500);
  EXPECT_NEAR(first[399], 10000, 1) << "still inside the lead";
  EXPECT_EQ(first[400], 0) << "not held at the limit";
  EXPECT_EQ(first[499], 0);

  state.timeNs = 100 * kMs;  // the game plays on by 0.1 s: 200 more output frames
  state.voices[0].position = 100;
  mixer.Sync(state);
  const std::vector<float> second = Render(mixer, state, 300);
  EXPECT_NEAR(second[0], 10000, 1);
  EXPECT_NEAR(second[199], 10000, 1);
  EXPECT_EQ(second[200], 0);
}

TEST(AudioMixerTest, VoicesGoneOrFadingAreSilencedAndVolumeChangesRampOverABuffer) {
  AudioMixer mixer(kOutRate, 1);
  AudioMixState state;
  state.voices = {Voice(1, Constant(kOutRate, 1000, 10000), 0, 1.0f),
                  Voice(2, Constant(kOutRate, 1000, 1000), 0, 1.0f)};
  mixer.Sync(state);
  EXPECT_THAT(Render(mixer, state, 2), Samples({11000, 11000}));

  state.voices.erase(state.voices.begin());  // the first source stopped
  state.voices[0].volume = 0.0f;             // the second is turned down
  mixer.Sync(state);
  EXPECT_THAT(Render(mixer, state, 4), Samples({750, 500, 250, 0}));
  EXPECT_THAT(Render(mixer, state, 2), Samples({0, 0}));

  state.voices.clear();
  mixer.Sync(state);
  EXPECT_THAT(Render(mixer, state, 2), Samples({0, 0}));

  // A voice the game has just stopped comes a few times more, fading: it ramps out instead of
  // cutting off, and one the mixer never played stays silent.
  state.voices = {Voice(3, Constant(kOutRate, 1000, 8000))};
  mixer.Sync(state);
  EXPECT_THAT(Render(mixer, state, 2), Samples({8000, 8000}));
  state.voices[0].fading = true;
  state.voices.push_back(Voice(4, Constant(kOutRate, 1000, 8000)));
  state.voices[1].fading = true;
  mixer.Sync(state);
  EXPECT_THAT(Render(mixer, state, 4), Samples({6000, 4000, 2000, 0}));
  EXPECT_THAT(Render(mixer, state, 2), Samples({0, 0}));
}

// The game's own sounds at the volumes its level and prefabs give them, all started together at
// the busiest moment of play (the music under a linked pair's drag that pushes a block, the
// selection still sounding): the mix stays below full scale, so nothing clips.
TEST(AudioMixerTest, TheGamesBusiestMomentDoesNotClip) {
  const std::string content = std::string(TOVEL_SOURCE_DIR) + "/content/";
  // Every AudioSource's clip and volume in the sample level and the block prefab.
  std::map<std::string, float> volumes;
  std::function<void(const nlohmann::json&)> collect = [&](const nlohmann::json& j) {
    if (j.is_object()) {
      if (j.value("type", "") == "AudioSource" && j.contains("fields")) {
        const nlohmann::json& f = j["fields"];
        if (f.contains("_clip")) volumes[f["_clip"]] = f.value("_volume", 1.0f);
      }
      for (const auto& item : j.items()) collect(item.value());
    } else if (j.is_array()) {
      for (const auto& item : j) collect(item);
    }
  };
  for (const char* file : {"scenes/Level0101.json", "prefabs/Block.json"}) {
    std::ifstream in(content + file);
    ASSERT_TRUE(in) << file;
    collect(nlohmann::json::parse(in));
  }
  const char* busiest[] = {"sounds/music.wav", "sounds/pair-move.wav", "sounds/pair-move.wav",
                           "sounds/push.wav", "sounds/select.wav"};
  AudioMixer mixer(44100, 2);
  AudioMixState state;
  std::uint64_t id = 0;
  int longest = 0;
  for (const char* clip : busiest) {
    ASSERT_TRUE(volumes.count(clip)) << clip << " is not played by the level";
    std::ifstream in(content + clip, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    WavData wav;
    std::string error;
    ASSERT_TRUE(DecodeWav(bytes.str(), wav, error)) << clip << ": " << error;
    auto decoded =
        std::make_shared<AudioClip>(clip, wav.sampleRate, wav.channels, std::move(wav.samples));
    longest = std::max(longest, static_cast<int>(std::int64_t{decoded->LengthSamples()} * 44100 /
                                                 decoded->SampleRate()));
    state.voices.push_back(Voice(++id, decoded, 0, volumes[clip]));
  }
  mixer.Sync(state);
  std::vector<float> out(static_cast<std::size_t>(longest) * 2);
  mixer.Render(state, out.data(), longest);
  float peak = 0;
  for (float v : out) peak = std::max(peak, std::fabs(v));
  EXPECT_LT(peak, 0.99f) << "the mix reaches full scale";
  EXPECT_GT(peak, 0.3f) << "the mix is heard at all";
}

}  // namespace
}  // namespace tovel
