// Audio sources as the game sees them: play, stop, the end of a clip, looping, the playback
// position and its arithmetic, volume, and what disabling or deactivating does.

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "platform/audio/AudioFixture.h"

namespace tovel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Advance takes nanoseconds, and at 1000 samples a second one kMs is exactly one sample, so
// expected positions in those clips read as milliseconds. Most tests call Advance themselves to
// move the audio alone; those that call Step run whole frames, with the delta in seconds.
constexpr std::int64_t kMs = 1'000'000;  // nanoseconds

class AudioSourceTest : public AudioFixture {};

TEST_F(AudioSourceTest, PlayAdvancesUntilAOneShotClipEndsThenThePositionIsZero) {
  AudioSource& source = MakeSource(MakeClip(1000, 100));  // 0.1 s
  EXPECT_FALSE(source.IsPlaying());
  source.Play();
  EXPECT_TRUE(source.IsPlaying());
  EXPECT_EQ(source.TimeSamples(), 0);
  audio->Advance(49 * kMs);
  EXPECT_EQ(source.TimeSamples(), 49);
  audio->Advance(50 * kMs);
  EXPECT_EQ(source.TimeSamples(), 99);
  EXPECT_TRUE(source.IsPlaying()) << "the last sample is still playing";
  // 49 + 50 + 1 ms reaches sample 100, which equals the length. Positions run from 0 to 99, so
  // playback ends on reaching the length, not on passing it.
  audio->Advance(1 * kMs);
  EXPECT_FALSE(source.IsPlaying()) << "reaching the length ends the clip";
  EXPECT_EQ(source.TimeSamples(), 0);
  EXPECT_THAT(audio->PlayingSources(), IsEmpty());
}

TEST_F(AudioSourceTest, ALoopingClipWrapsAndKeepsPlaying) {
  AudioSource& source = MakeSource(MakeClip(1000, 100), /*loop=*/true);
  source.Play();
  // Each pair is a step in milliseconds and the position after it. 60 + 50 = 110 wraps to 10, then
  // 90 more lands exactly on the length and reads 0. The step of 250 passes the end twice and
  // leaves 50, so a single subtraction of the length would not be enough.
  const std::pair<int, int> steps[] = {{60, 60}, {50, 10}, {90, 0}, {250, 50}, {49, 99}, {1, 0}};
  for (const auto& [ms, position] : steps) {
    audio->Advance(ms * kMs);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_EQ(source.TimeSamples(), position) << "after a step of " << ms << " ms";
  }
}

// floor(played time x rate), with the fraction of a sample carried from step to step: 22050 Hz
// in steps of 1/64 s is 344.53125 samples a step; dropping the fraction each step would read
// 344, 688, 1032, ... instead. 16666667 ns is the game clock's 1/60 s frame.
TEST_F(AudioSourceTest, ThePositionIsTheFlooredProductOfRateAndPlayedTime) {
  struct Case {
    int rate;
    std::int64_t stepNs;
    std::vector<int> positions;  // after each step
  };
  // At 44100 Hz a step of 16666667 ns is just over 735 samples; one nanosecond less would floor to
  // 734. A step of zero or of negative time leaves the position at 0.
  const std::vector<Case> cases = {
      {22050, 15'625'000, {344, 689, 1033, 1378, 1722, 2067, 2411, 2756}},
      {44100, 250 * kMs, {11025, 22050, 33075, 44100}},
      {44100, 16'666'667, {735, 1470, 2205}},
      {11025, 1 * kMs, {11, 22, 33, 44}},
      {1000, 0, {0, 0}},
      {1000, -5 * kMs, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rate << " Hz, steps of " << c.stepNs << " ns");
    // A million frames is far beyond the largest position in the table, 44100, so no case reaches
    // the end of its clip.
    AudioSource& source = MakeSource(MakeClip(c.rate, 1000000));
    source.Play();
    for (int expected : c.positions) {
      audio->Advance(c.stepNs);
      EXPECT_EQ(source.TimeSamples(), expected);
    }
    // Each case adds another source to the same world, so the finished one is stopped before the
    // next begins.
    source.Stop();
  }
}

TEST_F(AudioSourceTest, SettingThePositionBeforePlayStartsThereAndStopReturnsToZero) {
  AudioSource& source = MakeSource(MakeClip(1000, 100));
  source.SetTimeSamples(40);
  EXPECT_EQ(source.TimeSamples(), 40);
  EXPECT_FALSE(source.IsPlaying());
  // Half a second is five times the clip's length, so a source that advanced while stopped could
  // not still read 40.
  audio->Advance(500 * kMs);
  EXPECT_EQ(source.TimeSamples(), 40) << "a stopped source does not advance";

  source.Play();
  audio->Advance(10 * kMs);
  EXPECT_EQ(source.TimeSamples(), 50);
  source.Play();
  EXPECT_EQ(source.TimeSamples(), 50) << "Play on a playing source changes nothing";
  source.Stop();
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_EQ(source.TimeSamples(), 0);
  source.Play();
  audio->Advance(20 * kMs);
  EXPECT_EQ(source.TimeSamples(), 20) << "after a stop, Play starts from the beginning";
}

TEST_F(AudioSourceTest, SettingThePositionClampsAndRestartsTheCount) {
  AudioSource& source = MakeSource(MakeClip(1500, 100));  // 1.5 samples a millisecond
  // The upper bound is the last sample, 99, not the length, so a set position can never count as
  // already ended.
  const std::pair<int, int> clamps[] = {{-5, 0}, {0, 0}, {99, 99}, {100, 99}, {1 << 30, 99}};
  for (const auto& [set, read] : clamps) {
    source.SetTimeSamples(set);
    EXPECT_EQ(source.TimeSamples(), read) << "set " << set;
  }

  source.SetTimeSamples(0);
  source.Play();
  audio->Advance(1 * kMs);
  EXPECT_EQ(source.TimeSamples(), 1);  // half a sample left over
  // After 1 ms the exact position is 1.5. From 10, another 1.5 gives 11.5, which reads 11; had the
  // old half been kept, the sum would be 12.
  source.SetTimeSamples(10);
  audio->Advance(1 * kMs);
  EXPECT_EQ(source.TimeSamples(), 11) << "the left-over half belongs to the old position";

  AudioSource& empty = MakeSource(nullptr);
  empty.SetTimeSamples(5);
  EXPECT_EQ(empty.TimeSamples(), 0) << "without a clip there is no position";
}

TEST_F(AudioSourceTest, WithoutAClipPlayDoesNothingAndChangingTheClipStops) {
  AudioSource& source = MakeSource(nullptr);
  source.Play();
  EXPECT_FALSE(source.IsPlaying());

  source.SetClip(MakeClip(1000, 100));
  source.Play();
  audio->Advance(30 * kMs);
  // The new clip has the same rate and length but is another instance, and that is enough to stop
  // the source and drop its position of 30.
  source.SetClip(MakeClip(1000, 100));
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_EQ(source.TimeSamples(), 0);
  EXPECT_THAT(audio->PlayingSources(), IsEmpty());
}

TEST_F(AudioSourceTest, ADisabledSourceIsSilentAndDisablingOrDeactivatingStopsIt) {
  struct Case {
    // Lambdas without captures convert to plain function pointers, so each case can carry its own
    // way to silence and restore the source.
    const char* what;
    void (*silence)(AudioSource&);
    void (*restore)(AudioSource&);
  };
  const Case cases[] = {
      {"component disabled", [](AudioSource& s) { s.SetEnabled(false); },
       [](AudioSource& s) { s.SetEnabled(true); }},
      {"object inactive", [](AudioSource& s) { s.GetObject().SetActive(false); },
       [](AudioSource& s) { s.GetObject().SetActive(true); }},
      {"parent inactive",
       [](AudioSource& s) { s.GetTransform().GetParent()->GetObject().SetActive(false); },
       [](AudioSource& s) { s.GetTransform().GetParent()->GetObject().SetActive(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Object& parent = Make("Parent");
    AudioSource& source = MakeSource(MakeClip(1000, 100));
    // Every case gets a parent so that one loop body serves them all, though only the last case
    // switches it off.
    source.GetTransform().SetParent(&parent.GetTransform());

    source.Play();
    audio->Advance(30 * kMs);
    c.silence(source);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(source.TimeSamples(), 0);
    EXPECT_THAT(audio->PlayingSources(), IsEmpty());

    // A silenced source still accepts a position. The refused Play must not clear it and Advance
    // must not move it, so it reads 10 afterwards.
    source.SetTimeSamples(10);
    source.Play();
    EXPECT_FALSE(source.IsPlaying()) << "Play on a silenced source";
    audio->Advance(30 * kMs);
    EXPECT_EQ(source.TimeSamples(), 10);

    c.restore(source);
    EXPECT_FALSE(source.IsPlaying()) << "without play-on-awake it stays stopped";
    source.Play();
    EXPECT_TRUE(source.IsPlaying());
    world().Destroy(parent);
  }
}

TEST_F(AudioSourceTest, PlayOnAwakePlaysWheneverTheSourceBecomesEnabledAndActive) {
  Object& object = Make("Speaker");
  // The object is inactive before the component is added, so the flag and the clip are both in
  // place by the time activation triggers playback.
  object.SetActive(false);
  AudioSource& source = object.AddComponent<AudioSource>();
  source._playOnAwake = true;
  source.SetClip(MakeClip(1000, 100));
  EXPECT_FALSE(source.IsPlaying());
  object.SetActive(true);
  EXPECT_TRUE(source.IsPlaying());
  source.SetEnabled(false);
  EXPECT_FALSE(source.IsPlaying());
  source.SetEnabled(true);
  EXPECT_TRUE(source.IsPlaying());

  // Made by a scene: it plays at the creation step and counts that frame's delta.
  Step(1, 0.25);
  Object* fromScene = nullptr;
  AudioSource* sceneSource = nullptr;
  // The pointers are captured by reference because the callback fills them in for the checks that
  // follow.
  BuildScene([&] {
    fromScene = &Make("SceneSpeaker");
    sceneSource = &fromScene->AddComponent<AudioSource>();
    sceneSource->_playOnAwake = true;
    sceneSource->_loop = true;
    sceneSource->SetClip(MakeClip(1000, 10000));
  });
  // Building the scene does not start the source. The next Step both starts it and advances it, so
  // it reads 0.25 s at 1000 Hz, 250 samples, instead of 0.
  EXPECT_FALSE(sceneSource->IsPlaying());
  Step(1, 0.25);
  EXPECT_TRUE(sceneSource->IsPlaying());
  EXPECT_EQ(sceneSource->TimeSamples(), 250);
}

TEST_F(AudioSourceTest, DestroyingAPlayingSourceTakesItOffTheAudio) {
  AudioSource& kept = MakeSource(MakeClip(1000, 100));
  AudioSource& gone = MakeSource(MakeClip(1000, 100));
  kept.Play();
  gone.Play();
  // ElementsAre also checks the order: sources are listed in the order they were played.
  EXPECT_THAT(audio->PlayingSources(), ElementsAre(&kept, &gone));
  world().Destroy(gone.GetObject());
  // The reference to the destroyed source must not be used from here on. The Advance below then
  // runs over whatever is still listed.
  world().ReleaseGarbage();
  EXPECT_THAT(audio->PlayingSources(), ElementsAre(&kept));
  audio->Advance(10 * kMs);
  EXPECT_EQ(kept.TimeSamples(), 10);
}

TEST_F(AudioSourceTest, VolumeIsClampedWhenSet) {
  // NaN compares false with everything, so an ordinary clamp could let it through; here it has to
  // read as 0. Infinity is clamped like any other value above 1.
  const std::pair<float, float> cases[] = {{-0.5f, 0.0f},
                                           {0.0f, 0.0f},
                                           {0.3f, 0.3f},
                                           {1.0f, 1.0f},
                                           {7.0f, 1.0f},
                                           {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                                           {std::numeric_limits<float>::infinity(), 1.0f}};
  AudioSource& source = MakeSource(MakeClip(1000, 10));
  EXPECT_EQ(source.Volume(), 1.0f);
  for (const auto& [set, read] : cases) {
    source.SetVolume(set);
    EXPECT_EQ(source.Volume(), read) << "set " << set;
  }
}

// Plays its source on its second update and records what it sees at the start of each one.
class Listener : public Component {
 public:
  // Must be set before the first Step, since Update uses it without a null check.
  AudioSource* source = nullptr;
  std::vector<std::pair<bool, int>> seen;
  void Update() override {
    // The state is recorded before Play is called, so the update that starts the source still
    // reports it as stopped.
    seen.emplace_back(source->IsPlaying(), source->TimeSamples());
    // Testing for exactly two entries makes this a single start; with "at least two" the clip
    // would be started again once it had ended.
    if (seen.size() == 2) source->Play();
  }
};

// The audio stage runs after rendering and advances by the frame delta: started in frame 1's
// update, the source counts frame 1, so frame 2 sees 250 samples of 0.25 s at 1 kHz.
TEST_F(AudioSourceTest, TheFrameAdvancesSourcesByGameTime) {
  AudioSource& source = MakeSource(MakeClip(1000, 600));
  Listener& listener = Make("Listener").AddComponent<Listener>();
  listener.source = &source;
  Step(5, 0.25);
  // Play comes in the second update, so the third sees 250 and the fourth 500. The next 250 would
  // make 750, past the 600 frames, so the fifth sees a stopped source at 0.
  EXPECT_THAT(listener.seen,
              ElementsAre(std::pair(false, 0), std::pair(false, 0), std::pair(true, 250),
                          std::pair(true, 500), std::pair(false, 0)));
}

}  // namespace
}  // namespace tovel::testing
