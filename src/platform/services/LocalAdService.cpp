/*
 * Simulates rewarded videos and banners, with the result chosen by a setting and reported through
 * AdEvents. Events are raised from tasks on the runtime's main-thread queue, not inside the call
 * that caused them. Init has to come first, or showing a video and loading a banner both end in a
 * failure event. A video is a chain of queued tasks that hold the shared state themselves, so they
 * can outlive the service and stop once its destructor has cleared `showing`.
 */
#include "platform/services/LocalAdService.h"

#include <utility>

#include <fmt/format.h>

#include "platform/assets/Settings.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/AdBannerStrip.h"
#include "platform/services/AdVideoOverlay.h"

namespace tovel {

namespace {

enum class Outcome { Rewarded, ClosedEarly, ShowFailed, NoInventory };

// These names are both the setting's accepted spellings and the text in the log, so changing one
// changes what the setting understands.
const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Rewarded:
      return "rewarded";
    case Outcome::ClosedEarly:
      return "closedEarly";
    case Outcome::ShowFailed:
      return "showFailed";
    case Outcome::NoInventory:
      return "noInventory";
  }
  return "rewarded";
}

// Read afresh for each video and each banner load, so a changed setting applies to the next one.
// The match is exact, including case.
Outcome ChosenOutcome(const Settings* settings) {
  if (!settings) return Outcome::Rewarded;
  std::string text = settings->GetString(LocalAdService::kOutcomeSetting, "rewarded");
  for (Outcome outcome :
       {Outcome::Rewarded, Outcome::ClosedEarly, Outcome::ShowFailed, Outcome::NoInventory}) {
    if (text == OutcomeName(outcome)) return outcome;
  }
  Log::Format(
      "[Ads] {} is not an outcome (rewarded, closedEarly, showFailed, noInventory); the video "
      "is rewarded",
      text);
  return Outcome::Rewarded;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Instances `prefab` as a persistent screen and answers its root's component T; null when the
// run has no scene manager, or with one line when the prefab fails or lacks the component
// (nothing of it stays then).
template <class T>
T* InstanceScreen(Runtime& runtime, const char* prefab, const char* typeName) {
  SceneManager* scenes = runtime.Services().scenes;
  if (!scenes) return nullptr;
  std::vector<Object*> roots;
  if (!scenes->InstancePersistent(prefab, &roots)) return nullptr;
  T* found = roots.empty() ? nullptr : roots.front()->template GetComponent<T>();
  if (!found) {
    Log::Format("[Ads] {}: {}: has no {}; it is not shown", prefab,
                roots.empty() ? std::string("(no root)") : roots.front()->GetName(), typeName);
    for (Object* root : roots) runtime.GetWorld().Destroy(*root);
  }
  return found;
}

void DestroyScreen(const Component* screen) {
  if (screen) screen->GetObject().GetWorld().Destroy(screen->GetObject());
}

void PostShowFailed(Runtime& runtime, int code, std::string description) {
  // Logged before the description is moved into the queued event, which leaves the string unusable
  // here.
  Log::Format("[Ads] show failed: {}", description);
  runtime.GetQueue().Post([error = AdError{code, std::move(description)}] {
    AdEvents().rewardedVideoAdShowFailed.Raise(error);
  });
}

}  // namespace

// Owned jointly by the service and the queued tasks of its video. `showing` turns true as soon as
// a video is accepted, while `suspended` stays null until the queued opening has run; the
// destructor relies on that difference.
struct LocalAdService::Shared {
  bool paused = false;
  bool showing = false;
  Runtime* suspended = nullptr;  // the runtime the playing video suspended
  Ref<AdVideoOverlay> overlay;   // the playing video's
};

// One per accepted video and held only by its queued tasks, so it goes away with the last of them.
struct LocalAdService::Video {
  Runtime* runtime = nullptr;
  std::string placementName;
  Outcome outcome = Outcome::Rewarded;
  double seconds = 0.0;    // the video's length, as its countdown shows it
  double endsAfter = 0.0;  // seconds of play
  double played = 0.0;
  double lastLook = 0.0;  // unscaled time
  Ref<AdVideoOverlay> overlay;
};

LocalAdService::LocalAdService() : _shared(std::make_shared<Shared>()) {}

// A video still playing ends with the service: nothing more is raised for it, and the game it
// suspended goes on.
LocalAdService::~LocalAdService() {
  // A video accepted but not yet opened has suspended nothing, so there is nothing to resume. The
  // comparison with the current runtime keeps a stored pointer to an earlier one from being used.
  if (_shared->showing && _shared->suspended && _shared->suspended == Runtime::Current()) {
    _shared->suspended->SetSuspended(false);
    DestroyScreen(_shared->overlay.Get());
  }
  // The signal to tasks still in the queue: each tests it first and returns without raising
  // anything.
  _shared->showing = false;
}

bool LocalAdService::IsPaused() const { return _shared->paused; }
bool LocalAdService::IsShowing() const { return _shared->showing; }

// Accepts one or more ASCII letters or digits. Init stores a key of any form; only
// ValidateIntegration reports one that fails this test.
bool LocalAdService::IsAppKey(const std::string& key) {
  if (key.empty()) return false;
  for (char c : key) {
    bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  return true;
}

void LocalAdService::Init(const std::string& appKey, const std::vector<std::string>& adUnits) {
  _initialised = true;
  _appKey = appKey;
  _adUnits = adUnits;
  Log::Format("[Ads] initialised with the ad units: {}", Joined(adUnits));
}

void LocalAdService::ValidateIntegration() {
  if (!_initialised) {
    Log::Line("[Ads] integration: not initialised");
    return;
  }
  Log::Format("[Ads] integration: app key {}, ad units {}",
              IsAppKey(_appKey) ? "set" : fmt::format("\"{}\" is not an app key", _appKey),
              _adUnits.empty() ? std::string("none") : Joined(_adUnits));
}

// The video's tasks read this flag at each look at the clock; while it is true no playing time is
// added.
void LocalAdService::OnApplicationPause(bool paused) { _shared->paused = paused; }

void LocalAdService::ShowRewardedVideo(const std::string& placementName) {
  Runtime* runtime = Runtime::Current();
  if (!runtime) return;
  if (!_initialised) {
    PostShowFailed(*runtime, kNotInitialised,
                   fmt::format("the ad service is not initialised (placement {})", placementName));
    return;
  }
  if (_shared->showing) {
    PostShowFailed(*runtime, kAlreadyShowing,
                   fmt::format("a video is already showing (placement {})", placementName));
    return;
  }
  const Settings* settings = runtime->Services().settings;
  Outcome outcome = ChosenOutcome(settings);
  if (outcome == Outcome::ShowFailed) {
    PostShowFailed(*runtime, kShowFailed,
                   fmt::format("the video for placement {} could not be shown", placementName));
    return;
  }
  if (outcome == Outcome::NoInventory) {
    PostShowFailed(*runtime, kNoInventory,
                   fmt::format("no ad to show for placement {}", placementName));
    return;
  }
  double seconds = settings ? settings->GetNumber(kVideoSecondsSetting, kDefaultVideoSeconds)
                            : kDefaultVideoSeconds;
  // Written as a negated test so that NaN is caught along with negative lengths. Both become 0,
  // and the video then ends at its first look at the clock.
  if (!(seconds >= 0.0)) seconds = 0.0;
  auto video = std::make_shared<Video>();
  video->runtime = runtime;
  video->placementName = placementName;
  video->outcome = outcome;
  video->seconds = seconds;
  // An early close comes halfway: a 30 s video ends after 15 s, with its countdown, which runs
  // from the full length, still near 15.
  video->endsAfter = outcome == Outcome::ClosedEarly ? seconds / 2.0 : seconds;
  // Set before the opening is queued, so a second call in the same frame is refused as already
  // showing.
  _shared->showing = true;
  Log::Format("[Ads] video for placement {} ({}, {} s)", placementName, OutcomeName(outcome),
              seconds);
  runtime->GetQueue().Post([shared = _shared, video] {
    // The service may have been destroyed between the call and this task; the game is then not
    // suspended at all.
    if (!shared->showing) return;
    video->runtime->SetSuspended(true);
    // From here on the destructor has a game to resume and an overlay to remove.
    shared->suspended = video->runtime;
    video->overlay =
        InstanceScreen<AdVideoOverlay>(*video->runtime, kOverlayPrefab, "AdVideoOverlay");
    shared->overlay = video->overlay;
    // Without an overlay the video still runs its full time and raises its events; it just has no
    // countdown and cannot be closed by the player.
    if (AdVideoOverlay* overlay = video->overlay.Get()) overlay->SetSecondsLeft(video->seconds);
    // The video starts once its overlay is up, as the listeners' timers do.
    video->lastLook = video->runtime->Clock().UnscaledTime();
    AdEvents().rewardedVideoAdOpened.Raise();
    Play(shared, video);
  });
}

// Looks at the clock now, then once a frame until the video's time is up.
void LocalAdService::Play(std::shared_ptr<Shared> shared, std::shared_ptr<Video> video) {
  video->runtime->GetQueue().Post([shared, video] {
    if (!shared->showing) return;
    double now = video->runtime->Clock().UnscaledTime();
    if (!shared->paused) video->played += now - video->lastLook;
    // Moves on during a pause too. After a 10 s pause, only the time since the latest look is
    // added, not the 10 s.
    video->lastLook = now;
    AdVideoOverlay* overlay = video->overlay.Get();
    // Tested ahead of the outcome below, so a close request seen in the same look as the end of
    // the video counts as a close and earns no reward.
    const bool closedByPlayer = overlay && overlay->CloseRequested();
    if (video->played < video->endsAfter && !closedByPlayer) {
      if (overlay) overlay->SetSecondsLeft(video->seconds - video->played);
      Play(shared, video);
      return;
    }
    // All playing state is cleared and the game resumed before any event is raised, so a listener
    // can start the next video from inside the rewarded or closed event.
    shared->showing = false;
    video->runtime->SetSuspended(false);
    shared->suspended = nullptr;
    DestroyScreen(overlay);
    shared->overlay = nullptr;
    if (closedByPlayer) {
      Log::Format("[Ads] video for placement {} closed by the player after {:.1f} s",
                  video->placementName, video->played);
    } else if (video->outcome == Outcome::Rewarded) {
      Log::Format("[Ads] video for placement {} watched to the end", video->placementName);
      // Raised before the closed event, so a listener to both knows of the reward by the time the
      // video closes.
      AdEvents().rewardedVideoAdRewarded.Raise(
          AdPlacement{video->placementName, kRewardName, kRewardAmount});
    } else {
      Log::Format("[Ads] video for placement {} closed early", video->placementName);
    }
    // Ends all three cases: closed by the player, watched to the end and closed early.
    AdEvents().rewardedVideoAdClosed.Raise();
  });
}

void LocalAdService::LoadBanner(const BannerSize& size, BannerPosition position,
                                const std::string& placementName) {
  Runtime* runtime = Runtime::Current();
  if (!runtime) return;
  // The earlier banner is dropped before the checks, so a failed load leaves no banner at all, not
  // the old one.
  _bannerLoaded = false;
  _bannerShown = false;
  DestroyScreen(_banner.Get());
  _banner = nullptr;
  std::string failure;
  if (!_initialised) {
    failure = fmt::format("the ad service is not initialised (banner {})", placementName);
  } else if (ChosenOutcome(runtime->Services().settings) == Outcome::NoInventory) {
    failure = fmt::format("no banner to show for placement {}", placementName);
  }
  if (!failure.empty()) {
    Log::Format("[Ads] banner load failed: {}", failure);
    // Just two causes lead here, so the initialised flag is enough to tell which code belongs to
    // the failure.
    int code = _initialised ? kNoInventory : kNotInitialised;
    runtime->GetQueue().Post([error = AdError{code, std::move(failure)}] {
      AdEvents().bannerAdLoadFailed.Raise(error);
    });
    return;
  }
  // Loading only records what to show; the strip is instanced by DisplayBanner.
  _bannerLoaded = true;
  _bannerPlacement = placementName;
  _bannerSize = size;
  _bannerPosition = position;
  runtime->GetQueue().Post([] { AdEvents().bannerAdLoaded.Raise(); });
}

void LocalAdService::DisplayBanner() {
  if (!_bannerLoaded) {
    Log::Line("[Ads] no banner loaded to display");
    return;
  }
  _bannerShown = true;
  Runtime* runtime = Runtime::Current();
  // A strip already up is kept and placed again, so repeated calls do not stack banners.
  // LoadBanner clears the reference, so a new load gets a new strip.
  if (!_banner && runtime) {
    _banner = InstanceScreen<AdBannerStrip>(*runtime, kBannerPrefab, "AdBannerStrip");
  }
  if (AdBannerStrip* banner = _banner.Get()) banner->Place(_bannerSize, _bannerPosition);
  Log::Format("[Ads] banner for placement {} shown at the {} ({} {}x{})", _bannerPlacement,
              _bannerPosition == BannerPosition::Top ? "top" : "bottom", _bannerSize.description,
              _bannerSize.width, _bannerSize.height);
}

}  // namespace tovel
