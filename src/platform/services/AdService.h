#pragma once
// The ad mediation service: initialised with the application's key and its ad units, it shows
// rewarded videos for a named placement and loads and displays banners. What happens to a
// request comes back through the process-wide events below, always on the main thread, through
// the runtime's MainThreadQueue (never inside the call that asked).
//
// The program hands the service to the runtime as RuntimeServices::ads; the desktop and the
// web build use LocalAdService. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tovel {

// The placement a rewarded-video event is about, with the reward it grants.
struct AdPlacement {
  std::string placementName;
  std::string rewardName;
  int rewardAmount = 0;
};

// Why a video could not be shown or a banner not loaded.
struct AdError {
  int code = 0;
  std::string description;
};

struct BannerSize {
  int width = 320;
  int height = 50;
  std::string description = "BANNER";
};

enum class BannerPosition : std::int32_t { Top = 0, Bottom = 1 };

// One process-wide event. Handlers run in the order they subscribed; a handler unsubscribed
// while the event is being raised (by an earlier handler) does not run. Main thread only.
template <class... Args>
class AdEvent {
 public:
  using Handler = std::function<void(const Args&...)>;
  using Token = std::uint64_t;

  // A token for Unsubscribe; never 0.
  Token Subscribe(Handler handler) {
    Token token = ++_lastToken;
    _handlers.push_back({token, std::move(handler)});
    return token;
  }
  // False when the token is not subscribed (already removed, or 0).
  bool Unsubscribe(Token token) {
    for (auto it = _handlers.begin(); it != _handlers.end(); ++it) {
      if (it->token == token) {
        _handlers.erase(it);
        return true;
      }
    }
    return false;
  }
  bool IsSubscribed(Token token) const {
    for (const Entry& entry : _handlers) {
      if (entry.token == token) return true;
    }
    return false;
  }
  std::size_t Count() const { return _handlers.size(); }
  void Clear() { _handlers.clear(); }

  void Raise(const Args&... args) {
    // Handlers may subscribe and unsubscribe (and destroy their owners) while this runs: walk a
    // copy and look each one up again before calling it.
    std::vector<Entry> snapshot = _handlers;
    for (const Entry& entry : snapshot) {
      if (IsSubscribed(entry.token) && entry.handler) entry.handler(args...);
    }
  }

 private:
  struct Entry {
    Token token;
    Handler handler;
  };
  std::vector<Entry> _handlers;
  Token _lastToken = 0;
};

// The service's events, one set for the whole process.
struct AdServiceEvents {
  AdEvent<AdPlacement> rewardedVideoAdClicked;
  AdEvent<AdPlacement> rewardedVideoAdRewarded;
  AdEvent<AdError> rewardedVideoAdShowFailed;
  AdEvent<> rewardedVideoAdOpened;
  AdEvent<> rewardedVideoAdClosed;
  AdEvent<> bannerAdClicked;
  AdEvent<> bannerAdLoaded;
  AdEvent<AdError> bannerAdLoadFailed;
};
AdServiceEvents& AdEvents();

class AdService {
 public:
  virtual ~AdService() = default;

  virtual void Init(const std::string& appKey, const std::vector<std::string>& adUnits) = 0;
  // Checks what Init was given and logs what it finds.
  virtual void ValidateIntegration() = 0;
  // The application was paused (true) or resumed (false).
  virtual void OnApplicationPause(bool paused) = 0;

  virtual void ShowRewardedVideo(const std::string& placementName) = 0;
  virtual void LoadBanner(const BannerSize& size, BannerPosition position,
                          const std::string& placementName) = 0;
  virtual void DisplayBanner() = 0;
};

// The current runtime's ad service; null without a runtime or without a service.
AdService* CurrentAdService();

namespace services_detail {
// Tests only: every handler of AdEvents() forgotten.
void ResetAdEventsForTesting();
}  // namespace services_detail

}  // namespace tovel
