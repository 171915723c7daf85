// The runtime's audio: the global volume, the backend it runs on, and what happens when the
// device cannot open.

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

// Keeps every state the audio hands over, as a device backend would take it.
class RecordingBackend : public AudioBackend {
 public:
  const char* Name() const override { return "recording"; }
  bool Open(const AudioDeviceFormat&, std::string&) override { return _open = true; }
  void Close() override { _open = false; }
  bool IsOpen() const override { return _open; }
  void Submit(const AudioMixState& state) override { states.push_back(state); }

  std::vector<AudioMixState> states;

 private:
  bool _open = false;
};

TEST_F(AudioTest, EveryFrameHandsTheBackendThePlayingSourcesAsTheGameSeesThem) {
  audio.reset();
  auto owned = std::make_unique<RecordingBackend>();
  RecordingBackend& backend = *owned;
  audio = std::make_unique<Audio>(runtime(), std::move(owned));
  auto oneShot = MakeClip(1000, 1000);
  auto loop = MakeClip(2000, 100);
  AudioSource& a = MakeSource(oneShot);
  AudioSource& b = MakeSource(loop, true);
  a.SetVolume(0.5f);
  audio->SetVolume(0.8f);
  a.Play();
  b.Play();

  std::uint64_t firstA = 0, firstB = 0;
  std::int64_t expectedNs = 0;
  for (int frame = 0; frame < 4; ++frame) {
    SCOPED_TRACE(frame);
    backend.states.clear();
    Step(1, 0.03);
    if (frame > 0) expectedNs += 30'000'000;  // frame 0 has no delta
    ASSERT_EQ(backend.states.size(), 1u) << "one state a frame";
    const AudioMixState& state = backend.states.back();
    EXPECT_EQ(state.volume, 0.8f);
    EXPECT_EQ(state.timeNs, expectedNs);
    ASSERT_EQ(state.voices.size(), 2u);
    const AudioVoice& va = state.voices[0];
    const AudioVoice& vb = state.voices[1];
    EXPECT_EQ(va.clip, oneShot);
    EXPECT_EQ(vb.clip, loop);
    EXPECT_EQ(va.position, a.TimeSamples());
    EXPECT_EQ(vb.position, b.TimeSamples());
    EXPECT_EQ(va.volume, 0.5f);
    EXPECT_EQ(vb.volume, 1.0f);
    EXPECT_FALSE(va.loop);
    EXPECT_TRUE(vb.loop);
    if (frame == 0) {
      firstA = va.id;
      firstB = vb.id;
      EXPECT_NE(firstA, firstB);
    } else {
      EXPECT_EQ(va.id, firstA) << "playback going on keeps its id";
      EXPECT_EQ(vb.id, firstB);
    }
  }
  EXPECT_GT(backend.states.back().voices[1].position, 0) << "the loop has wrapped by now";

  // A jump while playing, and a restart after a stop, are new voices to the device.
  a.SetTimeSamples(10);
  Step(1, 0.03);
  ASSERT_GE(backend.states.back().voices.size(), 2u);
  const std::uint64_t jumped = backend.states.back().voices[0].id;
  EXPECT_NE(jumped, firstA);
  EXPECT_EQ(backend.states.back().voices[0].position, 40);
  EXPECT_EQ(backend.states.back().voices[1].id, firstB);

  // The voice the jump left is handed over for a few frames more, fading, and then no more.
  ASSERT_EQ(backend.states.back().voices.size(), 3u);
  EXPECT_EQ(backend.states.back().voices[2].id, firstA);
  EXPECT_TRUE(backend.states.back().voices[2].fading);
  EXPECT_FALSE(backend.states.back().voices[0].fading);
  EXPECT_FALSE(backend.states.back().voices[1].fading);

  // A stopped source is handed over only as fading, and a restart is a new voice.
  a.Stop();
  Step(1, 0.03);
  std::vector<std::uint64_t> sounding, fading;
  for (const AudioVoice& v : backend.states.back().voices)
    (v.fading ? fading : sounding).push_back(v.id);
  EXPECT_EQ(sounding, std::vector<std::uint64_t>{firstB});
  EXPECT_EQ(fading, (std::vector<std::uint64_t>{firstA, jumped}));

  a.Play();
  Step(5, 0.03);
  ASSERT_EQ(backend.states.back().voices.size(), 2u) << "the fading voices are gone by now";
  const std::uint64_t restarted = backend.states.back().voices[1].id;
  EXPECT_NE(restarted, firstA);
  EXPECT_NE(restarted, jumped);
  EXPECT_FALSE(backend.states.back().voices[1].fading);
}

// With starts logged, each start of a source is one line naming the clip (its content path, or
// its own name when made in code) and the object; a Play on a source already playing is no start.
TEST_F(AudioTest, WithStartsLoggedEachStartIsOneLineNamingTheClipAndTheObject) {
  AudioSource& made = MakeSource(MakeClip(1000, 1000));
  Object& crate = Make("Crate");
  AudioSource& loaded = Make("Sounds", &crate).AddComponent<AudioSource>();
  AssetRef<AudioClip> ref;
  ref.path = "sounds/push.wav";
  ref.asset = MakeClip(1000, 1000);
  loaded.SetClip(ref);

  made.Play();
  EXPECT_FALSE(LogContains("audio: play")) << "off unless asked for";
  made.Stop();

  audio->SetLogStarts(true);
  made.Play();
  made.Play();
  loaded.Play();
  int starts = 0;
  for (const std::string& line : LogLines()) starts += line.rfind("audio: play", 0) == 0;
  EXPECT_EQ(starts, 2);
  EXPECT_TRUE(LogHas("audio: play clip on Speaker"));
  EXPECT_TRUE(LogHas("audio: play sounds/push.wav on Crate/Sounds"));
}

}  // namespace
}  // namespace tovel::testing
