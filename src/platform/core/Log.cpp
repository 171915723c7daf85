/*
 * Sends each line to the outputs set on a log, under one mutex, and keeps an atomic pointer
 * through which the static Line finds the current log.
 */
#include "platform/core/Log.h"

#include <atomic>

namespace tovel {

namespace {
std::atomic<Log*> currentLog{nullptr};
}

Log::Log() = default;

Log::~Log() {
  // Clears the pointer only if it still names this log, so destroying an old log leaves a newer
  // one current.
  Log* self = this;
  currentLog.compare_exchange_strong(self, nullptr);
}

void Log::Write(std::string_view line) {
  std::lock_guard lock(_mutex);
  if (_console) {
    std::fwrite(line.data(), 1, line.size(), _console);
    std::fputc('\n', _console);
    std::fflush(_console);
  }
  if (_file.is_open()) {
    _file << line << '\n';
    _file.flush();
  }
  // Sinks run with the mutex held: one that writes to this log or adds or removes sinks would lock
  // it twice.
  for (auto& [id, sink] : _sinks) sink(line);
}

void Log::SetConsole(std::FILE* stream) {
  std::lock_guard lock(_mutex);
  _console = stream;
}

bool Log::OpenFile(const std::string& path, std::string* error) {
  std::lock_guard lock(_mutex);
  // Opening a stream that is already open fails, so the old file is closed first.
  if (_file.is_open()) _file.close();
  _file.open(path, std::ios::app);
  if (!_file.is_open()) {
    if (error) *error = fmt::format("cannot open the log file {}", path);
    return false;
  }
  return true;
}

int Log::AddSink(Sink sink) {
  std::lock_guard lock(_mutex);
  int id = _nextSink++;
  _sinks.emplace_back(id, std::move(sink));
  return id;
}

void Log::RemoveSink(int id) {
  std::lock_guard lock(_mutex);
  for (size_t i = 0; i < _sinks.size(); ++i) {
    if (_sinks[i].first == id) {
      _sinks.erase(_sinks.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

Log* Log::Current() { return currentLog.load(); }
void Log::SetCurrent(Log* log) { currentLog.store(log); }

void Log::Line(std::string_view line) {
  if (Log* log = currentLog.load()) {
    log->Write(line);
  } else {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
}

}  // namespace tovel
