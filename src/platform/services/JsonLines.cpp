/*
 * Appends records to a file as single JSON lines and supplies the data folder and timestamp that
 * go with them. The file is opened and closed within each append, so no handle is kept between
 * calls.
 */
#include "platform/services/JsonLines.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>

#include <fmt/format.h>

#include "platform/core/Runtime.h"

namespace tovel {

std::string CurrentDataFolder() {
  Runtime* runtime = Runtime::Current();
  return runtime ? runtime->Services().dataDir : std::string();
}

bool AppendJsonLine(const std::string& path, const nlohmann::ordered_json& record,
                    std::string& error) {
  // Scene names and parameter values come from outside: replace bad UTF-8 rather than throw.
  std::string line = record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  line += '\n';
  // Cleared so that an older failure's code is not reported as the reason for this one.
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (out) {
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    // Pushes the buffered bytes out now, so a failed write shows in the stream state tested next.
    out.flush();
  }
  if (!out) {
    const char* reason = errno != 0 ? std::strerror(errno) : "write failed";
    error = fmt::format("cannot append to {}: {}", path, reason);
    return false;
  }
  return true;
}

std::string UtcTimestamp() {
  using namespace std::chrono;
  const auto now = time_point_cast<milliseconds>(system_clock::now());
  const auto sinceEpoch = now.time_since_epoch().count();
  std::time_t seconds = static_cast<std::time_t>(sinceEpoch / 1000);
  int millis = static_cast<int>(sinceEpoch % 1000);
  // Division truncates toward zero: -1500 ms gives -1 s and -500 ms, corrected here to -2 s and
  // 500 ms, which prints as 23:59:58.500.
  if (millis < 0) {  // a clock before 1970 still prints a valid time
    millis += 1000;
    --seconds;
  }
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", utc.tm_year + 1900,
                     utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
}

}  // namespace tovel
