/*
 * Makes the log level names, the provider base and the two concrete providers known to the
 * registry, binding scene field names to members.
 */
#include "services/AnalyticsTypes.h"

#include "platform/core/Registry.h"
#include "services/AnalyticsProviderBase.h"
#include "services/VantorAdjustProvider.h"
#include "services/VantorFirebaseProvider.h"

namespace Vantor::Analytics {

void RegisterAnalyticsTypes(tovel::Registry& registry) {
  using tovel::AnalyticsLogLevel;
  // The strings are the spellings that stand for each level; m_LogLevel of VantorFirebaseProvider
  // is the field here that has a level to set.
  registry.RegisterEnum<AnalyticsLogLevel>("AnalyticsLogLevel",
                                           {{"Verbose", AnalyticsLogLevel::Verbose},
                                            {"Debug", AnalyticsLogLevel::Debug},
                                            {"Info", AnalyticsLogLevel::Info},
                                            {"Warning", AnalyticsLogLevel::Warning},
                                            {"Error", AnalyticsLogLevel::Error}});
  registry.Register<AnalyticsProviderBase>("AnalyticsProviderBase")
      .Field("m_Require", &AnalyticsProviderBase::m_Require);
  // The second template argument names the base registered above, where m_Require is bound; this
  // provider adds no field of its own.
  registry.Register<VantorAdjustProvider, AnalyticsProviderBase>("VantorAdjustProvider");
  registry.Register<VantorFirebaseProvider, AnalyticsProviderBase>("VantorFirebaseProvider")
      .Field("m_LogLevel", &VantorFirebaseProvider::m_LogLevel);
}

}  // namespace Vantor::Analytics
