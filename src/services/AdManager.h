#pragma once
// The game's front to the ad service. Its object survives scene changes; when it is created it
// initialises the service with AndroidAppKey and the one ad unit "rewardedvideo" and asks the
// service to validate the integration. Application pause and resume are passed on.
//
// Scene fields: AndroidAppKey (the key the service gets) and iOSAppKey (kept for the other
// platform, never read). Both default to a placeholder that is not a key: the real key is set
// in the scene. Without an ad service (RuntimeServices::ads) the calls only log.

#include <string>

#include "platform/core/Component.h"

namespace Vantor::Ads {

class BannerListener;
class RewardedVideoListener;

class AdManager : public tovel::Component {
 public:
  static constexpr const char* kPlaceholderAppKey = "app-key-not-set";
  static constexpr const char* kRewardedVideoUnit = "rewardedvideo";

  std::string AndroidAppKey = kPlaceholderAppKey;
  std::string iOSAppKey = kPlaceholderAppKey;

  void Awake() override;
  void OnApplicationPause(bool paused) override;

  // Asks for a video on the listener's placement; what follows reaches the listener's lists.
  static void ShowRewardedVideo(RewardedVideoListener& listener);
  // Displays the loaded banner; the listener is not used.
  static void ShowBanner(BannerListener& listener);
};

}  // namespace Vantor::Ads
