#pragma once
// The desktop preference store. Reads come from memory; Save writes the changes made since the
// last save to SQLite in one transaction (write-ahead log, full sync), so a crash or power loss
// loses at most the unsaved writes. Opening never fails, and says what it found in one log line
// (names and messages escaped, so it stays one line):
// - a damaged store (SqliteFile.h lists the checks; a schema object we did not make, or a -shm
//   that is not a file, is damage too) is moved aside with its -wal and -shm (kept for a look
//   later, never deleted) and a fresh one takes its place;
// - a store of 0 bytes is used as a fresh one, and the line says it was empty;
// - a store, companion or folder that permissions keep us from reading or writing (a read-only
//   store among them) is not damage: it stays where it is, untouched, and the store lives in
//   memory for the run, starting from what the file holds when it can be read;
// - when no file can be kept at all, the store lives in memory too.
// In memory, Save returns false without a line each time: the opening line said it once.
// Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Log.h"
#include "platform/store/PreferenceStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tovel {

class SqlitePreferenceStore final : public PreferenceStore {
 public:
  // The store's file name inside the data folder.
  static constexpr const char* kFileName = "prefs.sqlite";

  // Opens the store at `path`, creating it and its folder when missing. Every problem found goes
  // to `log`, which must outlive the store.
  static std::unique_ptr<SqlitePreferenceStore> Open(const std::string& path, Log& log);
  // Opens kFileName inside `dataFolder`.
  static std::unique_ptr<SqlitePreferenceStore> OpenInFolder(const std::string& dataFolder,
                                                             Log& log);

  ~SqlitePreferenceStore() override;
  SqlitePreferenceStore(const SqlitePreferenceStore&) = delete;
  SqlitePreferenceStore& operator=(const SqlitePreferenceStore&) = delete;

  bool HasKey(const std::string& key) const override;
  std::int32_t GetInt(const std::string& key, std::int32_t defaultValue = 0) const override;
  void SetInt(const std::string& key, std::int32_t value) override;
  void DeleteKey(const std::string& key) override;
  void DeleteAll() override;
  bool Save() override;
  std::vector<std::pair<std::string, std::int32_t>> Entries() const override;

  // False when the store lives in memory only, so Save cannot make anything durable.
  bool IsPersistent() const { return _db != nullptr; }
  // Where a damaged store found by Open was moved; empty when none was.
  const std::string& MovedAsidePath() const { return _movedAside; }
  const std::string& Path() const { return _path; }

 private:
  struct Statements;

  SqlitePreferenceStore(std::string path, Log& log);

  std::string _path;
  Log* _log;
  sqlite3* _db = nullptr;
  std::unique_ptr<Statements> _statements;
  std::string _movedAside;
  // The truth for reads. Ordered maps, so every save writes in the same order.
  std::map<std::string, std::int32_t> _values;
  // Changes since the last save: a value to write, or none for a key to delete.
  std::map<std::string, std::optional<std::int32_t>> _pending;
  // DeleteAll was called since the last save; the save empties the table before `_pending`.
  bool _clearPending = false;
};

}  // namespace tovel
