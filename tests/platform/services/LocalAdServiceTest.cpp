// The local ad service: every event comes through the main-thread queue, in the order of a real
// video, and the outcome setting chooses the path.

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "platform/core/Runtime.h"
#include "platform/services/AdFixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using tovel::AdError;
using tovel::AdEvents;
using tovel::AdPlacement;
using tovel::LocalAdService;

// Plays videos and loads banners on the local ad service and compares the events heard, as text
// lines, with the expected order. Record() subscribes one handler per event and each appends a
// line to `heard`; a test then chooses an outcome, calls Init and a show or load, and runs frames,
// since no event is raised inside the call. The handlers sit in the shared AdEvents(), so a test
// that calls Record() again has to reset those events first and clear `heard`.
class LocalAdServiceTest : public tovel::testing::AdFixture {
 protected:
  // Every event of the service as a line, in the order heard, each checked to come on this
  // (the main) thread.
  void Record() {
    // Copied into every handler, so an event raised from another thread fails the test even when
    // its line and its place in the order are right.
    auto here = [this] { EXPECT_EQ(std::this_thread::get_id(), mainThread); };
    tovel::AdServiceEvents& events = AdEvents();
    events.rewardedVideoAdClicked.Subscribe([this, here](const AdPlacement& p) {
      here();
      heard.push_back("clicked " + p.placementName);
    });
    events.rewardedVideoAdRewarded.Subscribe([this, here](const AdPlacement& p) {
      here();
      heard.push_back("rewarded " + p.placementName + " " + p.rewardName + " " +
                      std::to_string(p.rewardAmount));
    });
    events.rewardedVideoAdShowFailed.Subscribe([this, here](const AdError& e) {
      here();
      heard.push_back("showFailed " + std::to_string(e.code) + " " + e.description);
    });
    events.rewardedVideoAdOpened.Subscribe([this, here] {
      here();
      heard.push_back("opened");
      // Unscaled time, because the game clock stands while a video plays and would show hardly any
      // time between opening and closing.
      openedAt = runtime().Clock().UnscaledTime();
    });
    events.rewardedVideoAdClosed.Subscribe([this, here] {
      here();
      heard.push_back("closed");
      closedAt = runtime().Clock().UnscaledTime();
    });
    events.bannerAdLoaded.Subscribe([this, here] {
      here();
      heard.push_back("bannerLoaded");
    });
    events.bannerAdLoadFailed.Subscribe([this, here](const AdError& e) {
      here();
      heard.push_back("bannerLoadFailed " + std::to_string(e.code) + " " + e.description);
    });
  }
  // A video ends in one of two ways: with "closed", or with a line that begins with "showFailed",
  // whose code and text vary. Only the last line is looked at, so a line left in `heard` from an
  // earlier round would end the wait at once.
  bool WaitForEnd() {
    return StepUntil([this] {
      return !heard.empty() &&
             (heard.back() == "closed" || heard.back().rfind("showFailed", 0) == 0);
    });
  }

  // Taken while the fixture is constructed, on the thread that later runs the test body and its
  // frames.
  std::thread::id mainThread = std::this_thread::get_id();
  std::vector<std::string> heard;
  float openedAt = -1.0f;
  float closedAt = -1.0f;
};

TEST_F(LocalAdServiceTest, EachOutcomeRaisesItsEventsInOrderThroughTheQueue) {
  struct Case {
    const char* outcome;
    std::vector<std::string> events;
  };
  // The two failures differ in their code: 3 when the video could not be shown, 4 when there was
  // none to show. The last row is an unknown outcome, which plays out like "rewarded" and is
  // reported in the log.
  const Case cases[] = {
      {"rewarded", {"opened", "rewarded DefaultRewardedVideo Reward 1", "closed"}},
      {"closedEarly", {"opened", "closed"}},
      {"showFailed",
       {"showFailed 3 the video for placement DefaultRewardedVideo could not be shown"}},
      {"noInventory", {"showFailed 4 no ad to show for placement DefaultRewardedVideo"}},
      {"sometimes", {"opened", "rewarded DefaultRewardedVideo Reward 1", "closed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    heard.clear();
    // Removes the handlers of the previous row before Record() adds new ones. Without it the
    // second row would hear "opened" twice.
    tovel::services_detail::ResetAdEventsForTesting();
    Record();
    UseOutcome(c.outcome);
    ads.Init("k3y", {"rewardedvideo"});
    ads.ShowRewardedVideo("DefaultRewardedVideo");
    EXPECT_THAT(heard, IsEmpty()) << "nothing is raised inside the call";
    bool suspendedWhileOpen = false;
    ASSERT_TRUE(StepUntil([&] {
      // Suspension can only be seen while the video is open, so it is sampled during the wait, in
      // the frames where "opened" is the only line so far.
      if (heard.size() == 1 && heard[0] == "opened") suspendedWhileOpen = runtime().IsSuspended();
      return !heard.empty() &&
             (heard.back() == "closed" || heard.back().rfind("showFailed", 0) == 0);
    }));
    EXPECT_THAT(heard, ElementsAreArray(c.events));
    // The event count tells the rows apart: 3 for a rewarded video and 2 for one closed early,
    // both of which open, against 1 for a failure, which never does.
    EXPECT_EQ(suspendedWhileOpen, c.events.size() > 1) << "a video that opens suspends the game";
    EXPECT_FALSE(runtime().IsSuspended());
    EXPECT_FALSE(ads.IsShowing());
  }
  // The log is not cleared between rows, so the line from the last row can still be found here.
  EXPECT_TRUE(LogHas(
      "[Ads] sometimes is not an outcome (rewarded, closedEarly, showFailed, noInventory); the "
      "video is rewarded"));
}

TEST_F(LocalAdServiceTest, AVideoPlaysItsSecondsOfUnscaledTimeAndClosingEarlyTakesHalf) {
  settings.Override(LocalAdService::kVideoSecondsSetting, "0.2");
  struct Case {
    const char* outcome;
    float atLeast;
  };
  // With 0.2 s set, a full video lasts at least 0.2 s and one closed early at least 0.1 s. Only
  // the lower bound is checked, since a slow frame can make either last longer.
  for (const Case& c : {Case{"rewarded", 0.2f}, Case{"closedEarly", 0.1f}}) {
    SCOPED_TRACE(c.outcome);
    heard.clear();
    tovel::services_detail::ResetAdEventsForTesting();
    Record();
    UseOutcome(c.outcome);
    ads.Init("k3y", {"rewardedvideo"});
    ads.ShowRewardedVideo("DefaultRewardedVideo");
    ASSERT_TRUE(WaitForEnd());
    EXPECT_GE(closedAt - openedAt, c.atLeast);
  }
}

TEST_F(LocalAdServiceTest, AShowBeforeInitOrWhileAVideoPlaysFails) {
  Record();
  // A refused show is reported as an event too, not as a return value, so the test has to run
  // frames before it can see it.
  ads.ShowRewardedVideo("DefaultRewardedVideo");
  ASSERT_TRUE(WaitForEnd());
  EXPECT_THAT(heard, ElementsAre("showFailed 1 the ad service is not initialised (placement "
                                 "DefaultRewardedVideo)"));

  heard.clear();
  ads.Init("k3y", {"rewardedvideo"});
  ads.ShowRewardedVideo("DefaultRewardedVideo");
  ads.ShowRewardedVideo("DefaultRewardedVideo");
  // Waits for four lines and not with WaitForEnd(), which would stop at the refusal of the second
  // show while the first video is still playing. The refusal does not disturb that video, which
  // goes on to its reward and its close.
  ASSERT_TRUE(StepUntil([this] { return heard.size() == 4; }));
  EXPECT_THAT(
      heard, ElementsAre("opened",
                         "showFailed 2 a video is already showing (placement DefaultRewardedVideo)",
                         "rewarded DefaultRewardedVideo Reward 1", "closed"));
}

TEST_F(LocalAdServiceTest, APausedApplicationHoldsTheVideo) {
  Record();
  ads.Init("k3y", {"rewardedvideo"});
  ads.ShowRewardedVideo("DefaultRewardedVideo");
  Step();
  ASSERT_THAT(heard, ElementsAre("opened"));
  ads.OnApplicationPause(true);
  EXPECT_TRUE(ads.IsPaused());
  // Well past the video's 0.05 s of play.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  // Without the pause, these frames would find the play time long past and raise the reward and
  // the close.
  Step(3);
  EXPECT_THAT(heard, ElementsAre("opened"));
  EXPECT_TRUE(ads.IsShowing());
  ads.OnApplicationPause(false);
  EXPECT_FALSE(ads.IsPaused());
  ASSERT_TRUE(WaitForEnd());
  EXPECT_THAT(heard, ElementsAre("opened", "rewarded DefaultRewardedVideo Reward 1", "closed"));
}

TEST_F(LocalAdServiceTest, TheGameClockStandsWhileTheVideoPlays) {
  // Longer than the usual 0.05 s, so that several frames fall inside the video and the clock is
  // compared more than once.
  settings.Override(LocalAdService::kVideoSecondsSetting, "0.2");
  Record();
  ads.Init("k3y", {"rewardedvideo"});
  ads.ShowRewardedVideo("DefaultRewardedVideo");
  Step();
  ASSERT_THAT(heard, ElementsAre("opened"));
  const float standing = tovel::Time::time();
  int framesPlayed = 0;
  ASSERT_TRUE(StepUntil([&] {
    // The condition is also evaluated after the frame in which the video closed, when the clock
    // has moved on; the comparison is therefore limited to frames that still show it.
    if (ads.IsShowing()) {
      ++framesPlayed;
      EXPECT_EQ(tovel::Time::time(), standing);
    }
    return heard.back() == "closed";
  }));
  EXPECT_GT(framesPlayed, 1);
  // The frame the video closed in runs on, and its end advances the clock again.
  EXPECT_NEAR(tovel::Time::time(), standing + 1.0f / 60.0f, 1e-5f);
}

TEST_F(LocalAdServiceTest, AServiceGoneMidVideoLetsTheGameGoOn) {
  // A service of its own, since the fixture's `ads` cannot be destroyed in the middle of a test.
  auto service = std::make_unique<LocalAdService>();
  runtime().Services().ads = service.get();
  service->Init("k3y", {"rewardedvideo"});
  service->ShowRewardedVideo("DefaultRewardedVideo");
  Step();
  ASSERT_TRUE(runtime().IsSuspended());
  // The runtime holds a plain pointer, so it is turned back to the fixture's service before this
  // one is destroyed.
  runtime().Services().ads = &ads;
  service.reset();
  EXPECT_FALSE(runtime().IsSuspended());
  // Runs frames after the service is gone, so that anything it left in the queue would show its
  // effect here.
  Step(3);
  EXPECT_FALSE(runtime().IsSuspended());
}

TEST_F(LocalAdServiceTest, ValidationLogsWhatInitWasGiven) {
  struct Case {
    const char* key;
    std::vector<std::string> units;
    const char* line;
  };
  const Case cases[] = {
      {"85460dcd", {"rewardedvideo"}, "[Ads] integration: app key set, ad units rewardedvideo"},
      {"app-key-not-set",
       {"rewardedvideo"},
       "[Ads] integration: app key \"app-key-not-set\" is not an app key, ad units rewardedvideo"},
      {"", {}, "[Ads] integration: app key \"\" is not an app key, ad units none"},
  };
  // Checked before the loop, because the first Init ends the uninitialised state for the rest of
  // the test.
  ads.ValidateIntegration();
  EXPECT_TRUE(LogHas("[Ads] integration: not initialised"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ClearLog();
    ads.Init(c.key, c.units);
    // Init accepts even an empty key or the "app-key-not-set" text; only the validation line tells
    // them from a real key.
    EXPECT_TRUE(ads.IsInitialised());
    EXPECT_EQ(ads.AppKey(), c.key);
    EXPECT_EQ(ads.AdUnits(), c.units);
    ads.ValidateIntegration();
    EXPECT_TRUE(LogHas(c.line)) << ::testing::PrintToString(LogLines());
  }
}

TEST_F(LocalAdServiceTest, BannersLoadThroughTheQueueAndDisplayOnceLoaded) {
  Record();
  // With nothing loaded, displaying only logs a line and raises no event.
  ads.DisplayBanner();
  EXPECT_TRUE(LogHas("[Ads] no banner loaded to display"));
  EXPECT_FALSE(ads.IsBannerShown());

  ads.Init("k3y", {"rewardedvideo"});
  ads.LoadBanner(tovel::BannerSize{}, tovel::BannerPosition::Top, "DefaultRewardedVideo");
  EXPECT_THAT(heard, IsEmpty());
  Step();
  EXPECT_THAT(heard, ElementsAre("bannerLoaded"));
  ads.DisplayBanner();
  EXPECT_TRUE(ads.IsBannerShown());
  EXPECT_TRUE(
      LogHas("[Ads] banner for placement DefaultRewardedVideo shown at the top (BANNER 320x50)"));

  heard.clear();
  UseOutcome("noInventory");
  ads.LoadBanner(tovel::BannerSize{}, tovel::BannerPosition::Bottom, "DefaultRewardedVideo");
  Step();
  EXPECT_THAT(
      heard,
      ElementsAre("bannerLoadFailed 4 no banner to show for placement DefaultRewardedVideo"));
  // The failed load has already taken down the banner shown before, and the display call that
  // follows cannot bring it back.
  EXPECT_FALSE(ads.IsBannerShown());
  ads.DisplayBanner();
  EXPECT_FALSE(ads.IsBannerShown());
}

TEST(AdEventTest, HandlersRunInOrderAndOneUnsubscribedDuringARaiseIsSkipped) {
  tovel::AdEvent<int> event;
  std::vector<std::string> calls;
  // Declared ahead of the first handler, which captures it by reference and so sees the token
  // assigned further down. 0 is never the token of this subscription, as checked below.
  tovel::AdEvent<int>::Token second = 0;
  event.Subscribe([&](const int& v) {
    calls.push_back("first " + std::to_string(v));
    event.Unsubscribe(second);
  });
  second = event.Subscribe([&](const int& v) { calls.push_back("second " + std::to_string(v)); });
  event.Subscribe([&](const int& v) { calls.push_back("third " + std::to_string(v)); });
  EXPECT_NE(second, 0u);
  // The first handler removes the second during this raise, before its turn comes. It must be
  // skipped while the third still runs, so the removal may neither end the round nor shift it past
  // a handler.
  event.Raise(7);
  EXPECT_THAT(calls, ElementsAre("first 7", "third 7"));
  // The token is already spent, so a second removal reports false and leaves the count at 2.
  EXPECT_FALSE(event.Unsubscribe(second));
  EXPECT_EQ(event.Count(), 2u);
}

}  // namespace
