#pragma once
// The local event analytics service (with its crash-report switch). Events are logged by name
// with string parameters, and every event that gets through is appended as one JSON line to
// <data folder>/analytics-events.jsonl:
//   {"event":"level_completed","parameters":[["chap_no","1"],["gadid",null]],
//    "timestamp":"2024-05-01T12:30:45.123Z"}
// An event gets through once the default instance exists (DefaultInstance) and while analytics
// collection is on (it starts on). Parameters keep their order; a value of none is null.
//
// Start-up goes through an asynchronous check of the service's dependencies. The stand-in's
// check waits, then runs the caller's continuation with the status the settings choose:
//   "analytics.dependencyStatus"   "available" (default), "missing", "disabled", "outOfDate" or
//                                  "invalid"; anything else is logged and reports Invalid
//   "analytics.dependencyDelayMs"  how long the check takes (wall clock), default 250; a
//                                  negative value makes a check that never finishes (until
//                                  cancelled)
//   "analytics.dependencyWorker"   true (the default where threads exist): the wait and the
//                                  continuation run on a worker thread; false (always in the
//                                  web build, which has no threads): both run on the main
//                                  thread, the wait as a look at the clock from the main-thread
//                                  queue once a frame, the continuation from that queue
// After the continuation returns, its completion is posted to the main-thread queue of the
// runtime that started the check; DependencyCheck::IsComplete turns true when that is delivered,
// in a later frame either way.
//
// The service's own lines start with "[EventAnalytics]" and are written when their level is at
// least the one SetLogLevel chose (Debug by default): Debug for each event recorded or held back
// by the collection switch, Warning for an event before the default instance, Error for a sink
// that cannot be written.
//
// Threads: the switches, the log level and DefaultInstance may be used from any thread (the
// check's continuation calls them on the worker); LogEvent and starting a check are main-thread
// only.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tovel {

class MainThreadQueue;

enum class AnalyticsLogLevel : std::int32_t {
  Verbose = 0,
  Debug = 1,
  Info = 2,
  Warning = 3,
  Error = 4
};
const char* AnalyticsLogLevelName(AnalyticsLogLevel level);

// What a dependency check reports; Available (0) is the only status that lets the service start.
enum class DependencyStatus : std::int32_t {
  Available = 0,
  Missing = 1,
  Disabled = 2,
  OutOfDate = 3,
  Invalid = 4
};
// "Available", "Missing", ...: the names a continuation reports.
const char* DependencyStatusName(DependencyStatus status);
// The setting's spelling: "available", "missing", "disabled", "outOfDate", "invalid".
std::optional<DependencyStatus> ParseDependencyStatus(std::string_view setting);

struct AnalyticsParameter {
  std::string name;
  std::optional<std::string> value;
};

// The default application instance of the service.
class EventAnalyticsApp {
 public:
  const std::string& Name() const { return _name; }

 private:
  friend class EventAnalyticsService;
  EventAnalyticsApp() = default;
  std::string _name = "[DEFAULT]";
};

// A running dependency check. Destroying it cancels it: a continuation that has not started
// never runs, one that is running is waited for. A check must end (complete or be cancelled)
// before the runtime that started it, since its completion goes to that runtime's queue.
class DependencyCheck {
 public:
  DependencyCheck() = default;
  ~DependencyCheck();
  DependencyCheck(DependencyCheck&& other) noexcept = default;
  DependencyCheck& operator=(DependencyCheck&& other) noexcept;
  DependencyCheck(const DependencyCheck&) = delete;
  DependencyCheck& operator=(const DependencyCheck&) = delete;

  // Whether a check was started and not cancelled.
  bool IsRunning() const;
  // Main thread: the continuation has returned and that news has come through the main-thread
  // queue, so everything it did is visible here.
  bool IsComplete() const;
  // Stops a check whose continuation has not started and waits for the worker to end.
  void Cancel();

 private:
  friend class EventAnalyticsService;
  struct Shared {
    std::mutex mutex;
    std::condition_variable wake;
    bool cancelled = false;  // under mutex
    bool delivered = false;  // main thread only
  };
  std::shared_ptr<Shared> _shared;
  std::thread _worker;
};

class EventAnalyticsService {
 public:
  static constexpr const char* kEventsFile = "analytics-events.jsonl";
  static constexpr const char* kStatusSetting = "analytics.dependencyStatus";
  static constexpr const char* kDelaySetting = "analytics.dependencyDelayMs";
  static constexpr const char* kWorkerSetting = "analytics.dependencyWorker";
  static constexpr int kDefaultDelayMs = 250;

  EventAnalyticsService() = delete;

  static void SetLogLevel(AnalyticsLogLevel level);
  static AnalyticsLogLevel GetLogLevel();

  // Starts the check; `continuation` runs on the worker, or on the main thread, with the status.
  // The status, the delay and the thread are read from the current runtime's settings now
  // (defaults without any).
  static DependencyCheck CheckAndFixDependenciesAsync(
      std::function<void(DependencyStatus)> continuation);

  // The default instance; the first call creates it, which lets events through.
  static const EventAnalyticsApp& DefaultInstance();
  static bool HasDefaultInstance();

  static void SetAnalyticsCollectionEnabled(bool enabled);
  static bool IsAnalyticsCollectionEnabled();
  static void SetCrashCollectionEnabled(bool enabled);
  static bool IsCrashCollectionEnabled();

  static void LogEvent(std::string_view name, const std::vector<AnalyticsParameter>& parameters);

 private:
  static void WaitOnMainThread(std::shared_ptr<DependencyCheck::Shared> shared,
                               std::chrono::steady_clock::time_point start, int delayMs,
                               DependencyStatus status, MainThreadQueue& queue,
                               std::function<void(DependencyStatus)> continuation);
};

namespace services_detail {
// Tests only: back to a fresh process (no default instance, switches on, Debug level).
void ResetEventAnalyticsServiceForTesting();
}  // namespace services_detail

}  // namespace tovel
