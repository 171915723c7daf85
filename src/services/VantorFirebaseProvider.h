#pragma once
// Forwards events to the event analytics service, each parameter as one string parameter. It
// becomes ready only when the service's asynchronous dependency check reports that everything
// is available; that answer arrives on a worker thread, which writes m_State. Its object
// survives scene changes.
//
// Scene field: m_LogLevel, the service's own log level (default Debug).

#include <string_view>

#include "platform/services/EventAnalyticsService.h"
#include "services/AnalyticsProviderBase.h"

namespace Vantor::Analytics {

class VantorFirebaseProvider : public AnalyticsProviderBase {
 public:
  tovel::AnalyticsLogLevel m_LogLevel = tovel::AnalyticsLogLevel::Debug;

  void Awake() override;
  // A check still running is cancelled (and waited for), so it never writes to a dead provider.
  void OnDestroy() override;

  std::string_view ClassName() const override { return "VantorFirebaseProvider"; }
  void LogEvent(EventID ID, Pairs params) override;

  // Main thread: the check's continuation has run, and its news has come through the
  // main-thread queue.
  bool IsDependencyCheckComplete() const { return _dependencyCheck.IsComplete(); }

 private:
  // Runs on the check's worker thread.
  void OnDependenciesChecked(tovel::DependencyStatus status);

  tovel::DependencyCheck _dependencyCheck;
};

}  // namespace Vantor::Analytics
