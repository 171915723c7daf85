// The game's ad layer: the ad-level rule, the subscriber lists, the listeners over the ad
// service's events (raised here by hand), and whole requests through AdManager and the local
// ad service.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "platform/core/Object.h"
#include "platform/services/AdService.h"
#include "services/AdDisplayTracker.h"
#include "services/AdManager.h"
#include "services/AdsFixture.h"
#include "services/BannerListener.h"
#include "services/PlacementID.h"
#include "services/RewardedVideoListener.h"
#include "services/SubscriberList.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using tovel::AdError;
using tovel::AdEvents;
using tovel::AdPlacement;
using Vantor::Ads::AdDisplayTracker;
using Vantor::Ads::AdManager;
using Vantor::Ads::BannerListener;
using Vantor::Ads::PlacementID;
using Vantor::Ads::RewardedVideoListener;
using Vantor::Ads::SubscriberList;

const char* kFirstAdLevel = "[AdDisplayTracker] You are on the first ad level";
const char* kAdLevel = "[AdDisplayTracker] You are on an ad level";

// The placement passed along with events raised by hand; of its fields, the handlers here write
// down just the name.
const AdPlacement kPlacement{"DefaultRewardedVideo", "Reward", 1};

// Helpers that place the game's ad components in a scene, and one log, heard, that listeners'
// handlers write to in the order they run.
class AdsTest : public tovel::testing::AdsFixture {
 protected:
  // The fields are set inside the scene-building callback, so they hold the test's values before
  // the frame that follows. The returned reference outlives later scene builds because the
  // tracker's object is persistent.
  AdDisplayTracker& PlaceTracker(int startIndex, int everyXLevels) {
    AdDisplayTracker* tracker = nullptr;
    BuildScene([&] {
      tracker = &Make("AdDisplayTracker").AddComponent<AdDisplayTracker>();
      tracker->StartIndex = startIndex;
      tracker->EveryXLevels = everyXLevels;
    });
    Step();
    return *tracker;
  }
  // Sets the Android key alone and leaves the iOS key at its default. After the step the manager
  // has already tried to initialise the ad service, so a test that changes the services must do so
  // before this call.
  AdManager& PlaceManager(const std::string& key) {
    AdManager* manager = nullptr;
    BuildScene([&] {
      manager = &Make("AdManager").AddComponent<AdManager>();
      manager->AndroidAppKey = key;
    });
    Step();
    return *manager;
  }

  // Adds a handler to each of the listener's five lists that writes `who` and the event.
  void Hear(RewardedVideoListener& listener, const std::string& who) {
    // The handlers write through this into the fixture's heard, which outlives the listeners local
    // to a test body; who is copied because the argument may be a temporary.
    listener.OnRewardedVideoAdClicked.Add([this, who](const AdPlacement& p) {
      heard.push_back(who + " clicked " + p.placementName);
    });
    listener.OnRewardedVideoAdRewarded.Add([this, who](const AdPlacement& p) {
      heard.push_back(who + " rewarded " + p.placementName);
    });
    listener.OnRewardedVideoAdShowFailed.Add(
        [this, who](const AdError& e) { heard.push_back(who + " showFailed " + e.description); });
    listener.OnRewardedVideoAdOpened.Add([this, who] { heard.push_back(who + " opened"); });
    listener.OnRewardedVideoAdClosed.Add([this, who] { heard.push_back(who + " closed"); });
  }

  // Shared by every listener given to Hear, so the order between two listeners shows as well as
  // the order of events.
  std::vector<std::string> heard;
};

TEST_F(AdsTest, AdLevelsStartAtStartIndexAndComeEveryXLevels) {
  AdDisplayTracker& tracker = PlaceTracker(2, 3);
  struct Case {
    int chapter;
    int level;
    bool ad;
    const char* line;  // null: nothing logged
  };
  // StartIndex counts from zero: 2 makes level 3 the first ad level, and every third level after
  // it follows, 6 and 9. The count begins again in each chapter, so 2-3 is an ad level and 2-1 is
  // not. Only 1-3 gets the "first ad level" line; the first ad level of chapter 2 gets the
  // ordinary one.
  const Case cases[] = {
      {1, 1, false, nullptr},  {1, 2, false, nullptr}, {1, 3, true, kFirstAdLevel},
      {1, 4, false, nullptr},  {1, 5, false, nullptr}, {1, 6, true, kAdLevel},
      {1, 7, false, nullptr},  {1, 9, true, kAdLevel}, {2, 1, false, nullptr},
      {2, 3, true, kAdLevel},  {2, 6, true, kAdLevel}, {10, 9, true, kAdLevel},
      {10, 8, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "chapter " << c.chapter << " level " << c.level);
    ClearLog();
    EXPECT_EQ(tracker.ShouldShowAd(c.chapter, c.level), c.ad);
    // A level without an ad must leave the log empty, so a stray line fails the case even when the
    // answer is right.
    if (c.line) {
      EXPECT_THAT(LogLines(), ElementsAre(c.line));
    } else {
      EXPECT_THAT(LogLines(), IsEmpty());
    }
  }
}

TEST_F(AdsTest, TheFirstTrackerStaysInUseAndSurvivesSceneChanges) {
  AdDisplayTracker& first = PlaceTracker(2, 3);
  EXPECT_EQ(AdDisplayTracker::Instance(), &first);
  EXPECT_TRUE(first.GetObject().IsPersistent());
  AdDisplayTracker& second = PlaceTracker(0, 1);
  EXPECT_EQ(AdDisplayTracker::Instance(), &first);
  EXPECT_TRUE(second.GetObject().IsPersistent());
  // The settings tell the two trackers apart. With the second one's 0 and 1 every level would show
  // an ad, 1-2 included; with the first one's 2 and 3 the first ad comes at level 3.
  EXPECT_FALSE(AdDisplayTracker::Instance()->ShouldShowAd(1, 2));
}

TEST_F(AdsTest, EveryXLevelsBelowOneIsAContentErrorAndLeavesOnlyTheFirstAdLevel) {
  // StartIndex 1 makes level 2 the first ad level. The interval of 0 can't be used as a divisor,
  // and it isn't taken as 1 either, since level 3 would then show an ad.
  AdDisplayTracker& tracker = PlaceTracker(1, 0);
  EXPECT_THAT(runtime().FirstContentError(), ::testing::HasSubstr("EveryXLevels"));
  EXPECT_TRUE(tracker.ShouldShowAd(1, 2));
  EXPECT_FALSE(tracker.ShouldShowAd(1, 3));
  EXPECT_FALSE(tracker.ShouldShowAd(1, 5));
}

TEST(SubscriberListTest, HandlersRunInTheOrderAddedAndRemoveTakesOnlyTheirOwn) {
  SubscriberList<int> list;
  std::vector<std::string> calls;
  // Add returns a handle that belongs to this one handler, and Remove needs it. The handle of the
  // third handler is dropped, so that handler stays until Clear.
  auto a = list.Add([&](const int& v) { calls.push_back("a" + std::to_string(v)); });
  auto b = list.Add([&](const int& v) { calls.push_back("b" + std::to_string(v)); });
  list.Add([&](const int& v) { calls.push_back("c" + std::to_string(v)); });
  EXPECT_NE(a, b);
  list.Raise(1);
  EXPECT_TRUE(list.Remove(b));
  // The handle is spent after the first removal; a second one changes nothing and says so by
  // returning false.
  EXPECT_FALSE(list.Remove(b));
  list.Raise(2);
  list.Clear();
  EXPECT_TRUE(list.Empty());
  list.Raise(3);
  EXPECT_THAT(calls, ElementsAre("a1", "b1", "c1", "a2", "c2"));
}

TEST(SubscriberListTest, AHandlerMayClearItsListWhileItIsRaised) {
  SubscriberList<> list;
  std::vector<std::string> calls;
  list.Add([&] {
    calls.push_back("first");
    // This empties the list in the middle of its own raise. Raise therefore has to run over a
    // snapshot and may not hold a non-recursive lock while handlers run. The second handler is
    // still called once, and the second Raise finds nothing.
    list.Clear();
  });
  list.Add([&] { calls.push_back("second"); });
  list.Raise();  // the raise goes on over the list it started with
  list.Raise();
  EXPECT_THAT(calls, ElementsAre("first", "second"));
}

TEST(SubscriberListTest, AddsAndRemovesFromManyThreadsAtOnceAreNeverLost) {
  constexpr int kThreads = 4;
  constexpr int kEach = 300;
  SubscriberList<> list;
  std::atomic<int> calls{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        // Each thread adds two and takes one of its own away again.
        list.Add([&] { calls.fetch_add(1); });
        // The removed handler adds a million so that a lost removal can't hide: 4 threads x 300
        // rounds leave 1200 handlers adding one each, and a single leftover would push the sum
        // past 1,000,000.
        auto gone = list.Add([&] { calls.fetch_add(1000000); });
        list.Remove(gone);
      }
    });
  }
  // All threads must have finished before the list is counted and raised, or the totals would
  // depend on timing.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(list.Count(), static_cast<std::size_t>(kThreads * kEach));
  list.Raise();
  EXPECT_EQ(calls.load(), kThreads * kEach);
}

// The events are raised straight on the service's lists, without a manager or a request, so
// whatever lands in heard came through the listener's own subscriptions.
TEST_F(AdsTest, AListenerNamesItsPlacementAndForwardsEveryEventToItsLists) {
  RewardedVideoListener listener(PlacementID::DefaultRewardedVideo);
  EXPECT_EQ(listener.PlacementName(), "DefaultRewardedVideo");
  Hear(listener, "A");
  tovel::AdServiceEvents& events = AdEvents();
  events.rewardedVideoAdOpened.Raise();
  events.rewardedVideoAdClicked.Raise(kPlacement);
  events.rewardedVideoAdRewarded.Raise(kPlacement);
  events.rewardedVideoAdClosed.Raise();
  events.rewardedVideoAdShowFailed.Raise(AdError{4, "no fill"});
  EXPECT_THAT(heard,
              ElementsAre("A opened", "A clicked DefaultRewardedVideo",
                          "A rewarded DefaultRewardedVideo", "A closed", "A showFailed no fill"));
}

TEST_F(AdsTest, TwoLiveListenersBothHearEveryEvent) {
  RewardedVideoListener first(PlacementID::DefaultRewardedVideo);
  RewardedVideoListener second(PlacementID::DefaultRewardedVideo);
  Hear(first, "A");
  Hear(second, "B");
  // The name is also the expected text: "A " or "B " in front of it gives the exact line each
  // listener's handler writes.
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; AdEvents and
    // kPlacement are both reachable from namespace scope.
    void (*raise)();
  };
  const Case cases[] = {
      {"opened", [] { AdEvents().rewardedVideoAdOpened.Raise(); }},
      {"clicked DefaultRewardedVideo", [] { AdEvents().rewardedVideoAdClicked.Raise(kPlacement); }},
      {"rewarded DefaultRewardedVideo",
       [] { AdEvents().rewardedVideoAdRewarded.Raise(kPlacement); }},
      {"showFailed no fill",
       [] {
         AdEvents().rewardedVideoAdShowFailed.Raise(AdError{4, "no fill"});
       }},
      {"closed", [] { AdEvents().rewardedVideoAdClosed.Raise(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    heard.clear();
    c.raise();
    // The listener built first subscribed first, so its handlers run first.
    EXPECT_THAT(heard, ElementsAre(std::string("A ") + c.name, std::string("B ") + c.name));
  }
}

TEST_F(AdsTest, AListenerDisposedBeforeTheCloseRunsNoneOfItsHandlers) {
  tovel::AdServiceEvents& events = AdEvents();
  {
    RewardedVideoListener listener(PlacementID::DefaultRewardedVideo);
    Hear(listener, "A");
    events.rewardedVideoAdOpened.Raise();
    // The count is the listener's one subscription. The handlers from Hear sit in the listener's
    // own lists and don't add to the service's.
    EXPECT_EQ(events.rewardedVideoAdClosed.Count(), 1u);
    listener.Dispose();
    EXPECT_TRUE(listener.IsDisposed());
    EXPECT_EQ(events.rewardedVideoAdClosed.Count(), 0u);
    events.rewardedVideoAdRewarded.Raise(kPlacement);
    events.rewardedVideoAdClosed.Raise();
    EXPECT_THAT(heard, ElementsAre("A opened"));
    // The video was opened before Dispose and closed after it, so the elapsed time was not
    // recorded and keeps its starting value.
    EXPECT_EQ(listener.TimeElapsed(), 0.0f) << "its own timer handler went too";
    EXPECT_TRUE(listener.OnRewardedVideoAdClosed.Empty());
    EXPECT_TRUE(listener.OnRewardedVideoAdOpened.Empty());
  }
  // A listener that goes out of scope without Dispose stops listening as well.
  {
    RewardedVideoListener forgotten(PlacementID::DefaultRewardedVideo);
    Hear(forgotten, "B");
  }
  EXPECT_EQ(events.rewardedVideoAdOpened.Count(), 0u);
  EXPECT_EQ(events.rewardedVideoAdShowFailed.Count(), 0u);
  // A subscription left behind would call into a listener that no longer exists; with the count at
  // zero this raise reaches nobody, and no "B" line appears.
  events.rewardedVideoAdClosed.Raise();
  EXPECT_THAT(heard, ElementsAre("A opened"));
}

TEST_F(AdsTest, ACallersClosedHandlerReadsTheTimeOfTheVideoJustClosed) {
  RewardedVideoListener listener(PlacementID::DefaultRewardedVideo);
  std::vector<float> read;
  // The listener has to store the time before it runs its callers' closed handlers. In the other
  // order the first read would give 0 and the second the 0.2 s of the video before.
  listener.OnRewardedVideoAdClosed.Add([&] { read.push_back(listener.TimeElapsed()); });
  tovel::AdServiceEvents& events = AdEvents();
  // A long video, then a short one: each close reads its own video's time.
  events.rewardedVideoAdOpened.Raise();
  // sleep_for waits at least this long, so 0.2 s is a lower bound for the first video. The second
  // is closed straight after opening and has to stay below half of that.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  events.rewardedVideoAdClosed.Raise();
  events.rewardedVideoAdOpened.Raise();
  events.rewardedVideoAdClosed.Raise();
  ASSERT_EQ(read.size(), 2u);
  EXPECT_GE(read[0], 0.2f);
  EXPECT_LT(read[1], 0.1f);
  // The time stays readable after the close, until another video replaces it.
  EXPECT_EQ(listener.TimeElapsed(), read[1]);
}

TEST_F(AdsTest, TheManagerInitialisesTheServiceAndPassesThePauseFlag) {
  AdManager& manager = PlaceManager("85460dcd");
  EXPECT_TRUE(manager.GetObject().IsPersistent());
  EXPECT_TRUE(ads.IsInitialised());
  EXPECT_EQ(ads.AppKey(), "85460dcd");
  EXPECT_THAT(ads.AdUnits(), ElementsAre("rewardedvideo"));
  EXPECT_TRUE(LogHas("[Ads] integration: app key set, ad units rewardedvideo"));
  EXPECT_EQ(manager.iOSAppKey, AdManager::kPlaceholderAppKey);
  manager.OnApplicationPause(true);
  EXPECT_TRUE(ads.IsPaused());
  manager.OnApplicationPause(false);
  EXPECT_FALSE(ads.IsPaused());
}

TEST_F(AdsTest, ThePlaceholderKeyIsNotTakenForAKey) {
  PlaceManager(AdManager::kPlaceholderAppKey);
  EXPECT_TRUE(
      LogHas("[Ads] integration: app key \"app-key-not-set\" is not an app key, ad units "
             "rewardedvideo"));
}

TEST_F(AdsTest, EachOutcomeReachesTheCallersHandlersInOrderOnTheMainThread) {
  struct Case {
    const char* outcome;
    std::vector<std::string> heard;
    bool earned;
    // For the failing outcomes no video opens or closes, so the test's own elapsed variable keeps
    // its initial -1.
    float leastElapsed;  // what the closed handler reads; -1: it never runs
  };
  const Case cases[] = {
      {"rewarded", {"opened", "rewarded DefaultRewardedVideo", "closed"}, true, 0.05f},
      {"closedEarly", {"opened", "closed"}, false, 0.025f},
      {"showFailed",
       {"showFailed the video for placement DefaultRewardedVideo could not be shown"},
       false,
       -1.0f},
      {"noInventory",
       {"showFailed no ad to show for placement DefaultRewardedVideo"},
       false,
       -1.0f},
  };
  PlaceManager("85460dcd");
  const std::thread::id mainThread = std::this_thread::get_id();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    // The outcome has to be chosen before the request, since it decides how the local service
    // answers it.
    UseOutcome(c.outcome);
    std::vector<std::string> got;
    bool done = false;
    bool earned = false;
    float elapsed = -1.0f;
    // Held by a unique_ptr so that the handlers below can destroy the listener themselves, as they
    // do on a close or a failure.
    auto listener = std::make_unique<RewardedVideoListener>(PlacementID::DefaultRewardedVideo);
    // The raw pointer is for use while the listener lives; after either reset it dangles.
    RewardedVideoListener* l = listener.get();
    l->OnRewardedVideoAdOpened.Add([&] {
      EXPECT_EQ(std::this_thread::get_id(), mainThread);
      got.push_back("opened");
    });
    l->OnRewardedVideoAdRewarded.Add([&](const AdPlacement& p) {
      EXPECT_EQ(std::this_thread::get_id(), mainThread);
      got.push_back("rewarded " + p.placementName);
      earned = true;
    });
    l->OnRewardedVideoAdClosed.Add([&] {
      EXPECT_EQ(std::this_thread::get_id(), mainThread);
      got.push_back("closed");
      // The time is read and done is set before the reset, because the reset destroys the listener
      // and the list that holds this very lambda. Nothing may follow it that uses l or a capture.
      elapsed = l->TimeElapsed();
      done = true;
      listener.reset();  // as the callers do: disposed from its own handler
    });
    l->OnRewardedVideoAdShowFailed.Add([&](const AdError& e) {
      EXPECT_EQ(std::this_thread::get_id(), mainThread);
      got.push_back("showFailed " + e.description);
      done = true;
      listener.reset();
    });
    AdManager::ShowRewardedVideo(*l);
    EXPECT_THAT(got, IsEmpty()) << "nothing arrives inside the call";
    // The answers come with later frames, so the test steps until one of the two ending handlers
    // has run. It asserts, since without an ending the checks below would mean nothing.
    ASSERT_TRUE(StepUntil([&] { return done; }));
    EXPECT_THAT(got, ElementsAreArray(c.heard));
    EXPECT_EQ(earned, c.earned);
    EXPECT_GE(elapsed, c.leastElapsed);
    // The check above accepts anything from -1 up; for a failure the value must be exactly the
    // untouched -1, which proves that no closed handler ran.
    if (c.leastElapsed < 0.0f) {
      EXPECT_EQ(elapsed, -1.0f);
    }
    EXPECT_EQ(AdEvents().rewardedVideoAdClosed.Count(), 0u) << "the listener was disposed";
  }
}

TEST_F(AdsTest, WithoutAnAdServiceTheManagerOnlyLogs) {
  // Must come before PlaceManager, which initialises the service as it places the manager. The
  // fixture's own ads object still exists, and the last check shows it was not touched.
  runtime().Services().ads = nullptr;
  PlaceManager("85460dcd");
  EXPECT_TRUE(LogHas("[AdManager] no ad service: initialisation is dropped"));
  RewardedVideoListener listener(PlacementID::DefaultRewardedVideo);
  Hear(listener, "A");
  AdManager::ShowRewardedVideo(listener);
  // Ad events arrive on later frames, so a few have to pass before silence proves anything.
  Step(3);
  EXPECT_TRUE(LogHas("[AdManager] no ad service: a rewarded video is dropped"));
  EXPECT_THAT(heard, IsEmpty());
  EXPECT_FALSE(ads.IsInitialised());
}

TEST_F(AdsTest, ABannerListenerLoadsItsBannerAndHearsTheBannerEvents) {
  PlaceManager("85460dcd");
  std::vector<std::string> got;
  {
    // The constructor itself asks for the banner. Its answer comes with a later step, so handlers
    // added right after construction still hear it.
    BannerListener banner(PlacementID::DefaultRewardedVideo, tovel::BannerSize{},
                          tovel::BannerPosition::Bottom);
    EXPECT_EQ(banner.PlacementName(), "DefaultRewardedVideo");
    banner.OnBannerAdLoaded.Add([&] { got.push_back("loaded"); });
    banner.OnBannerAdClicked.Add([&] { got.push_back("clicked"); });
    banner.OnBannerAdLoadFailed.Add(
        [&](const AdError& e) { got.push_back("failed " + e.description); });
    Step();
    EXPECT_THAT(got, ElementsAre("loaded"));
    AdManager::ShowBanner(banner);
    EXPECT_TRUE(ads.IsBannerShown());
    AdEvents().bannerAdClicked.Raise();
    EXPECT_THAT(got, ElementsAre("loaded", "clicked"));
    // After this the click below no longer reaches the handlers, and the scope then ends on a
    // listener that is already disposed.
    banner.Dispose();
    AdEvents().bannerAdClicked.Raise();
    EXPECT_THAT(got, ElementsAre("loaded", "clicked"));
  }
  got.clear();
  // Set before the second banner is built, because building it is what sends the request. The same
  // step that brought "loaded" before now brings the failure alone.
  UseOutcome("noInventory");
  BannerListener banner(PlacementID::DefaultRewardedVideo, tovel::BannerSize{},
                        tovel::BannerPosition::Top);
  banner.OnBannerAdLoaded.Add([&] { got.push_back("loaded"); });
  banner.OnBannerAdLoadFailed.Add(
      [&](const AdError& e) { got.push_back("failed " + e.description); });
  Step();
  EXPECT_THAT(got, ElementsAre("failed no banner to show for placement DefaultRewardedVideo"));
}

}  // namespace
