// A writer killed at any moment, even in the middle of a save or while opening or closing the
// store, leaves a store that opens without damage and holds exactly one whole save: the last one
// it reported, or the one it finished but had no time to report.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "StoreFixture.h"
#include "platform/core/Log.h"
#include "platform/store/SqlitePreferenceStore.h"

extern char** environ;

namespace tovel {
namespace {

using testing::CapturedLog;
using testing::ExpectHolds;
using testing::RawStore;
using testing::TempFolder;
using testing::Values;
using testing::Widen;

constexpr const char* kWriterPathVar = "TOVEL_PREFS_WRITER_PATH";
constexpr const char* kWriterFdVar = "TOVEL_PREFS_WRITER_FD";
constexpr std::int32_t kStarted = -1;
constexpr int kSlots = 6;
// The writer quits and reopens the store this often, so kills also land in opening and closing.
constexpr int kSavesPerSession = 4;

enum WriterExit {
  kExitOpenFailed = 10,
  kExitSaveFailed = 11,
  kExitPipeBroken = 12,
  kExitNoExec = 127
};

// Save n sets every slot to n, keeps "odd" only when n is odd (so deletes are part of a save) and,
// every fifth time, starts from DeleteAll (so the emptied table must never be seen alone). Save 0
// is the empty store.
Values StateOfSave(std::int32_t n) {
  Values values;
  if (n == 0) return values;
  for (int i = 0; i < kSlots; ++i) values[fmt::format("slot-{}", i)] = n;
  if (n % 2 != 0) values["odd"] = n;
  return values;
}

void Report(int fd, std::int32_t value) {
  if (write(fd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) _exit(kExitPipeBroken);
}

[[noreturn]] void RunWriter(const char* path, int fd) {
  Report(fd, kStarted);
  Log log;
  for (;;) {
    auto store = SqlitePreferenceStore::Open(path, log);
    if (!store->IsPersistent() || !store->MovedAsidePath().empty()) _exit(kExitOpenFailed);
    std::int32_t n = store->GetInt("slot-0", 0);
    for (int i = 0; i < kSavesPerSession; ++i) {
      ++n;
      if (n % 5 == 0) store->DeleteAll();
      for (int slot = 0; slot < kSlots; ++slot) store->SetInt(fmt::format("slot-{}", slot), n);
      if (n % 2 != 0) {
        store->SetInt("odd", n);
      } else {
        store->DeleteKey("odd");
      }
      if (!store->Save()) _exit(kExitSaveFailed);
      Report(fd, n);  // only once Save has returned
    }
  }
}

// The test runs its own binary again as the writer, chosen here before main, so the writer is a
// fresh process whatever threads the test binary may hold when it forks.
[[maybe_unused]] const bool kRunsAsWriter = [] {
  const char* path = std::getenv(kWriterPathVar);
  const char* fd = std::getenv(kWriterFdVar);
  if (path && fd) RunWriter(path, std::atoi(fd));
  return false;
}();

pid_t StartWriter(const std::string& path, int* readFd) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back(fmt::format("{}={}", kWriterPathVar, path));
  env.push_back(fmt::format("{}={}", kWriterFdVar, fds[1]));
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  char name[] = "tovel_tests";
  char* argv[] = {name, nullptr};

  pid_t pid = fork();
  if (pid == 0) {
    fcntl(fds[1], F_SETFD, 0);  // the writer keeps its end of the pipe across exec
    execve("/proc/self/exe", argv, envp.data());
    _exit(kExitNoExec);
  }
  close(fds[1]);
  *readFd = fds[0];
  return pid;
}

// Reads one report, waiting at most `timeoutMs`. False on timeout or when the writer is gone.
bool ReadReport(int fd, std::int32_t* value, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) != 1) return false;
  return read(fd, value, sizeof *value) == static_cast<ssize_t>(sizeof *value);
}

std::string DescribeExit(int status) {
  if (WIFSIGNALED(status)) return fmt::format("killed by signal {}", WTERMSIG(status));
  switch (WEXITSTATUS(status)) {
    case kExitOpenFailed:
      return "the writer found its store damaged or not on disk";
    case kExitSaveFailed:
      return "a save of the writer failed";
    case kExitPipeBroken:
      return "the writer could not report";
    case kExitNoExec:
      return "the writer could not start";
    default:
      return fmt::format("the writer exited with {}", WEXITSTATUS(status));
  }
}

TEST(PreferenceDurabilityTest, AKilledWriterLeavesExactlyItsLastWholeSave) {
  constexpr int kRounds = 80;
  constexpr unsigned kMaxDelayUs = 15000;
  TempFolder folder;
  const std::string path = (folder.Dir() / "prefs.sqlite").string();
  {
    Log log;  // the first start of the game creates the empty store
    SqlitePreferenceStore::Open(path, log);
  }
  std::set<std::string> universe = {"odd"};
  for (int i = 0; i < kSlots; ++i) universe.insert(fmt::format("slot-{}", i));

  std::mt19937 rng(20240611u);
  std::int32_t durable = 0;  // the save the store was last seen to hold
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(fmt::format("round {}", round));
    int fd = -1;
    const pid_t pid = StartWriter(path, &fd);
    ASSERT_GT(pid, 0);
    std::int32_t token = 0;
    const bool started = ReadReport(fd, &token, 30000) && token == kStarted;
    if (started) usleep(rng() % kMaxDelayUs);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    std::vector<std::int32_t> reported;
    while (ReadReport(fd, &token, 1000)) reported.push_back(token);
    close(fd);
    ASSERT_TRUE(started) << DescribeExit(status);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << DescribeExit(status);

    // Each session of the writer carries on from what the store held.
    for (std::size_t i = 0; i < reported.size(); ++i) {
      ASSERT_EQ(reported[i], durable + 1 + static_cast<std::int32_t>(i));
    }
    const std::int32_t lastReported = reported.empty() ? durable : reported.back();

    // A plain look first, which leaves the crash state as it is for the store to open.
    std::int32_t n = 0;
    {
      RawStore raw(path);
      ASSERT_EQ(raw.IntegrityCheck(), "ok");
      const testing::Rows rows = raw.ReadRows();
      auto slot0 = rows.find("slot-0");
      n = slot0 == rows.end() ? 0 : static_cast<std::int32_t>(slot0->second);
      ASSERT_TRUE(n == lastReported || n == lastReported + 1)
          << "holds save " << n << ", last reported " << lastReported;
      ASSERT_EQ(rows, Widen(StateOfSave(n))) << "not one whole save";
    }
    CapturedLog captured;
    auto store = SqlitePreferenceStore::Open(path, captured.log());
    ASSERT_TRUE(captured.lines().empty()) << captured.lines()[0];
    ASSERT_TRUE(store->IsPersistent());
    ExpectHolds(*store, StateOfSave(n), universe);
    durable = n;
  }
  EXPECT_GT(durable, 0) << "the writer never finished a save, so no kill came after one";
}

}  // namespace
}  // namespace tovel
