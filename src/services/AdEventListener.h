#pragma once
// The base of the ad listeners: each turns the ad service's process-wide events into subscriber
// lists of its own, for one request on one placement.

#include <string>

namespace Vantor::Ads {

class AdEventListener {
 public:
  AdEventListener() = default;
  AdEventListener(const AdEventListener&) = delete;
  AdEventListener& operator=(const AdEventListener&) = delete;
  virtual ~AdEventListener() = default;

  const std::string& PlacementName() const { return _placementName; }

  // Empties the listener's lists and stops listening to the ad service.
  virtual void Dispose() = 0;

 protected:
  std::string _placementName;
};

}  // namespace Vantor::Ads
