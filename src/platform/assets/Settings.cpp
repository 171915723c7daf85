/*
 * Turns JSON text and command-line assignments into one map of values and answers typed lookups
 * from it. Load reads the file and passes its text to Parse, which stores each top-level member
 * with the path as its source. An override replaces the entry under the same key, so it has to be
 * applied to the settings that Load or Parse returned. The typed getters share Get, which converts
 * at lookup time, so a value of the wrong type goes unnoticed until it is asked for.
 */
#include "platform/assets/Settings.h"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "platform/assets/JsonFile.h"
#include "platform/assets/JsonRecord.h"
#include "platform/core/Log.h"

namespace tovel {

Settings::Settings(Log* log) : _log(log) {}

Settings Settings::Load(const std::string& path, Log* log) {
  // The overload taking an error code keeps a failed check from throwing; whenever it answers
  // false, the path counts as a missing file and nothing is logged.
  std::error_code ec;
  // No file is the usual case: the stand-ins then behave as a healthy device would.
  if (!std::filesystem::exists(path, ec)) {
    Settings settings(log);
    settings._path = path;
    return settings;
  }
  std::string text;
  std::string error;
  if (!ReadTextFile(path, text, error)) {
    Settings settings(log);
    settings._path = path;
    settings.Write(fmt::format("settings: {}; using the defaults", error));
    return settings;
  }
  return Parse(text, path, log);
}

Settings Settings::Parse(std::string_view text, const std::string& path, Log* log) {
  Settings settings(log);
  settings._path = path;
  nlohmann::json document;
  std::string error;
  if (!ParseJson(text, document, error)) {
    settings.Write(fmt::format("settings: {}: {}; using the defaults", path, error));
    return settings;
  }
  if (!document.is_object()) {
    settings.Write(fmt::format("settings: {}: {}; using the defaults", path,
                               JsonExpected("an object of settings", document)));
    return settings;
  }
  for (auto it = document.begin(); it != document.end(); ++it) {
    settings._values[it.key()] = Value{it.value(), path};
  }
  return settings;
}

void Settings::Override(std::string key, std::string value) {
  nlohmann::json parsed;
  std::string ignored;
  if (!ParseJson(value, parsed, ignored)) parsed = std::move(value);
  // Forgetting the earlier report lets a wrong override be logged even if the file's value for
  // this key already was. This must come before the key is moved away below.
  _reported.erase(key);
  _values[std::move(key)] = Value{std::move(parsed), "--set"};
}

bool Settings::OverrideFromArgument(std::string_view assignment, std::string& error) {
  std::size_t equals = assignment.find('=');
  // An `equals` of 0 means an empty key, as in `=x`. Later '=' signs belong to the value: `a=b=c`
  // sets `a` to `b=c`.
  if (equals == std::string_view::npos || equals == 0) {
    error = fmt::format("--set expects key=value, got {}", JsonQuote(assignment));
    return false;
  }
  // A value too deep to be read as JSON is refused rather than kept as a string: the author
  // surely meant it as JSON.
  nlohmann::json ignored;
  std::string problem;
  JsonFault fault = JsonFault::None;
  // The parse here only looks for the depth fault. Text that fails in another way, such as a plain
  // word, goes on to Override, which parses it again and keeps it as a string.
  if (!ParseJson(assignment.substr(equals + 1), ignored, problem, &fault) &&
      fault == JsonFault::TooDeep) {
    error = fmt::format("--set {}: {}", JsonQuote(assignment.substr(0, equals)), problem);
    return false;
  }
  Override(std::string(assignment.substr(0, equals)), std::string(assignment.substr(equals + 1)));
  return true;
}

bool Settings::Has(std::string_view key) const { return _values.find(key) != _values.end(); }

std::vector<std::string> Settings::Keys() const {
  std::vector<std::string> keys;
  for (const auto& entry : _values) keys.push_back(entry.first);
  return keys;
}

template <class T>
T Settings::Get(const std::string& key, T defaultValue) const {
  auto found = _values.find(key);
  if (found == _values.end()) return defaultValue;
  T value{};
  // ReadValue returns a description of what is wrong, so an empty string means `value` was filled.
  std::string problem = record_detail::ReadValue(found->second.value, value);
  if (problem.empty()) return value;
  // `second` is true only for the first insertion, so a getter called every frame logs a bad key
  // once. This bookkeeping is why `_reported` is mutable.
  if (_reported.insert(key).second) {
    Write(fmt::format("settings: {} in {} {}; using the default", JsonQuote(key),
                      found->second.source, problem));
  }
  return defaultValue;
}

std::string Settings::GetString(const std::string& key, std::string defaultValue) const {
  return Get<std::string>(key, std::move(defaultValue));
}
bool Settings::GetBool(const std::string& key, bool defaultValue) const {
  return Get<bool>(key, defaultValue);
}
int Settings::GetInt(const std::string& key, int defaultValue) const {
  return Get<std::int32_t>(key, defaultValue);
}
double Settings::GetNumber(const std::string& key, double defaultValue) const {
  return Get<double>(key, defaultValue);
}

void Settings::Write(const std::string& line) const {
  if (_log) {
    _log->Write(line);
  } else {
    Log::Line(line);
  }
}

}  // namespace tovel
