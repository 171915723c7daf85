// The synthesised sounds in content/sounds: each loads as a clip of the expected rate and a
// length in its range, is quiet at both ends (no click), has headroom and no offset, and is
// byte for byte what the synthesiser makes now (so a changed recipe is not left unwritten).
// The music instead must loop without a seam.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/assets/Assets.h"
#include "platform/assets/JsonFile.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioTypes.h"
#include "support/TempFolder.h"
#include "tools/ClipSynth.h"

namespace tovel {
namespace {

const std::string kContent = std::string(TOVEL_SOURCE_DIR) + "/content";

struct Expected {
  const char* file;
  double minSeconds;
  double maxSeconds;
};

// The block sounds are 80 to 400 ms; the tap is shorter.
const Expected kClips[] = {
    {"select.wav", 0.08, 0.4}, {"move.wav", 0.08, 0.4},   {"pair-move.wav", 0.08, 0.4},
    {"push.wav", 0.08, 0.4},   {"rotate.wav", 0.08, 0.4}, {"invalid.wav", 0.08, 0.4},
    {"tap.wav", 0.02, 0.12},
};
// The looping background music, checked on its own.
const std::string kMusic = "music.wav";

std::string ReadBytes(const std::string& path) {
  std::string bytes, error;
  EXPECT_TRUE(ReadTextFile(path, bytes, error)) << error;
  return bytes;
}

TEST(AudioClipToolTest, TheCommittedSoundsAreWhatTheSynthesiserMakesNow) {
  testing::TempFolder folder;
  std::string error;
  std::vector<std::string> written;
  ASSERT_TRUE(clips::WriteAll(folder.Path(), error, &written)) << error;
  std::vector<std::string> names, expected;
  for (const std::string& path : written) names.push_back(std::filesystem::path(path).filename());
  for (const Expected& clip : kClips) expected.push_back(clip.file);
  expected.push_back(kMusic);
  EXPECT_THAT(names, ::testing::UnorderedElementsAreArray(expected));
  for (const std::string& file : expected) {
    SCOPED_TRACE(file);
    const std::string committed = kContent + "/sounds/" + file;
    ASSERT_TRUE(std::filesystem::exists(committed)) << "run tovel-clips to write it";
    EXPECT_TRUE(ReadBytes(folder.Path(file)) == ReadBytes(committed))
        << "content/sounds is out of date: run tovel-clips";
  }
}

TEST(AudioClipToolTest, EverySoundLoadsWithItsRateAndALengthInRangeAndIsClean) {
  Assets assets(kContent);
  RegisterAudioAssetKinds(assets);
  for (const Expected& expected : kClips) {
    SCOPED_TRACE(expected.file);
    std::string error;
    auto clip = assets.Load<AudioClip>(std::string("sounds/") + expected.file, error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_EQ(clip->SampleRate(), clips::kSampleRate);
    EXPECT_EQ(clip->Channels(), 1);
    EXPECT_GE(clip->LengthSeconds(), expected.minSeconds);
    EXPECT_LE(clip->LengthSeconds(), expected.maxSeconds);

    const std::vector<std::int16_t>& s = clip->Samples();
    double peak = 0, sum = 0;
    for (std::int16_t v : s) {
      peak = std::max(peak, std::fabs(v / 32768.0));
      sum += v / 32768.0;
    }
    EXPECT_LT(peak, 0.9);
    EXPECT_GT(peak, 0.1) << "too quiet to hear over the music";
    EXPECT_LT(std::fabs(sum / static_cast<double>(s.size())), 0.002) << "a DC offset";
    // Fades at both ends: the first and last half millisecond stay far below the peak.
    const std::size_t edge = clips::kSampleRate / 2000;
    for (std::size_t i = 0; i < edge; ++i) {
      EXPECT_LT(std::abs(s[i]) / 32768.0, peak * 0.15) << "sample " << i << " clicks in";
      EXPECT_LT(std::abs(s[s.size() - 1 - i]) / 32768.0, peak * 0.15)
          << "sample " << i << " from the end clicks out";
    }
    EXPECT_LT(std::abs(s.front()), 64);
    EXPECT_LT(std::abs(s.back()), 64);
  }
}

TEST(AudioClipToolTest, TheMusicIsAShortQuietishLoopWithoutASeam) {
  Assets assets(kContent);
  RegisterAudioAssetKinds(assets);
  std::string error;
  auto clip = assets.Load<AudioClip>(std::string("sounds/") + kMusic, error);
  ASSERT_NE(clip, nullptr) << error;
  EXPECT_EQ(clip->SampleRate(), clips::kMusicSampleRate);
  EXPECT_GE(clip->LengthSeconds(), 20.0);
  EXPECT_LE(clip->LengthSeconds(), 40.0);

  const std::vector<std::int16_t>& s = clip->Samples();
  ASSERT_GT(s.size(), 2u);
  double peak = 0, sum = 0;
  std::vector<int> steps;
  for (std::size_t i = 0; i < s.size(); ++i) {
    peak = std::max(peak, std::fabs(s[i] / 32768.0));
    sum += s[i] / 32768.0;
    if (i > 0) steps.push_back(std::abs(s[i] - s[i - 1]));
  }
  EXPECT_LT(peak, 0.8) << "room for the block sounds on top";
  EXPECT_GT(peak, 0.2);
  EXPECT_LT(std::fabs(sum / static_cast<double>(s.size())), 0.002) << "a DC offset";
  // Going from the last sample back to the first is a step like any other in the music, not a
  // click: no bigger than 99 in 100 of the steps inside it.
  std::sort(steps.begin(), steps.end());
  const int usual = steps[steps.size() * 99 / 100];
  EXPECT_LE(std::abs(s.back() - s.front()), usual);
  // And it never drops out: every second of it is sounding.
  const std::size_t second = static_cast<std::size_t>(clip->SampleRate());
  for (std::size_t start = 0; start + second <= s.size(); start += second) {
    double energy = 0;
    for (std::size_t i = start; i < start + second; ++i)
      energy += (s[i] / 32768.0) * (s[i] / 32768.0);
    EXPECT_GT(std::sqrt(energy / static_cast<double>(second)), 0.03) << "second " << start / second;
  }
}

TEST(AudioClipToolTest, TheSynthesisersSineMatchesTheLibrarySine) {
  double worst = 0;
  for (int i = -4000; i <= 4000; ++i) {
    const double cycles = i * 0.001237;  // irregular steps over several turns either way
    worst = std::max(worst,
                     std::fabs(clips::SineOfCycles(cycles) - std::sin(6.283185307179586 * cycles)));
  }
  EXPECT_LT(worst, 1e-14);
  EXPECT_EQ(clips::SineOfCycles(0.0), 0.0);
  EXPECT_DOUBLE_EQ(clips::SineOfCycles(0.25), 1.0);
  EXPECT_DOUBLE_EQ(clips::SineOfCycles(-0.25), -1.0);
}

}  // namespace
}  // namespace tovel
