#pragma once
// The base of the analytics providers: a scene component that registers itself with
// AnalyticsManager when it is created and receives the events the dispatcher hands it.
//
// Scene field: m_Require (default true): a required provider that failed blocks every event.
// m_State starts Default and moves once, to Initialized or Failed. It is one atomic word: the
// event analytics provider writes it on its dependency check's worker thread while the main
// thread reads it during dispatch.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "services/EventID.h"
#include "services/Helper.h"

namespace Vantor::Analytics {

class AnalyticsProviderBase : public tovel::Component {
 public:
  enum class State : std::int32_t { Initialized = 0, Failed = 1, Deferred = 2, Default = 3 };

  bool m_Require = true;

  bool IsRequired() const { return m_Require; }
  State GetState() const { return m_State.load(); }

  // The class name as the readiness lines write it ("VantorFirebaseProvider"), and with its
  // namespace as the duplicate warning writes it ("Vantor.Analytics.VantorFirebaseProvider").
  virtual std::string_view ClassName() const = 0;
  std::string QualifiedClassName() const;

  // Called by the dispatcher only, with a copy of the parameters of the provider's own.
  virtual void LogEvent(EventID ID, Pairs params) = 0;

 protected:
  std::atomic<State> m_State{State::Default};
};

}  // namespace Vantor::Analytics
