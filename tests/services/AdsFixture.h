#pragma once
// The ad components registered, with the local ad service behind them.

#include "platform/services/AdFixture.h"
#include "services/AdsTypes.h"

namespace tovel::testing {

class AdsFixture : public AdFixture {
 protected:
  AdsFixture() { Vantor::Ads::RegisterAdsTypes(registry()); }
};

}  // namespace tovel::testing
