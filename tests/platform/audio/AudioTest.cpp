// The runtime's audio: the global volume, the backend it runs on, and what happens when the
// device cannot open.

#include <limits>
#include <memory>
#include <string>
#include <utility>

#include <gmock/gmock.h>

#include "platform/audio/AudioFixture.h"

namespace tovel::testing {
namespace {

using ::testing::HasSubstr;

class AudioTest : public AudioFixture {};

TEST_F(AudioTest, TheGlobalVolumeIsClampedWhenSet) {
  EXPECT_EQ(audio->Volume(), 1.0f);
  const std::pair<float, float> cases[] = {
      {0.0f, 0.0f},  {0.25f, 0.25f}, {1.0f, 1.0f},
      {-1.0f, 0.0f}, {2.0f, 1.0f},   {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
  for (const auto& [set, read] : cases) {
    audio->SetVolume(set);
    EXPECT_EQ(audio->Volume(), read) << "set " << set;
  }
}

TEST_F(AudioTest, TheAudioIsCurrentWhileItLivesAndOpensTheNullBackend) {
  EXPECT_EQ(Audio::Current(), audio.get());
  EXPECT_STREQ(audio->Backend().Name(), "null");
  EXPECT_TRUE(audio->Backend().IsOpen());
  ASSERT_TRUE(runtime().Stages().audio);
  audio.reset();
  EXPECT_EQ(Audio::Current(), nullptr);
  EXPECT_FALSE(runtime().Stages().audio) << "the stage still calls a destroyed audio";
}

// A device that is never there.
class MissingDevice : public AudioBackend {
 public:
  const char* Name() const override { return "missing"; }
  bool Open(const AudioDeviceFormat&, std::string& error) override {
    error = "no such device";
    return false;
  }
  void Close() override {}
  bool IsOpen() const override { return false; }
};

TEST_F(AudioTest, ABackendThatCannotOpenIsLoggedAndTheGameRunsSilentButAlike) {
  audio.reset();
  audio = std::make_unique<Audio>(runtime(), std::make_unique<MissingDevice>());
  EXPECT_TRUE(LogContains("audio: the missing output did not open (no such device)"));
  EXPECT_STREQ(audio->Backend().Name(), "null");
  EXPECT_TRUE(audio->Backend().IsOpen());

  AudioSource& source = MakeSource(MakeClip(1000, 1000));
  source.Play();
  Step(3, 0.25);
  EXPECT_TRUE(source.IsPlaying());
  EXPECT_EQ(source.TimeSamples(), 500) << "frames 1 and 2 count; frame 0 has no delta";
}

}  // namespace
}  // namespace tovel::testing
