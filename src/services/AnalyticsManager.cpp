/*
 * Keeps one process-wide list of provider handles and fans events out to it. Registration creates
 * the list, requests the advertising identifier and appends the provider; LogEvent passes a
 * readiness gate and then dispatches an extended copy of the parameters. The gate, the dispatch
 * and the duplicate test read the list through RegisteredProviders, which leaves out dead handles.
 * The identifier arrives by callback into a static that LogEvent reads, so events sent before the
 * answer carry none.
 */
#include "services/AnalyticsManager.h"

#include <typeinfo>
#include <utility>

#include "platform/core/Log.h"
#include "platform/services/AdvertisingIdService.h"

namespace Vantor::Analytics {

using tovel::Log;

// No value means nobody has registered yet. A list whose handles are all dead is a different case:
// the readiness gate passes and the event reaches no one.
std::optional<std::vector<tovel::Ref<AnalyticsProviderBase>>> AnalyticsManager::s_analyticsManagers;
std::optional<std::string> AnalyticsManager::AdvertisingIdentifier;

void AnalyticsManager::AddAnalyticsProvider(AnalyticsProviderBase& instance) {
  if (!s_analyticsManagers) {
    Log::Line("[VantorAnalytics] This is your first analytics manager. Initializing container.");
    s_analyticsManagers.emplace();
    Log::Line("[VantorAnalytics] Requesting advertising identifier.");
    // Asked once per list: later registrations skip this block even when the platform refused, and
    // the identifier then stays none.
    if (!tovel::AdvertisingIdService::RequestAdvertisingIdentifierAsync(
            &AnalyticsManager::GetAdvertisingIDCallback)) {
      Log::Line("[VantorAnalytics] The platform cannot answer advertising identifier requests.");
    }
  }
  // typeid on a reference to a polymorphic object gives its dynamic type, so two different
  // subclasses of AnalyticsProviderBase do not collide.
  if (IsContainManager(typeid(instance))) {
    Log::Line("[VantorAnalytics] Failed to add duplicate manager instance: " +
              instance.QualifiedClassName());
    return;
  }
  s_analyticsManagers->emplace_back(&instance);
}

void AnalyticsManager::LogEvent(EventID eventID, const Pairs& params) {
  if (!s_analyticsManagers) {
    // The providers register at start-up; an event before that has no one to go to.
    Log::Format("[VantorAnalytics] Unable to log event {}, no analytics provider has registered.",
                EventName(eventID));
    return;
  }
  // One required provider in Failed or Deferred stops the event for the others too. A provider
  // still in Default does not block; it is passed over in the loop below.
  if (!IsAllProvidersInit()) {
    Log::Line(
        "[VantorAnalytics] Unable to log event, at least one [Required] provider has failed to "
        "initialize.");
    return;
  }
  Pairs withId = params;
  // Appended last, after the caller's own pairs, with a value of none while the identifier is
  // unknown.
  withId.push_back(Helper::MakePair("gadid", AdvertisingIdentifier));
  for (AnalyticsProviderBase* provider : RegisteredProviders()) {
    if (provider->GetState() == AnalyticsProviderBase::State::Initialized) {
      provider->LogEvent(eventID, withId);  // each gets a copy of its own
    }
  }
  Log::Line("[VantorAnalytics] Logging event: " + EventName(eventID));
}

std::vector<AnalyticsProviderBase*> AnalyticsManager::RegisteredProviders() {
  std::vector<AnalyticsProviderBase*> live;
  if (!s_analyticsManagers) return live;
  // The list is never compacted, so dead handles stay in it and are filtered out on each call.
  for (const tovel::Ref<AnalyticsProviderBase>& ref : *s_analyticsManagers) {
    if (AnalyticsProviderBase* provider = ref.Get()) live.push_back(provider);
  }
  return live;
}

const std::optional<std::string>& AnalyticsManager::GetAdvertisingIdentifier() {
  return AdvertisingIdentifier;
}

bool AnalyticsManager::IsAllProvidersInit() {
  using State = AnalyticsProviderBase::State;
  for (AnalyticsProviderBase* provider : RegisteredProviders()) {
    std::string name(provider->ClassName());
    switch (provider->GetState()) {
      case State::Failed:
      case State::Deferred:
        if (provider->IsRequired()) {
          Log::Line("[VantorAnalytics]" + name +
                    " failed to initialize and is a [Required] manager.");
          return false;
        }
        Log::Line("[VantorAnalytics]" + name + " failed to initialize.");
        break;
      case State::Default:
        Log::Line("[VantorAnalytics]" + name + " has not been initialized at all.");
        break;
      case State::Initialized:
        break;
    }
  }
  return true;
}

// Compares exact types among live providers only, so a class whose earlier instance was destroyed
// can register again.
bool AnalyticsManager::IsContainManager(std::type_index type) {
  for (AnalyticsProviderBase* provider : RegisteredProviders()) {
    if (std::type_index(typeid(*provider)) == type) return true;
  }
  return false;
}

void AnalyticsManager::GetAdvertisingIDCallback(std::optional<std::string> advertisingId,
                                                bool trackingEnabled, std::string errorMsg) {
  if (!trackingEnabled) Log::Line("[VantorAnalytics] Tracking is disabled");
  if (!errorMsg.empty()) Log::Line("[VantorAnalytics] Error: " + errorMsg);
  // Stored whatever the two checks above logged, so an answer without an identifier replaces an
  // earlier one with none.
  AdvertisingIdentifier = std::move(advertisingId);
  // A missing identifier prints as nothing, as a null argument formats.
  Log::Line("[VantorAnalytics] Your advertising ID is " + AdvertisingIdentifier.value_or(""));
}

namespace detail {
void ResetAnalyticsManagerForTesting() {
  // Dropping the list itself, not just its contents, makes the next registration request the
  // identifier again.
  AnalyticsManager::s_analyticsManagers.reset();
  AnalyticsManager::AdvertisingIdentifier.reset();
}
}  // namespace detail

}  // namespace Vantor::Analytics
