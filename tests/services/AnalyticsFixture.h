#pragma once
// The analytics dispatcher's statics are process-wide, and one test binary runs many runtimes:
// every test starts from a fresh registry and ends by forgetting it again.

#include "platform/services/ServiceFixture.h"
#include "services/AnalyticsManager.h"
#include "services/AnalyticsTypes.h"

namespace tovel::testing {

class AnalyticsFixture : public ServiceFixture {
 protected:
  AnalyticsFixture() {
    Vantor::Analytics::detail::ResetAnalyticsManagerForTesting();
    Vantor::Analytics::RegisterAnalyticsTypes(registry());
  }
  ~AnalyticsFixture() override { Vantor::Analytics::detail::ResetAnalyticsManagerForTesting(); }
};

}  // namespace tovel::testing
