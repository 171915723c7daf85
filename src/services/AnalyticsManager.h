#pragma once
// The one process-wide entry for analytics: providers register here, and LogEvent hands each
// event, with the device's advertising identifier appended as "gadid", to every registered
// provider that is ready. No instances; main thread only.
//
// The registry keeps live handles, so a provider whose object has been destroyed reads as gone
// and is skipped everywhere (readiness, dispatch, the duplicate test) instead of being called.
// The scene data keeps the providers on an object that survives scene changes.

#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/Handle.h"
#include "services/AnalyticsProviderBase.h"
#include "services/EventID.h"
#include "services/Helper.h"

namespace Vantor::Analytics {

namespace detail {
// Tests only: forget the registry and the identifier, as in a fresh process, since one test
// binary runs many runtimes.
void ResetAnalyticsManagerForTesting();
}  // namespace detail

class AnalyticsManager {
 public:
  AnalyticsManager() = delete;

  // Each provider calls this for itself when its component is created. The first call creates
  // the registry and asks the platform for the advertising identifier; a second provider of
  // exactly the same class is refused with a warning.
  static void AddAnalyticsProvider(AnalyticsProviderBase& instance);

  // Reports an event; `params` is left as it is. Before any provider has registered there is
  // nowhere to send it: it is dropped with one line.
  static void LogEvent(EventID eventID, const Pairs& params = {});

  // Read-only views: the live registered providers in registration order, and the identifier
  // (none until the platform has answered).
  static std::vector<AnalyticsProviderBase*> RegisteredProviders();
  static const std::optional<std::string>& GetAdvertisingIdentifier();

 private:
  friend void detail::ResetAnalyticsManagerForTesting();

  static bool IsAllProvidersInit();
  static bool IsContainManager(std::type_index type);
  static void GetAdvertisingIDCallback(std::optional<std::string> advertisingId,
                                       bool trackingEnabled, std::string errorMsg);

  // Created at the first registration, never emptied.
  static std::optional<std::vector<tovel::Ref<AnalyticsProviderBase>>> s_analyticsManagers;
  static std::optional<std::string> AdvertisingIdentifier;
};

}  // namespace Vantor::Analytics
