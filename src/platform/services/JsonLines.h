#pragma once
// The stand-in services' sinks: each tracked event becomes one JSON line appended to a file in
// the data folder, so a run leaves a record that a person or a test can read back in order.

#include <string>

#include <nlohmann/json.hpp>

namespace tovel {

// The current runtime's data folder, or an empty string when there is none.
std::string CurrentDataFolder();

// Appends `record` as one compact line (invalid UTF-8 replaced, never throws) to the file at
// `path`, creating it. False with `error` ("cannot append to <path>: <reason>") on failure.
bool AppendJsonLine(const std::string& path, const nlohmann::ordered_json& record,
                    std::string& error);

// The wall clock in UTC with milliseconds, e.g. "2024-05-01T12:30:45.123Z".
std::string UtcTimestamp();

}  // namespace tovel
