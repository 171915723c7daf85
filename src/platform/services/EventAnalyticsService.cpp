/*
 * Keeps the process-wide analytics switches, runs a delayed dependency check and appends events to
 * a JSON lines file. The check reads its result and delay from settings, waits on a worker thread
 * or by reposting itself to the main-thread queue, calls the continuation and then posts the
 * completion mark. A DependencyCheck shares its state with the waiting side and cancels it when
 * destroyed. Events are recorded only after DefaultInstance has been called and while collection
 * is on.
 */
#include "platform/services/EventAnalyticsService.h"

#include <atomic>
#include <chrono>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/assets/Settings.h"
#include "platform/core/Log.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/core/MessageText.h"
#include "platform/core/Runtime.h"
#include "platform/services/JsonLines.h"

namespace tovel {

namespace {

// The worker's continuation reaches these, so every one is atomic.
std::atomic<AnalyticsLogLevel> logLevel{AnalyticsLogLevel::Debug};
std::atomic<bool> analyticsCollection{true};
std::atomic<bool> crashCollection{true};
std::atomic<bool> appCreated{false};

void Say(AnalyticsLogLevel level, const std::string& line) {
  // The comparison uses the enumerators' numeric order, so reordering them changes which lines are
  // logged.
  if (level >= logLevel.load()) Log::Line("[EventAnalytics] " + line);
}

// Ties each status to its display name and its settings spelling, so both lookups below read one
// table.
struct StatusSpelling {
  DependencyStatus status;
  const char* name;
  const char* setting;
};
constexpr StatusSpelling kStatuses[] = {
    {DependencyStatus::Available, "Available", "available"},
    {DependencyStatus::Missing, "Missing", "missing"},
    {DependencyStatus::Disabled, "Disabled", "disabled"},
    {DependencyStatus::OutOfDate, "OutOfDate", "outOfDate"},
    {DependencyStatus::Invalid, "Invalid", "invalid"},
};

}  // namespace

const char* AnalyticsLogLevelName(AnalyticsLogLevel level) {
  switch (level) {
    case AnalyticsLogLevel::Verbose:
      return "Verbose";
    case AnalyticsLogLevel::Debug:
      return "Debug";
    case AnalyticsLogLevel::Info:
      return "Info";
    case AnalyticsLogLevel::Warning:
      return "Warning";
    case AnalyticsLogLevel::Error:
      return "Error";
  }
  return "Unknown";
}

const char* DependencyStatusName(DependencyStatus status) {
  for (const StatusSpelling& s : kStatuses) {
    if (s.status == status) return s.name;
  }
  return "Unknown";
}

// The match is exact, case included: "outOfDate" parses and "OutOfDate" does not. Nothing is
// returned for unknown text, and the caller picks the fallback.
std::optional<DependencyStatus> ParseDependencyStatus(std::string_view setting) {
  for (const StatusSpelling& s : kStatuses) {
    if (setting == s.setting) return s.status;
  }
  return std::nullopt;
}

namespace {

bool UseWorker(const Settings* settings) {
#if defined(__EMSCRIPTEN__)
  static_cast<void>(settings);
  return false;  // a plain static server gives the page no threads
#else
  return settings ? settings->GetBool(EventAnalyticsService::kWorkerSetting, true) : true;
#endif
}

}  // namespace

DependencyCheck::~DependencyCheck() { Cancel(); }

DependencyCheck& DependencyCheck::operator=(DependencyCheck&& other) noexcept {
  if (this != &other) {
    // This can block until the old worker has finished, including a continuation already running.
    Cancel();  // a joinable thread must never be overwritten
    _shared = std::move(other._shared);
    _worker = std::move(other._worker);
  }
  return *this;
}

bool DependencyCheck::IsRunning() const {
  if (!_shared) return false;
  std::lock_guard lock(_shared->mutex);
  return !_shared->cancelled;
}

// The flag is set by a job on the main-thread queue and read here without the mutex, so call this
// on the main thread.
bool DependencyCheck::IsComplete() const { return _shared && _shared->delivered; }

void DependencyCheck::Cancel() {
  // An empty or moved-from check has no shared state and nothing to stop.
  if (!_shared) return;
  {
    // Setting the flag under the mutex keeps a worker from missing the wake-up between testing the
    // flag and going to sleep. The lock must end before the join, because the worker needs the
    // mutex to wake and leave.
    std::lock_guard lock(_shared->mutex);
    _shared->cancelled = true;
  }
  _shared->wake.notify_all();
  if (_worker.joinable()) _worker.join();
}

void EventAnalyticsService::SetLogLevel(AnalyticsLogLevel level) { logLevel.store(level); }
AnalyticsLogLevel EventAnalyticsService::GetLogLevel() { return logLevel.load(); }

// The caller must hold on to the returned check: its destructor cancels, so a discarded result
// stops the wait at once. Without a runtime or settings the status is Available after the default
// delay.
DependencyCheck EventAnalyticsService::CheckAndFixDependenciesAsync(
    std::function<void(DependencyStatus)> continuation) {
  Runtime* runtime = Runtime::Current();
  const Settings* settings = runtime ? runtime->Services().settings : nullptr;
  DependencyStatus status = DependencyStatus::Available;
  int delayMs = kDefaultDelayMs;
  if (settings) {
    std::string text = settings->GetString(kStatusSetting, "available");
    if (std::optional<DependencyStatus> parsed = ParseDependencyStatus(text)) {
      status = *parsed;
    } else {
      // A misspelt setting yields Invalid instead of the default Available, so the mistake shows
      // in the result as well as in the log.
      status = DependencyStatus::Invalid;
      Log::Format(
          "[EventAnalytics] {} {} is not one of available, missing, disabled, outOfDate, "
          "invalid; the check reports Invalid",
          kStatusSetting, QuoteText(text));
    }
    delayMs = settings->GetInt(kDelaySetting, kDefaultDelayMs);
  }
  MainThreadQueue* queue = runtime ? &runtime->GetQueue() : nullptr;

  DependencyCheck check;
  check._shared = std::make_shared<DependencyCheck::Shared>();
  // Waiting on the main thread needs a queue to repost to, so without a runtime the worker is used
  // whatever the setting says.
  if (!UseWorker(settings) && queue) {
    WaitOnMainThread(check._shared, std::chrono::steady_clock::now(), delayMs, status, *queue,
                     std::move(continuation));
    return check;
  }
  check._worker = std::thread(
      [shared = check._shared, status, delayMs, queue, continuation = std::move(continuation)] {
        {
          std::unique_lock lock(shared->mutex);
          auto cancelled = [&shared] { return shared->cancelled; };
          // A negative delay means the check never finishes by itself; only Cancel ends the wait.
          if (delayMs < 0) {
            shared->wake.wait(lock, cancelled);
          } else {
            shared->wake.wait_for(lock, std::chrono::milliseconds(delayMs), cancelled);
          }
          // The wait ends on timeout or on cancellation, and this test tells them apart. The block
          // then releases the mutex, so the continuation runs unlocked and Cancel can still take
          // it.
          if (shared->cancelled) return;
        }
        if (continuation) continuation(status);
        // Completion is posted after the continuation returns, so IsComplete cannot turn true
        // before the continuation has run. With no queue the mark is never set.
        if (queue) queue->Post([shared] { shared->delivered = true; });
      });
  return check;
}

// The check without a thread: each frame's delivery of the main-thread queue looks at the clock
// and posts the look again for the next frame, until the delay has passed or the check is
// cancelled. The continuation then runs here, and the completion arrives a frame later, as a
// worker's would.
void EventAnalyticsService::WaitOnMainThread(std::shared_ptr<DependencyCheck::Shared> shared,
                                             std::chrono::steady_clock::time_point start,
                                             int delayMs, DependencyStatus status,
                                             MainThreadQueue& queue,
                                             std::function<void(DependencyStatus)> continuation) {
  // The queue is held by reference and must outlive the job. The lambda is mutable so that its
  // captures can be moved into the next post.
  queue.Post([shared = std::move(shared), start, delayMs, status, &queue,
              continuation = std::move(continuation)]() mutable {
    {
      std::lock_guard lock(shared->mutex);
      if (shared->cancelled) return;
    }
    // Time is measured from the original start, not per frame: with a delay of 100 ms and
    // deliveries every 16 ms, the seventh, at 112 ms, is the first one due. A delay of 0 is due at
    // the first delivery, a negative one never.
    const bool due = delayMs >= 0 &&
                     std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(delayMs);
    if (!due) {
      WaitOnMainThread(std::move(shared), start, delayMs, status, queue, std::move(continuation));
      return;
    }
    if (continuation) continuation(status);
    queue.Post([shared] { shared->delivered = true; });
  });
}

const EventAnalyticsApp& EventAnalyticsService::DefaultInstance() {
  static const EventAnalyticsApp app;
  // LogEvent drops events until this flag is set. It is stored on each call, so after a test reset
  // the next call sets it again although the static object already exists.
  appCreated.store(true);
  return app;
}

bool EventAnalyticsService::HasDefaultInstance() { return appCreated.load(); }

void EventAnalyticsService::SetAnalyticsCollectionEnabled(bool enabled) {
  analyticsCollection.store(enabled);
}
bool EventAnalyticsService::IsAnalyticsCollectionEnabled() { return analyticsCollection.load(); }
void EventAnalyticsService::SetCrashCollectionEnabled(bool enabled) {
  crashCollection.store(enabled);
}
bool EventAnalyticsService::IsCrashCollectionEnabled() { return crashCollection.load(); }

void EventAnalyticsService::LogEvent(std::string_view name,
                                     const std::vector<AnalyticsParameter>& parameters) {
  // Tested before the collection switch, so a missing instance is reported as a warning even while
  // collection is off.
  if (!appCreated.load()) {
    Say(AnalyticsLogLevel::Warning,
        fmt::format("Event \"{}\" dropped: the default instance has not been created", name));
    return;
  }
  if (!analyticsCollection.load()) {
    Say(AnalyticsLogLevel::Debug,
        fmt::format("Event \"{}\" not recorded: analytics collection is off", name));
    return;
  }
  std::string folder = CurrentDataFolder();
  std::string error;
  if (folder.empty()) {
    error = "there is no data folder";
  } else {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const AnalyticsParameter& p : parameters) {
      // A missing value is written as null, which keeps each entry a name and value pair.
      list.push_back(nlohmann::ordered_json::array(
          {p.name, p.value ? nlohmann::ordered_json(*p.value) : nlohmann::ordered_json()}));
    }
    nlohmann::ordered_json record;
    record["event"] = std::string(name);
    record["parameters"] = std::move(list);
    record["timestamp"] = UtcTimestamp();
    if (AppendJsonLine(folder + "/" + kEventsFile, record, error)) {
      Say(AnalyticsLogLevel::Debug,
          fmt::format("Recorded event \"{}\" with {} {}", name, parameters.size(),
                      parameters.size() == 1 ? "parameter" : "parameters"));
      return;
    }
  }
  // Reached both without a folder and after a failed append, with the reason in error.
  Say(AnalyticsLogLevel::Error, fmt::format("Event \"{}\" not recorded: {}", name, error));
}

namespace services_detail {
void ResetEventAnalyticsServiceForTesting() {
  logLevel.store(AnalyticsLogLevel::Debug);
  analyticsCollection.store(true);
  crashCollection.store(true);
  appCreated.store(false);
}
}  // namespace services_detail

}  // namespace tovel
