/*
 * Turns each event ID into its name and the name into an attribution token, then sends that token
 * with the parameters. Awake loads the token table in which LogEvent looks the names up.
 */
#include "services/VantorAdjustProvider.h"

#include <string>
#include <utility>

#include "platform/assets/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/services/AttributionService.h"
#include "services/AnalyticsManager.h"

namespace Vantor::Analytics {

void VantorAdjustProvider::Awake() {
  AnalyticsManager::AddAnalyticsProvider(*this);
  m_State.store(State::Initialized);

  // Filled either by the branch without assets or by a failing Load; a successful load returns
  // before the log line.
  std::string error;
  tovel::Runtime* runtime = tovel::Runtime::Current();
  tovel::Assets* assets = runtime ? runtime->Services().assets : nullptr;
  if (!assets) {
    error = std::string(AttributionTokens::kPath) + ": there is no content folder to read it from";
  } else if (_tokens.Load(*assets, AttributionTokens::kPath, error)) {
    return;
  }
  tovel::Log::Line("[VantorAnalytics] Attribution events go out with the token \"default\": " +
                   error);
}

void VantorAdjustProvider::LogEvent(EventID ID, Pairs params) {
  tovel::AttributionEvent event{std::string(_tokens.TokenFor(EventName(ID)))};
  for (StringPair& pair : params) {
    // Moves the strings out, so a pair is spent once it is added.
    event.AddCallbackParameter(std::move(pair.first), std::move(pair.second));
  }
  tovel::AttributionService::TrackEvent(event);
}

}  // namespace Vantor::Analytics
