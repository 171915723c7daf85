#pragma once
// The local ad service. A rewarded "video" plays for a few seconds of unscaled (wall clock)
// time, counted once a frame by the main-thread queue; how it ends is a setting, so tests and
// headless runs can drive every path:
//   "ads.outcome"       "rewarded" (default): opened, then rewarded and closed when the video
//                       has played to its end; "closedEarly": opened, then closed (no reward)
//                       half way through; "showFailed": show failed, the video could not be
//                       shown; "noInventory": show failed, there is no ad to show (banners
//                       fail to load too). Anything else is logged and plays as "rewarded".
//   "ads.videoSeconds"  how long a video plays, default 3
// The settings are read when a video is asked for. Every event goes through the main-thread
// queue: "opened" at the next delivery, the end in the delivery of the frame the time is up.
// While the application is paused the video does not advance.
//
// Show-failed codes: kNotInitialised (a show before Init), kAlreadyShowing (a second show while
// a video plays), kShowFailed, kNoInventory. The service's own lines start with "[Ads]".
//
// From "opened" to "closed" the runtime is suspended (Runtime::SetSuspended): the game's clock,
// physics, routines and animators stand while the video plays on unscaled time.
//
// While a video plays, its overlay (kOverlayPrefab, an AdVideoOverlay on a canvas above every
// other) covers the screen: our own short animated "video", the seconds left and a close
// button. Pressing close ends the video at the next delivery as "closedEarly" does: closed, no
// reward. The overlay is instanced when the video opens and destroyed when it closes; the play
// time counts from when it is up, as the listeners' timers do, and its countdown shows the whole
// video's seconds left (a "closedEarly" video ends half way through its countdown). A banner
// displayed after its load shows kBannerPrefab (AdBannerStrip) until the program ends; a new
// load removes it, and displaying again places the same strip anew. Without
// a scene manager (a bare runtime) nothing is drawn; a prefab that cannot be instanced, or
// whose root lacks its component, is one log line and the video plays and ends all the same.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/services/AdBannerStrip.h"
#include "platform/services/AdService.h"

namespace tovel {

class LocalAdService : public AdService {
 public:
  static constexpr const char* kOutcomeSetting = "ads.outcome";
  static constexpr const char* kVideoSecondsSetting = "ads.videoSeconds";
  static constexpr const char* kOverlayPrefab = "prefabs/AdVideo.json";
  static constexpr const char* kBannerPrefab = "prefabs/AdBanner.json";
  static constexpr double kDefaultVideoSeconds = 3.0;
  static constexpr int kNotInitialised = 1;
  static constexpr int kAlreadyShowing = 2;
  static constexpr int kShowFailed = 3;
  static constexpr int kNoInventory = 4;
  static constexpr const char* kRewardName = "Reward";
  static constexpr int kRewardAmount = 1;

  LocalAdService();
  ~LocalAdService() override;

  void Init(const std::string& appKey, const std::vector<std::string>& adUnits) override;
  void ValidateIntegration() override;
  void OnApplicationPause(bool paused) override;
  void ShowRewardedVideo(const std::string& placementName) override;
  void LoadBanner(const BannerSize& size, BannerPosition position,
                  const std::string& placementName) override;
  void DisplayBanner() override;

  bool IsInitialised() const { return _initialised; }
  const std::string& AppKey() const { return _appKey; }
  const std::vector<std::string>& AdUnits() const { return _adUnits; }
  bool IsPaused() const;
  // A video is playing (from the show until its end is delivered).
  bool IsShowing() const;
  // Whether the loaded banner has been displayed.
  bool IsBannerShown() const { return _bannerShown; }

  // An app key as the mediation service hands them out: letters and digits only.
  static bool IsAppKey(const std::string& key);

 private:
  struct Shared;
  struct Video;
  static void Play(std::shared_ptr<Shared> shared, std::shared_ptr<Video> video);

  std::shared_ptr<Shared> _shared;
  bool _initialised = false;
  std::string _appKey;
  std::vector<std::string> _adUnits;
  bool _bannerLoaded = false;
  bool _bannerShown = false;
  std::string _bannerPlacement;
  BannerSize _bannerSize;
  BannerPosition _bannerPosition = BannerPosition::Bottom;
  Ref<AdBannerStrip> _banner;  // the displayed banner's strip
};

}  // namespace tovel
