/*
 * Starts an asynchronous dependency check when the provider wakes, and passes events on to the
 * analytics service. Awake registers the provider before the outcome is known; the check's
 * callback then settles m_State as Initialized or Failed, and only success switches on analytics
 * and crash collection. LogEvent itself does not read that state.
 */
#include "services/VantorFirebaseProvider.h"

#include <utility>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "services/AnalyticsManager.h"

namespace Vantor::Analytics {

using tovel::EventAnalyticsService;

void VantorFirebaseProvider::Awake() {
  AnalyticsManager::AddAnalyticsProvider(*this);
  GetObject().MarkPersistent();
  EventAnalyticsService::SetLogLevel(m_LogLevel);
  // The callback captures this, so the handle is kept for OnDestroy to cancel.
  _dependencyCheck = EventAnalyticsService::CheckAndFixDependenciesAsync(
      [this](tovel::DependencyStatus status) { OnDependenciesChecked(status); });
}

void VantorFirebaseProvider::OnDestroy() { _dependencyCheck.Cancel(); }

void VantorFirebaseProvider::OnDependenciesChecked(tovel::DependencyStatus status) {
  if (status == tovel::DependencyStatus::Available) {
    EventAnalyticsService::DefaultInstance();
    // Stored after DefaultInstance has returned, so whoever reads Initialized comes after that
    // call.
    m_State.store(State::Initialized);
    EventAnalyticsService::SetAnalyticsCollectionEnabled(true);
    EventAnalyticsService::SetCrashCollectionEnabled(true);
    tovel::Log::Line("[VantorAnalytics] Successful Firebase.");
  } else {
    tovel::Log::Format("Could not resolve all Firebase dependencies: {}",
                       tovel::DependencyStatusName(status));
    m_State.store(State::Failed);
  }
}

void VantorFirebaseProvider::LogEvent(EventID ID, Pairs params) {
  std::vector<tovel::AnalyticsParameter> parameters;
  parameters.reserve(params.size());
  for (StringPair& pair : params) {
    parameters.push_back({std::move(pair.first), std::move(pair.second)});
  }
  EventAnalyticsService::LogEvent(EventName(ID), parameters);
}

}  // namespace Vantor::Analytics
