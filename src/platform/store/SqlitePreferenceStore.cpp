/*
 * Keeps string-to-integer preferences in a map and mirrors them to a SQLite table. Open checks the
 * file, loads its rows into a local map, and hands connection, statements and values to the store
 * once all of that has worked; on the other paths _db stays null. The setters change _values at
 * once and, when there is a database, note the change in _pending or _clearPending. Save replays
 * those notes in one transaction and drops them after the commit, so a failed save can be
 * repeated.
 */
#include "platform/store/SqlitePreferenceStore.h"

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/store/SqliteFile.h"

namespace tovel {

namespace fs = std::filesystem;

namespace {

// The table as SQLite records it. STRICT and the CHECK keep anything but a 32-bit value out, so a
// row read back always fits; a table recorded any other way was not written by us.
constexpr std::array<SqliteTable, 1> kTables = {{
    {"prefs",
     "prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL "
     "CHECK (value BETWEEN -2147483648 AND 2147483647)) STRICT, WITHOUT ROWID"},
}};

// Reads every row into `values`; a row that is not a key and a 32-bit value means the file was
// not written by us.
int ReadValues(sqlite3* db, std::map<std::string, std::int32_t>& values, std::string& reason) {
  SqliteStatement load;
  int rc = load.Prepare(db, "SELECT key, value FROM prefs");
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(load.get())) == SQLITE_ROW) {
    const auto* key = static_cast<const char*>(sqlite3_column_blob(load.get(), 0));
    const int keySize = sqlite3_column_bytes(load.get(), 0);
    // Read as 64 bits so the range test below sees the stored number: 2147483648 is refused
    // instead of wrapping to a negative value in the cast.
    const sqlite3_int64 value = sqlite3_column_int64(load.get(), 1);
    if (sqlite3_column_type(load.get(), 0) != SQLITE_TEXT ||
        sqlite3_column_type(load.get(), 1) != SQLITE_INTEGER || value < INT32_MIN ||
        value > INT32_MAX) {
      reason = "a row holds something other than a key and a 32-bit value";
      return SQLITE_CORRUPT;
    }
    // The column pointer can be null for a zero-length value, and std::string must not be built
    // from null. The byte count sets the length, so a key with an embedded NUL keeps its tail.
    values[std::string(key ? key : "", static_cast<std::size_t>(keySize))] =
        static_cast<std::int32_t>(value);
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Every line the store writes goes through here: paths and SQLite's messages may hold line
// breaks, and each line must stay one.
void Say(Log& log, const std::string& line) { log.Write(OneLine(line)); }

// Opens the store file and, when it is sound, reads its values into `values`.
SqliteOpened TryOpen(const std::string& path, std::map<std::string, std::int32_t>& values,
                     Log& log) {
  // Open passes the same map on its second attempt, so rows from the first must not linger.
  values.clear();
  SqliteOpened opened = OpenCheckedDatabase(path, kTables, [&](sqlite3* db, std::string& reason) {
    values.clear();
    return ReadValues(db, values, reason);
  });
  // Still crash-safe with a rollback journal, so the store stays on disk.
  if (!opened.journalMode.empty() && opened.journalMode != "wal") {
    Say(log, fmt::format("preferences: {} keeps journal mode {}", path, opened.journalMode));
  }
  return opened;
}

void LogMemoryOnly(Log& log, const std::string& path, const std::string& reason) {
  Say(log, fmt::format(
               "preferences: cannot keep {} ({}); preferences live in memory only, saves will not "
               "persist",
               path, reason));
}

}  // namespace

// Prepared once in Open and reused by each Save. They belong to the connection in _db and must be
// dropped before it is closed.
struct SqlitePreferenceStore::Statements {
  SqliteStatement upsert;
  SqliteStatement remove;
  SqliteStatement clear;
};

SqlitePreferenceStore::SqlitePreferenceStore(std::string path, Log& log)
    : _path(std::move(path)), _log(&log) {}

// Statements go before their connection, because sqlite3_close_v2 keeps a connection alive while
// statements on it remain. Changes still in _pending are not written here; the owner must call
// Save first.
SqlitePreferenceStore::~SqlitePreferenceStore() {
  _statements.reset();
  if (_db) sqlite3_close_v2(_db);
}

std::unique_ptr<SqlitePreferenceStore> SqlitePreferenceStore::OpenInFolder(
    const std::string& dataFolder, Log& log) {
  return Open((fs::path(dataFolder) / kFileName).string(), log);
}

std::unique_ptr<SqlitePreferenceStore> SqlitePreferenceStore::Open(const std::string& path,
                                                                   Log& log) {
  // The constructor is private, so std::make_unique cannot reach it.
  std::unique_ptr<SqlitePreferenceStore> store(new SqlitePreferenceStore(path, log));

  std::error_code ec;
  const fs::path folder = fs::path(path).parent_path();
  // A bare file name has an empty parent, which needs no folder. An existing folder makes
  // create_directories return false without an error, so ec is tested rather than the result.
  if (!folder.empty()) fs::create_directories(folder, ec);
  if (ec) {
    LogMemoryOnly(log, path, fmt::format("cannot create its folder: {}", ec.message()));
    return store;
  }

  std::map<std::string, std::int32_t> values;
  SqliteOpened attempt = TryOpen(path, values, log);
  if (attempt.verdict == SqliteVerdict::kDamaged) {
    std::string aside, error;
    if (!MoveDamagedAside(path, aside, error)) {
      LogMemoryOnly(log, path,
                    fmt::format("{}, and it cannot be moved aside: {}", attempt.reason, error));
      return store;
    }
    store->_movedAside = aside;
    Say(log,
        fmt::format("preferences: {} could not be used ({}); moved it to {} and started with empty "
                    "preferences",
                    path, attempt.reason, aside));
    // There is one retry. If the new file is judged damaged too, the verdict falls through to the
    // general failure branch below and the store stays in memory.
    attempt = TryOpen(path, values, log);
  }
  if (attempt.verdict == SqliteVerdict::kDenied) {
    // Saves would fail one by one; this line says it once, and Save stays quiet.
    Say(log, fmt::format("preferences: cannot use {} for lack of permission ({}); it stays as it "
                         "is and this run keeps preferences in memory, starting {}: saves will "
                         "not persist",
                         path, attempt.reason, attempt.copied ? "from what it holds" : "empty"));
    sqlite3_close_v2(attempt.db);
    // The values are kept but _db stays null, so reads work while the setters queue nothing and
    // Save returns false.
    store->_values = std::move(values);
    return store;
  }
  if (attempt.verdict != SqliteVerdict::kOk) {
    LogMemoryOnly(log, path, attempt.reason);
    return store;
  }
  if (!attempt.notice.empty()) {
    Say(log,
        fmt::format("preferences: {}: {}; starting with empty preferences", path, attempt.notice));
  }

  auto statements = std::make_unique<Statements>();
  // On a key that already has a row, excluded.value is the value the insert tried to add: saving 3
  // over a stored 5 leaves one row holding 3.
  int rc = statements->upsert.Prepare(attempt.db,
                                      "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
                                      "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  if (rc == SQLITE_OK) {
    rc = statements->remove.Prepare(attempt.db, "DELETE FROM prefs WHERE key = ?1");
  }
  if (rc == SQLITE_OK) rc = statements->clear.Prepare(attempt.db, "DELETE FROM prefs");
  if (rc != SQLITE_OK) {
    // The message text belongs to the connection, so it is logged before the close. The rows
    // already read are dropped, and the store starts empty.
    LogMemoryOnly(log, path, sqlite3_errmsg(attempt.db));
    statements.reset();
    sqlite3_close_v2(attempt.db);
    return store;
  }
  // From here the store owns the connection and its destructor closes it.
  store->_db = attempt.db;
  store->_statements = std::move(statements);
  store->_values = std::move(values);
  return store;
}

bool SqlitePreferenceStore::HasKey(const std::string& key) const {
  return _values.find(key) != _values.end();
}

std::int32_t SqlitePreferenceStore::GetInt(const std::string& key,
                                           std::int32_t defaultValue) const {
  auto it = _values.find(key);
  return it == _values.end() ? defaultValue : it->second;
}

// Pending changes are held per key, so the last one wins: setting 1 and then 2 before a save
// writes one row with 2.
void SqlitePreferenceStore::SetInt(const std::string& key, std::int32_t value) {
  _values[key] = value;
  if (_db) _pending[key] = value;
}

// The empty optional replaces a pending value for the key. It is queued even if the key is
// unknown; the DELETE then matches no row.
void SqlitePreferenceStore::DeleteKey(const std::string& key) {
  _values.erase(key);
  if (_db) _pending[key] = std::nullopt;
}

// Earlier pending changes are dropped because emptying the table covers them. A SetInt made
// afterwards is queued again and survives the save.
void SqlitePreferenceStore::DeleteAll() {
  _values.clear();
  _pending.clear();
  if (_db) _clearPending = true;
}

bool SqlitePreferenceStore::Save() {
  if (!_db) return false;
  if (!_clearPending && _pending.empty()) return true;

  // The reset readies the statement for its next use. These statements return no rows, so
  // SQLITE_DONE is their only success.
  auto step = [this](sqlite3_stmt* statement) {
    int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  };
  // IMMEDIATE takes the write lock up front, so a competing writer makes the save fail here,
  // before a row is touched.
  int rc = SqliteRun(_db, "BEGIN IMMEDIATE");
  // The clear must come before the loop, or it would delete the rows the loop writes.
  if (rc == SQLITE_OK && _clearPending) rc = step(_statements->clear.get());
  for (auto it = _pending.begin(); rc == SQLITE_OK && it != _pending.end(); ++it) {
    const std::string& key = it->first;
    sqlite3_stmt* statement = it->second ? _statements->upsert.get() : _statements->remove.get();
    // SQLITE_STATIC makes SQLite keep a pointer to the key instead of a copy. The map node holds
    // the key in place until the bindings are cleared at the end of the pass.
    rc = sqlite3_bind_text64(statement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (rc == SQLITE_OK && it->second) rc = sqlite3_bind_int(statement, 2, *it->second);
    if (rc == SQLITE_OK) rc = step(statement);
    sqlite3_clear_bindings(statement);
  }
  if (rc == SQLITE_OK) rc = SqliteRun(_db, "COMMIT");
  if (rc != SQLITE_OK) {
    // Copied before the rollback, which would replace the connection's error message.
    const std::string message = sqlite3_errmsg(_db);
    // Autocommit is on when no transaction is open, either because BEGIN failed or because SQLite
    // already rolled back; a ROLLBACK would then be an error itself.
    if (!sqlite3_get_autocommit(_db)) SqliteRun(_db, "ROLLBACK");
    Say(*_log,
        fmt::format("preferences: cannot save to {} ({}); the changes stay in memory for the next "
                    "save",
                    _path, OneLine(message, kReasonLimit)));
    return false;
  }
  _pending.clear();
  _clearPending = false;
  return true;
}

std::vector<std::pair<std::string, std::int32_t>> SqlitePreferenceStore::Entries() const {
  return {_values.begin(), _values.end()};
}

}  // namespace tovel
