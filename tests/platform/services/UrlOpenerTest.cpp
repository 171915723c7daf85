// Opening web pages: the desktop opener starts its program with the URL as its one argument and
// no shell, a program that cannot start is one line, and a session without a desktop opener
// (every headless run) only logs.

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "platform/app/EngineTypes.h"
#include "platform/app/GameSession.h"
#include "platform/app/NativeBackends.h"
#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/services/UrlOpener.h"
#include "support/TempFolder.h"

namespace tovel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::string ReadWhenWritten(const std::filesystem::path& file) {
  // The opener does not wait for its child; this test does, for the child's one write.
  for (int i = 0; i < 500 && !std::filesystem::exists(file.string() + ".done"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines written while it lives, as the log a runtime would have.
class CapturedLog {
 public:
  CapturedLog() : _previous(Log::Current()) {
    Log::SetCurrent(&_log);
    _log.AddSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  ~CapturedLog() { Log::SetCurrent(_previous); }
  std::vector<std::string> lines;

 private:
  Log _log;
  Log* _previous;
};

TEST(DesktopUrlOpenerTest, StartsTheProgramWithTheUrlAsItsOneArgumentAndNoShell) {
  TempFolder folder;
  const std::string out = folder.Path("arguments");
  const std::string program = folder.Write("fake-open",
                                           "#!/bin/sh\n"
                                           "cd \"$(dirname \"$0\")\"\n"
                                           "printf '%s\\n' \"$#\" \"$@\" > arguments\n"
                                           "touch arguments.done\n");
  ::chmod(program.c_str(), 0755);
  CapturedLog log;
  {
    DesktopUrlOpener opener(program);
    // What a shell would take apart or run stays one argument, as written.
    opener.Open("https://example.org/a;touch${IFS}shell-ran&b=$(id)");
    EXPECT_EQ(ReadWhenWritten(out), "1\nhttps://example.org/a;touch${IFS}shell-ran&b=$(id)\n");
  }
  EXPECT_FALSE(std::filesystem::exists(folder.Path("shell-ran")));
  EXPECT_THAT(log.lines, ElementsAre(HasSubstr("open url: https://example.org/a;")));
}

TEST(DesktopUrlOpenerTest, AProgramThatCannotStartIsOneLine) {
  CapturedLog log;
  DesktopUrlOpener opener("/nonexistent/tovel-no-such-opener");
  opener.Open("https://example.org");
  EXPECT_THAT(log.lines, ElementsAre(HasSubstr("open url: cannot start /nonexistent/")));
}

TEST(UrlOpenerSessionTest, ASessionWithoutADesktopOpenerOnlyLogs) {
  Registry registry;
  RegisterEngineTypes(registry);
  TempFolder content, data;
  content.Write("build.json", R"({"scenes": ["Plain"]})");
  content.Write("scenes/Plain.json", R"({"objects": [{"name": "Thing"}]})");
  GameSessionOptions options;
  std::string error;
  ASSERT_TRUE(ChooseStartScene(content.Path(), "", options, error)) << error;
  options.dataDir = data.Path();
  options.console = nullptr;
  GameSession session(registry);
  ASSERT_TRUE(session.Start(std::move(options), error)) << error;
  std::vector<std::string> lines;
  session.GetRuntime().GetLog().AddSink([&](std::string_view line) { lines.emplace_back(line); });
  UrlOpener* opener = session.GetRuntime().Services().urls;
  ASSERT_NE(opener, nullptr);
  EXPECT_NE(dynamic_cast<LoggingUrlOpener*>(opener), nullptr);
  OpenUrl("https://example.org/privacy");
  OpenUrl("mailto:someone@example.org");
  EXPECT_THAT(lines, ElementsAre("open url: https://example.org/privacy",
                                 HasSubstr("only http and https URLs are opened")));
}

}  // namespace
}  // namespace tovel::testing
