// The engine log reaches its console stream, its file and its sinks, from any thread.

#include <unistd.h>
#include <cstdio>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "platform/core/Log.h"

namespace tovel {
namespace {

// Reads through a stream buffer iterator, which keeps spaces and newlines. A file that cannot be
// opened gives an empty string.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Log, EveryLineReachesTheConsoleTheFileAndEachSink) {
  // The process id keeps test processes running at the same time out of each other's directory.
  auto dir = std::filesystem::temp_directory_path() / ("tovel-log-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::FILE* console = std::tmpfile();
  ASSERT_NE(console, nullptr);

  Log log;
  std::vector<std::string> a, b;
  log.SetConsole(console);
  ASSERT_TRUE(log.OpenFile((dir / "tovel.log").string()));
  // The sink copies the text, since a string_view does not own what it points to.
  log.AddSink([&](std::string_view line) { a.emplace_back(line); });
  int second = log.AddSink([&](std::string_view line) { b.emplace_back(line); });
  log.Write("first line");
  log.RemoveSink(second);
  log.Write("second line");

  EXPECT_THAT(a, ::testing::ElementsAre("first line", "second line"));
  EXPECT_THAT(b, ::testing::ElementsAre("first line"));
  // The log is still open here, so each line must have reached the file by the time Write returns.
  // Sinks get the bare line; the file and console add the newline.
  EXPECT_EQ(ReadAll(dir / "tovel.log"), "first line\nsecond line\n");
  // A stream that was written to must be repositioned before it can be read.
  std::rewind(console);
  char buffer[64] = {};
  std::string text(buffer, std::fread(buffer, 1, sizeof buffer - 1, console));
  EXPECT_EQ(text, "first line\nsecond line\n");
  std::fclose(console);
  std::filesystem::remove_all(dir);
}

TEST(Log, AFileThatCannotBeOpenedIsReportedNotFatal) {
  Log log;
  std::string error;
  EXPECT_FALSE(log.OpenFile("/nonexistent-dir/tovel.log", &error));
  EXPECT_THAT(error, ::testing::HasSubstr("/nonexistent-dir/tovel.log"));
  // There is nothing to compare: the test passes if writing after the failed open does not crash.
  log.Write("still works");
}

TEST(Log, LinesFromSeveralThreadsArriveWhole) {
  Log log;
  std::vector<std::string> lines;
  // The list has no lock of its own, so this relies on the log calling its sinks one at a time.
  log.AddSink([&](std::string_view line) { lines.emplace_back(line); });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop changes it while the threads run.
    threads.emplace_back([&log, t] {
      for (int i = 0; i < 200; ++i)
        log.Write("thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  }
  for (auto& th : threads) th.join();
  ASSERT_EQ(lines.size(), 800u);
  // The pattern must match the whole line, so two mixed lines would fail. The order between
  // threads is left open.
  for (const auto& line : lines)
    EXPECT_THAT(line, ::testing::MatchesRegex("thread [0-3] line [0-9]+"));
}

TEST(Log, TheCurrentLogReceivesStaticLines) {
  Log log;
  std::vector<std::string> lines;
  log.AddSink([&](std::string_view line) { lines.emplace_back(line); });
  Log* previous = Log::Current();
  Log::SetCurrent(&log);
  Log::Format("{} + {} = {}", 2, 2, 4);
  // Restored before the local log goes out of scope, or the current pointer would dangle.
  Log::SetCurrent(previous);
  EXPECT_THAT(lines, ::testing::ElementsAre("2 + 2 = 4"));
}

}  // namespace
}  // namespace tovel
