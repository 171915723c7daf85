#pragma once
// How the stand-in services behave (ad fill, sign-in, analytics readiness, ...): a flat JSON
// object in settings.json in the data folder, e.g.
//   {"ads.fill": "rewarded", "games.signedIn": true, "analytics.dependencyStatus": "available"}
// plus `--set key=value` overrides from the command line. Nothing here is ever fatal: a missing
// file means defaults, and a broken file or a value of the wrong type is logged once and the
// default is used. Main thread only.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tovel {

class Log;

class Settings {
 public:
  // Empty settings: every getter gives its default. Messages go to `log`, or to the current
  // log when it is null.
  explicit Settings(Log* log = nullptr);

  // The file is read with the limits of every text file (platform/assets/JsonFile.h): a file
  // larger than 16 MiB, nested deeper than 128 levels or that is not a regular file (a device,
  // a folder) is reported as broken.
  static Settings Load(const std::string& path, Log* log);
  // The settings in `text`, as if read from the file at `path`.
  static Settings Parse(std::string_view text, const std::string& path, Log* log);

  // `value` is read as JSON when it is JSON (true, 3, "text"), otherwise kept as a string, so
  // `--set ads.fill=none` and `--set games.signedIn=false` both do what they say.
  void Override(std::string key, std::string value);
  // Splits "key=value" at the first '=' and overrides; false with `error` when it is not that,
  // or when the value is JSON nested deeper than the JSON limit.
  bool OverrideFromArgument(std::string_view assignment, std::string& error);

  bool Has(std::string_view key) const;
  // Every key set, from the file or by --set, in key order.
  std::vector<std::string> Keys() const;
  std::string GetString(const std::string& key, std::string defaultValue) const;
  bool GetBool(const std::string& key, bool defaultValue) const;
  int GetInt(const std::string& key, int defaultValue) const;
  double GetNumber(const std::string& key, double defaultValue) const;

  // The file the settings came from; empty when none was loaded.
  const std::string& Path() const { return _path; }

 private:
  struct Value {
    nlohmann::json value;
    std::string source;  // the file, or "--set"
  };

  template <class T>
  T Get(const std::string& key, T defaultValue) const;
  void Write(const std::string& line) const;

  Log* _log = nullptr;
  std::string _path;
  std::map<std::string, Value, std::less<>> _values;
  mutable std::set<std::string, std::less<>> _reported;  // keys already logged as wrong
};

}  // namespace tovel
