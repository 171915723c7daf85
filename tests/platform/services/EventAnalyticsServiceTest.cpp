// The local event analytics service: what gets recorded and what its own log level shows, and
// the dependency check, whose continuation runs on a real worker thread (or, without threads, on
// the main thread from the main-thread queue) and whose completion reaches the main thread
// through the main-thread queue in a later frame.

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "platform/services/EventAnalyticsService.h"
#include "platform/services/ServiceFixture.h"

namespace tovel {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Drives the analytics service through its static calls and checks three things: the lines of its
// events file, the log, and what a dependency check told its continuation. The service's state is
// shared by the whole process, so the fixture resets it before and after each test. A check test
// sets its settings first, starts the check with a Recorder bound to a local Seen, then runs
// frames until the handle reports completion. The Recorder keeps a reference, so the Seen has to
// outlive the check.
class EventAnalyticsServiceTest : public testing::ServiceFixture {};

TEST_F(EventAnalyticsServiceTest, RecordsEventsWithTheirParametersInOrder) {
  EventAnalyticsService::DefaultInstance();
  EventAnalyticsService::LogEvent("clicked_blockrotation", {{"gadid", std::nullopt}});
  EventAnalyticsService::LogEvent(
      "level_completed",
      {{"chap_no", "1"}, {"level_no", "3"}, {"time_spent", "12.5"}, {"gadid", "0a1b2c3d"}});
  EventAnalyticsService::LogEvent("purchased_crystal", {});
  EXPECT_THAT(Records(EventAnalyticsService::kEventsFile),
              ElementsAre(R"({"event":"clicked_blockrotation","parameters":[["gadid",null]]})",
                          R"({"event":"level_completed","parameters":[["chap_no","1"],)"
                          R"(["level_no","3"],["time_spent","12.5"],["gadid","0a1b2c3d"]]})",
                          R"({"event":"purchased_crystal","parameters":[]})"));
}

// One row of the gate table: `started`, `collection` and `level` are what the test sets,
// `recorded` and `lines` what must come of it. The level decides only what is logged, never
// whether the event is kept: the info row records its event and logs nothing.
struct GateCase {
  const char* name;
  bool started;
  bool collection;
  AnalyticsLogLevel level;
  bool recorded;
  std::vector<std::string> lines;
};

TEST_F(EventAnalyticsServiceTest, RecordsOnlyOnceStartedAndCollectingAndSaysSoAtItsLogLevel) {
  const std::string dropped =
      "[EventAnalytics] Event \"viewed_ad\" dropped: the default instance has not been created";
  const std::string off =
      "[EventAnalytics] Event \"viewed_ad\" not recorded: analytics collection is off";
  const std::string recorded = "[EventAnalytics] Recorded event \"viewed_ad\" with 1 parameter";
  const std::vector<GateCase> cases = {
      {"not started, warnings shown", false, true, AnalyticsLogLevel::Warning, false, {dropped}},
      {"not started, errors only", false, true, AnalyticsLogLevel::Error, false, {}},
      {"collection off, debug", true, false, AnalyticsLogLevel::Debug, false, {off}},
      {"collection off, info", true, false, AnalyticsLogLevel::Info, false, {}},
      {"recorded, verbose", true, true, AnalyticsLogLevel::Verbose, true, {recorded}},
      {"recorded, debug", true, true, AnalyticsLogLevel::Debug, true, {recorded}},
      {"recorded, info", true, true, AnalyticsLogLevel::Info, true, {}},
  };
  for (const GateCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row starts with no instance, no events file and an empty log. If the file stayed, the
    // "recorded, debug" row would count two records instead of one.
    services_detail::ResetEventAnalyticsServiceForTesting();
    std::filesystem::remove(DataFile(EventAnalyticsService::kEventsFile));
    ClearLog();
    // Without this call no default instance exists. The two rows that skip it leave collection on,
    // so the absent instance alone explains their dropped event.
    if (c.started) EventAnalyticsService::DefaultInstance();
    EventAnalyticsService::SetAnalyticsCollectionEnabled(c.collection);
    EventAnalyticsService::SetLogLevel(c.level);
    EventAnalyticsService::LogEvent("viewed_ad", {{"format", "rewarded_video"}});
    // A file that was never created reads as no records, so 0 covers both an absent and an empty
    // file.
    EXPECT_EQ(Records(EventAnalyticsService::kEventsFile).size(), c.recorded ? 1u : 0u);
    EXPECT_THAT(LogLines(), ElementsAreArray(c.lines));
  }
}

TEST_F(EventAnalyticsServiceTest, ASinkThatCannotBeWrittenIsAnErrorLine) {
  EventAnalyticsService::DefaultInstance();
  // The folder is cleared after the instance was created, so the failure has to be found when the
  // event is logged and not at start-up.
  runtime().Services().dataDir.clear();
  EventAnalyticsService::LogEvent("clicked_hint", {});
  EXPECT_THAT(LogLines(), ElementsAre("[EventAnalytics] Event \"clicked_hint\" not recorded: there "
                                      "is no data folder"));
}

// Waits for the check through the main-thread queue and gives what its continuation saw.
struct Seen {
  // Empty until the continuation has run, so "never called" cannot be mistaken for one of the
  // statuses.
  std::optional<DependencyStatus> status;
  std::thread::id thread;
  int calls = 0;
};

// The returned function writes to `seen` without a lock, possibly from the worker. Tests therefore
// read it once the check is complete or cancelled, or when the continuation runs on the main
// thread.
std::function<void(DependencyStatus)> Recorder(Seen& seen) {
  return [&seen](DependencyStatus status) {
    seen.status = status;
    seen.thread = std::this_thread::get_id();
    ++seen.calls;
  };
}

struct StatusCase {
  const char* setting;  // null: not set
  DependencyStatus status;
  const char* name;
  bool logged;  // the setting itself is reported
};

TEST_F(EventAnalyticsServiceTest, TheCheckReportsTheStatusTheSettingsChooseOnEitherThread) {
  // The setting is matched with its case: "Available" is not "available", so it gives Invalid and
  // a log line, while "invalid" gives the same status silently. An unset value counts as
  // available.
  const std::vector<StatusCase> cases = {
      {nullptr, DependencyStatus::Available, "Available", false},
      {"available", DependencyStatus::Available, "Available", false},
      {"missing", DependencyStatus::Missing, "Missing", false},
      {"disabled", DependencyStatus::Disabled, "Disabled", false},
      {"outOfDate", DependencyStatus::OutOfDate, "OutOfDate", false},
      {"invalid", DependencyStatus::Invalid, "Invalid", false},
      {"Available", DependencyStatus::Invalid, "Invalid", true},
  };
  for (const bool worker : {true, false}) {
    for (const StatusCase& c : cases) {
      SCOPED_TRACE(c.setting ? c.setting : "(not set)");
      SCOPED_TRACE(worker ? "on a worker" : "on the main thread");
      // Drops the overrides of the row before. Otherwise the first row of the second pass, which
      // sets no status, would still find "Available" from the last row of the first pass and
      // report Invalid. The runtime points at this same object, so assigning to it is enough.
      settings = Settings();
      settings.Override(EventAnalyticsService::kDelaySetting, "0");
      if (!worker) settings.Override(EventAnalyticsService::kWorkerSetting, "false");
      if (c.setting) settings.Override(EventAnalyticsService::kStatusSetting, c.setting);
      ClearLog();

      // Declared before the check, so it is destroyed after it and the Recorder's reference stays
      // valid to the end of the row.
      Seen seen;
      DependencyCheck check = EventAnalyticsService::CheckAndFixDependenciesAsync(Recorder(seen));
      EXPECT_TRUE(check.IsRunning());
      // However fast the worker is, its news only arrives with a frame; without a worker nothing
      // runs inside the call.
      EXPECT_FALSE(check.IsComplete());
      if (!worker) {
        EXPECT_EQ(seen.calls, 0);
      }
      ASSERT_TRUE(StepUntil([&] { return check.IsComplete(); }));

      EXPECT_EQ(seen.calls, 1);
      EXPECT_EQ(seen.status, c.status);
      // Compares two truths: with a worker the continuation's thread must differ from this one,
      // without a worker it must be the same.
      EXPECT_EQ(seen.thread == std::this_thread::get_id(), !worker);
      EXPECT_STREQ(DependencyStatusName(c.status), c.name);
      if (c.logged) {
        EXPECT_THAT(
            LogLines(),
            ElementsAre(std::string("[EventAnalytics] analytics.dependencyStatus \"") + c.setting +
                        "\" is not one of available, missing, disabled, outOfDate, "
                        "invalid; the check reports Invalid"));
      } else {
        EXPECT_THAT(LogLines(), IsEmpty());
      }
    }
  }
}

TEST_F(EventAnalyticsServiceTest, ACancelledCheckNeverRunsItsContinuation) {
  // -1 never finishes by itself; a long delay must be cut short by the cancel too.
  for (const char* worker : {"true", "false"})
    for (const char* delay : {"-1", "600000"}) {
      SCOPED_TRACE(delay);
      SCOPED_TRACE(worker);
      settings.Override(EventAnalyticsService::kWorkerSetting, worker);
      settings.Override(EventAnalyticsService::kDelaySetting, delay);
      Seen seen;
      DependencyCheck check = EventAnalyticsService::CheckAndFixDependenciesAsync(Recorder(seen));
      // Three frames before the cancel give a check that wrongly finishes the chance to do so; the
      // three after it would deliver a completion still waiting in the queue.
      Step(3);
      check.Cancel();
      // A cancelled check stops running at once but never counts as complete, so waiting for
      // IsComplete() after a cancel would run out of frames.
      EXPECT_FALSE(check.IsRunning());
      Step(3);
      EXPECT_FALSE(check.IsComplete());
      EXPECT_EQ(seen.calls, 0);
    }
}

TEST_F(EventAnalyticsServiceTest, ReplacingOrDroppingARunningCheckCancelsIt) {
  settings.Override(EventAnalyticsService::kDelaySetting, "-1");
  // Both live outside the block, because the checks that refer to them are destroyed at its end.
  Seen first, second;
  {
    DependencyCheck check = EventAnalyticsService::CheckAndFixDependenciesAsync(Recorder(first));
    settings.Override(EventAnalyticsService::kDelaySetting, "0");
    // Assigning over the handle cancels the check it held, which was waiting without end. From
    // here the handle stands for the second check alone, so the wait below concerns only that one.
    check = EventAnalyticsService::CheckAndFixDependenciesAsync(Recorder(second));
    ASSERT_TRUE(StepUntil([&] { return check.IsComplete(); }));
    EXPECT_EQ(second.calls, 1);

    settings.Override(EventAnalyticsService::kDelaySetting, "-1");
    // Reuses `first`, so the final count of 0 covers both the check that was replaced and the one
    // that was dropped.
    DependencyCheck dropped = EventAnalyticsService::CheckAndFixDependenciesAsync(Recorder(first));
  }  // `dropped` goes out of scope while it waits: destroying it must not hang or call back
  Step(3);
  EXPECT_EQ(first.calls, 0);
}

TEST_F(EventAnalyticsServiceTest, TheSwitchesAndTheLevelCanBeSetFromTheWorker) {
  settings.Override(EventAnalyticsService::kDelaySetting, "0");
  // Both switches are turned off beforehand, so finding them on afterwards proves that the
  // continuation's calls took effect.
  EventAnalyticsService::SetAnalyticsCollectionEnabled(false);
  EventAnalyticsService::SetCrashCollectionEnabled(false);
  DependencyCheck check = EventAnalyticsService::CheckAndFixDependenciesAsync([](DependencyStatus) {
    EventAnalyticsService::DefaultInstance();
    EventAnalyticsService::SetAnalyticsCollectionEnabled(true);
    EventAnalyticsService::SetCrashCollectionEnabled(true);
    EventAnalyticsService::SetLogLevel(AnalyticsLogLevel::Error);
  });
  EXPECT_FALSE(EventAnalyticsService::HasDefaultInstance());
  ASSERT_TRUE(StepUntil([&] { return check.IsComplete(); }));
  EXPECT_TRUE(EventAnalyticsService::HasDefaultInstance());
  EXPECT_TRUE(EventAnalyticsService::IsAnalyticsCollectionEnabled());
  EXPECT_TRUE(EventAnalyticsService::IsCrashCollectionEnabled());
  EXPECT_EQ(EventAnalyticsService::GetLogLevel(), AnalyticsLogLevel::Error);
  EXPECT_EQ(EventAnalyticsService::DefaultInstance().Name(), "[DEFAULT]");
}

}  // namespace
}  // namespace tovel
