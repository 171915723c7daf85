#pragma once
// The engine log: plain lines, no levels. One Log belongs to the runtime; Log::Line writes to the
// current runtime's log (or to standard error when no runtime exists, e.g. during start-up).
// Thread-safe: workers may write lines, though the game itself only logs on the main thread.

#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace tovel {

class Log {
 public:
  using Sink = std::function<void(std::string_view line)>;

  Log();
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // Writes one line (a trailing newline is added) to the console stream, the log file and sinks.
  void Write(std::string_view line);

  // The console stream: stdout in headless runs, stderr in the window program, none in tests.
  void SetConsole(std::FILE* stream);
  // Appends to the file at `path` from now on. Returns false and fills `error` if it cannot open.
  bool OpenFile(const std::string& path, std::string* error = nullptr);
  // Sinks see every line; tests use them to capture the log. Returns an id for RemoveSink.
  int AddSink(Sink sink);
  void RemoveSink(int id);

  // The log of the current runtime; null when none exists.
  static Log* Current();
  static void SetCurrent(Log* log);

  // Writes to the current log, or to stderr when there is none.
  static void Line(std::string_view line);
  template <class... A>
  static void Format(fmt::format_string<A...> format, A&&... args) {
    Line(fmt::format(format, std::forward<A>(args)...));
  }

 private:
  std::mutex _mutex;
  std::FILE* _console = nullptr;
  std::ofstream _file;
  std::vector<std::pair<int, Sink>> _sinks;
  int _nextSink = 1;
};

}  // namespace tovel
