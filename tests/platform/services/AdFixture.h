#pragma once
// A runtime with the local ad service as RuntimeServices::ads, short videos, and the service's
// process-wide events forgotten before and after each test.

#include <string>

#include "platform/services/AdService.h"
#include "platform/services/LocalAdService.h"
#include "platform/services/ServiceFixture.h"

namespace tovel::testing {

class AdFixture : public ServiceFixture {
 protected:
  static constexpr const char* kVideoSeconds = "0.05";

  AdFixture() {
    services_detail::ResetAdEventsForTesting();
    settings.Override(LocalAdService::kVideoSecondsSetting, kVideoSeconds);
    runtime().Services().ads = &ads;
  }
  ~AdFixture() override { services_detail::ResetAdEventsForTesting(); }

  void UseOutcome(const std::string& outcome) {
    settings.Override(LocalAdService::kOutcomeSetting, outcome);
  }

  LocalAdService ads;
};

}  // namespace tovel::testing
