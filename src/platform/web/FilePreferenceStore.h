#pragma once
// The preference store as one JSON file (JsonStoreFile.h): the web build's, where there is no
// SQLite. {"preferences": {"key": 3, ...}}, keys in order.
//
// Writes are visible at once and become durable at Save: the file is replaced whole, and then
// `persisted` runs (the web build starts the copy of the data folder into IndexedDB there; the
// save is durable once that copy completes). A crash before that loses at most that save;
// the file is never half written.
//
// Opening never fails. A damaged file (JsonStoreFile.h; also a member that is not a whole number
// in the 32-bit range) is moved aside to preferences.json.damaged-<local time>, one log line says
// where, and the store starts fresh. A file that permissions keep us from reading is kept where
// it is: one line, and the store lives in memory for the run; so it does when a save is refused
// (one line the first time). Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/store/PreferenceStore.h"

namespace tovel {

class Log;

class FilePreferenceStore final : public PreferenceStore {
 public:
  static constexpr const char* kFileName = "preferences.json";

  // Opens kFileName in `dataFolder`. `log` must outlive the store.
  static std::unique_ptr<FilePreferenceStore> OpenInFolder(const std::string& dataFolder, Log& log,
                                                           std::function<void()> persisted = {});

  bool HasKey(const std::string& key) const override { return _values.count(key) != 0; }
  std::int32_t GetInt(const std::string& key, std::int32_t defaultValue = 0) const override;
  void SetInt(const std::string& key, std::int32_t value) override { _values[key] = value; }
  void DeleteKey(const std::string& key) override { _values.erase(key); }
  void DeleteAll() override { _values.clear(); }
  std::vector<std::pair<std::string, std::int32_t>> Entries() const override {
    return {_values.begin(), _values.end()};
  }
  bool Save() override;

  // False when saves are not written to the file (permissions refuse it).
  bool IsPersistent() const { return _persistent; }
  const std::string& MovedAsidePath() const { return _movedAside; }
  const std::string& Path() const { return _path; }

 private:
  FilePreferenceStore(std::string path, Log& log, std::function<void()> persisted)
      : _path(std::move(path)), _log(&log), _persisted(std::move(persisted)) {}

  std::string _path;
  Log* _log;
  std::function<void()> _persisted;
  std::map<std::string, std::int32_t> _values;
  bool _persistent = true;
  bool _refusalSaid = false;
  std::string _movedAside;
};

}  // namespace tovel
