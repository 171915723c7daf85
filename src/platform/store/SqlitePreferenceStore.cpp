#include "platform/store/SqlitePreferenceStore.h"

#include <sqlite3.h>

#include <array>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace tovel {

namespace fs = std::filesystem;

namespace {

// The table as SQLite records it. STRICT and the CHECK keep anything but a 32-bit value out, so a
// row read back always fits; a table recorded any other way was not written by us.
constexpr const char* kTableText =
    "prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL "
    "CHECK (value BETWEEN -2147483648 AND 2147483647)) STRICT, WITHOUT ROWID";

// Another instance of the game may hold the write lock for a moment; its saves are short.
constexpr int kBusyTimeoutMs = 250;

class Statement {
 public:
  Statement() = default;
  ~Statement() { sqlite3_finalize(_stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  int Prepare(sqlite3* db, const std::string& sql) {
    sqlite3_finalize(_stmt);
    _stmt = nullptr;
    return sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &_stmt, nullptr);
  }
  sqlite3_stmt* get() const { return _stmt; }

 private:
  sqlite3_stmt* _stmt = nullptr;
};

// Runs one statement that returns no rows we need. Returns SQLITE_OK or the error code.
int Run(sqlite3* db, const std::string& sql) {
  Statement statement;
  int rc = statement.Prepare(db, sql);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::uint32_t BigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}
std::uint32_t LittleEndian32(const unsigned char* p) {
  return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) |
         std::uint32_t{p[0]};
}

// SQLite quietly ignores a write-ahead log whose header is not sound, so a log overwritten with
// junk would go unnoticed while whatever it held is lost; we treat it as damage instead. An empty
// log, or one whose header is still all zeros (cut off by a power loss before its first commit),
// never held a commit and is fine.
bool WalLooksDamaged(const std::string& walPath) {
  std::error_code ec;
  if (!fs::is_regular_file(walPath, ec)) return false;
  std::ifstream in(walPath, std::ios::binary);
  if (!in) return false;  // Unreadable: SQLite will say so when it opens the store.
  std::array<unsigned char, 32> header{};
  in.read(reinterpret_cast<char*>(header.data()), header.size());
  const auto got = static_cast<std::size_t>(in.gcount());
  bool allZero = true;
  for (std::size_t i = 0; i < got; ++i) allZero = allZero && header[i] == 0;
  if (allZero) return false;
  if (got < header.size()) return true;

  // Magic (its low bit says which byte order the checksum reads), format version, then a
  // checksum of the first 24 bytes, both words stored big-endian.
  const std::uint32_t magic = BigEndian32(&header[0]);
  if (magic != 0x377f0682u && magic != 0x377f0683u) return true;
  if (BigEndian32(&header[4]) != 3007000u) return true;
  const bool bigEndianChecksum = (magic & 1u) != 0;
  std::uint32_t s1 = 0, s2 = 0;
  for (std::size_t i = 0; i < 24; i += 8) {
    const std::uint32_t x0 =
        bigEndianChecksum ? BigEndian32(&header[i]) : LittleEndian32(&header[i]);
    const std::uint32_t x1 =
        bigEndianChecksum ? BigEndian32(&header[i + 4]) : LittleEndian32(&header[i + 4]);
    s1 += x0 + s2;
    s2 += x1 + s1;
  }
  return s1 != BigEndian32(&header[24]) || s2 != BigEndian32(&header[28]);
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

constexpr std::array<const char*, 2> kCompanions = {"-wal", "-shm"};

// Moves the store and its companions to `<path>.damaged-<local time>[-N]`, keeping SQLite's
// naming so the copy still opens as it was. The write-ahead log goes first: it must never be left
// where a fresh store would pick it up. On failure whatever was moved is put back.
bool MoveAside(const std::string& path, std::string* aside, std::string* error) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32] = {};
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = path + ".damaged-" + stamp;

  std::string target;
  for (int n = 1; n <= 1000 && target.empty(); ++n) {
    std::string candidate = n == 1 ? base : fmt::format("{}-{}", base, n);
    if (!Exists(candidate) && !Exists(candidate + kCompanions[0]) &&
        !Exists(candidate + kCompanions[1])) {
      target = std::move(candidate);
    }
  }
  if (target.empty()) {
    *error = "no free name to move it to";
    return false;
  }

  std::vector<std::pair<std::string, std::string>> moves;
  for (const char* suffix : kCompanions) moves.emplace_back(path + suffix, target + suffix);
  moves.emplace_back(path, target);
  std::vector<std::pair<std::string, std::string>> done;
  for (const auto& [from, to] : moves) {
    if (!Exists(from)) continue;
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) {
      *error = fmt::format("cannot move {}: {}", from, ec.message());
      for (auto it = done.rbegin(); it != done.rend(); ++it) fs::rename(it->second, it->first, ec);
      return false;
    }
    done.emplace_back(from, to);
  }
  *aside = target;
  return true;
}

enum class Verdict { kOk, kDamaged, kFailed };

struct Attempt {
  Verdict verdict = Verdict::kFailed;
  std::string reason;
  sqlite3* db = nullptr;
  std::map<std::string, std::int32_t> values;
};

// Errors that say the file itself is bad, as opposed to the disk or folder refusing.
Verdict Classify(int rc, bool fileExists) {
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return Verdict::kDamaged;
    case SQLITE_CANTOPEN:
      return fileExists ? Verdict::kDamaged : Verdict::kFailed;
    default:
      return Verdict::kFailed;
  }
}

Attempt TryOpen(const std::string& path, Log& log) {
  Attempt attempt;
  std::error_code ec;
  const bool fileExists = Exists(path);
  const bool hasContent = fs::is_regular_file(path, ec) && fs::file_size(path, ec) > 0 && !ec;
  // An empty or missing store makes SQLite drop any log beside it, so only a real one is checked.
  if (hasContent && WalLooksDamaged(path + "-wal")) {
    attempt.verdict = Verdict::kDamaged;
    attempt.reason = "its write-ahead log is not one";
    return attempt;
  }

  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  auto fail = [&](int code, std::string reason) {
    attempt.verdict = Classify(code, fileExists);
    attempt.reason = reason.empty() ? std::string(sqlite3_errstr(code)) : std::move(reason);
    sqlite3_close_v2(db);
    return attempt;
  };
  if (rc != SQLITE_OK) return fail(rc, db ? sqlite3_errmsg(db) : "");
  sqlite3_extended_result_codes(db, 1);
  // Until the store has passed its checks, closing must not fold the log into the file: a damaged
  // store is moved aside exactly as it was found.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);

  {
    Statement check;
    rc = check.Prepare(db, "PRAGMA integrity_check");
    if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db));
    std::string first;
    int rows = 0;
    while ((rc = sqlite3_step(check.get())) == SQLITE_ROW) {
      if (rows++ == 0) {
        const unsigned char* text = sqlite3_column_text(check.get(), 0);
        first = text ? reinterpret_cast<const char*>(text) : "";
      }
    }
    if (rc != SQLITE_DONE) return fail(rc, sqlite3_errmsg(db));
    if (rows != 1 || first != "ok") return fail(SQLITE_CORRUPT, "integrity check: " + first);
  }

  bool hasTable = false;
  {
    Statement schema;
    rc = schema.Prepare(db, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?1");
    if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db));
    sqlite3_bind_text(schema.get(), 1, "prefs", -1, SQLITE_STATIC);
    rc = sqlite3_step(schema.get());
    if (rc == SQLITE_ROW) {
      hasTable = true;
      const unsigned char* text = sqlite3_column_text(schema.get(), 0);
      const std::string expected = std::string("CREATE TABLE ") + kTableText;
      if (!text || expected != reinterpret_cast<const char*>(text)) {
        return fail(SQLITE_CORRUPT, "its table has the wrong shape");
      }
    } else if (rc != SQLITE_DONE) {
      return fail(rc, sqlite3_errmsg(db));
    }
  }

  {
    Statement mode;
    rc = mode.Prepare(db, "PRAGMA journal_mode = WAL");
    if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db));
    rc = sqlite3_step(mode.get());
    if (rc != SQLITE_ROW) return fail(rc, sqlite3_errmsg(db));
    const unsigned char* text = sqlite3_column_text(mode.get(), 0);
    std::string got = text ? reinterpret_cast<const char*>(text) : "";
    // Still crash-safe with a rollback journal, so the store stays on disk.
    if (got != "wal") log.Write(fmt::format("preferences: {} keeps journal mode {}", path, got));
  }
  rc = Run(db, "PRAGMA synchronous = FULL");
  if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db));
  if (!hasTable) {
    rc = Run(db, std::string("CREATE TABLE IF NOT EXISTS ") + kTableText);
    if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db));
  }

  {
    Statement load;
    rc = load.Prepare(db, "SELECT key, value FROM prefs");
    if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db));
    while ((rc = sqlite3_step(load.get())) == SQLITE_ROW) {
      const auto* key = static_cast<const char*>(sqlite3_column_blob(load.get(), 0));
      const int keySize = sqlite3_column_bytes(load.get(), 0);
      const sqlite3_int64 value = sqlite3_column_int64(load.get(), 1);
      if (sqlite3_column_type(load.get(), 0) != SQLITE_TEXT ||
          sqlite3_column_type(load.get(), 1) != SQLITE_INTEGER || value < INT32_MIN ||
          value > INT32_MAX) {
        return fail(SQLITE_CORRUPT, "a row holds something other than a key and a 32-bit value");
      }
      attempt.values[std::string(key ? key : "", static_cast<std::size_t>(keySize))] =
          static_cast<std::int32_t>(value);
    }
    if (rc != SQLITE_DONE) return fail(rc, sqlite3_errmsg(db));
  }

  // Checked: a clean close may fold the log into the file again.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  attempt.verdict = Verdict::kOk;
  attempt.db = db;
  return attempt;
}

void LogMemoryOnly(Log& log, const std::string& path, const std::string& reason) {
  log.Write(fmt::format(
      "preferences: cannot keep {} ({}); preferences live in memory only, saves will not persist",
      path, reason));
}

}  // namespace

struct SqlitePreferenceStore::Statements {
  Statement upsert;
  Statement remove;
  Statement clear;
};

SqlitePreferenceStore::SqlitePreferenceStore(std::string path, Log& log)
    : _path(std::move(path)), _log(&log) {}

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
  std::unique_ptr<SqlitePreferenceStore> store(new SqlitePreferenceStore(path, log));

  std::error_code ec;
  const fs::path folder = fs::path(path).parent_path();
  if (!folder.empty()) fs::create_directories(folder, ec);
  if (ec) {
    LogMemoryOnly(log, path, fmt::format("cannot create its folder: {}", ec.message()));
    return store;
  }

  Attempt attempt = TryOpen(path, log);
  if (attempt.verdict == Verdict::kDamaged) {
    std::string aside, error;
    if (!MoveAside(path, &aside, &error)) {
      LogMemoryOnly(log, path,
                    fmt::format("{}, and it cannot be moved aside: {}", attempt.reason, error));
      return store;
    }
    store->_movedAside = aside;
    log.Write(
        fmt::format("preferences: {} could not be used ({}); moved it to {} and started with empty "
                    "preferences",
                    path, attempt.reason, aside));
    attempt = TryOpen(path, log);
  }
  if (attempt.verdict != Verdict::kOk) {
    LogMemoryOnly(log, path, attempt.reason);
    return store;
  }

  auto statements = std::make_unique<Statements>();
  int rc = statements->upsert.Prepare(attempt.db,
                                      "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
                                      "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  if (rc == SQLITE_OK) {
    rc = statements->remove.Prepare(attempt.db, "DELETE FROM prefs WHERE key = ?1");
  }
  if (rc == SQLITE_OK) rc = statements->clear.Prepare(attempt.db, "DELETE FROM prefs");
  if (rc != SQLITE_OK) {
    LogMemoryOnly(log, path, sqlite3_errmsg(attempt.db));
    statements.reset();
    sqlite3_close_v2(attempt.db);
    return store;
  }
  store->_db = attempt.db;
  store->_statements = std::move(statements);
  store->_values = std::move(attempt.values);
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

void SqlitePreferenceStore::SetInt(const std::string& key, std::int32_t value) {
  _values[key] = value;
  if (_db) _pending[key] = value;
}

void SqlitePreferenceStore::DeleteKey(const std::string& key) {
  _values.erase(key);
  if (_db) _pending[key] = std::nullopt;
}

void SqlitePreferenceStore::DeleteAll() {
  _values.clear();
  _pending.clear();
  if (_db) _clearPending = true;
}

bool SqlitePreferenceStore::Save() {
  if (!_db) return false;
  if (!_clearPending && _pending.empty()) return true;

  auto step = [this](sqlite3_stmt* statement) {
    int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  };
  int rc = Run(_db, "BEGIN IMMEDIATE");
  if (rc == SQLITE_OK && _clearPending) rc = step(_statements->clear.get());
  for (auto it = _pending.begin(); rc == SQLITE_OK && it != _pending.end(); ++it) {
    const std::string& key = it->first;
    sqlite3_stmt* statement = it->second ? _statements->upsert.get() : _statements->remove.get();
    rc = sqlite3_bind_text64(statement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (rc == SQLITE_OK && it->second) rc = sqlite3_bind_int(statement, 2, *it->second);
    if (rc == SQLITE_OK) rc = step(statement);
    sqlite3_clear_bindings(statement);
  }
  if (rc == SQLITE_OK) rc = Run(_db, "COMMIT");
  if (rc != SQLITE_OK) {
    const std::string message = sqlite3_errmsg(_db);
    if (!sqlite3_get_autocommit(_db)) Run(_db, "ROLLBACK");
    _log->Write(fmt::format(
        "preferences: cannot save to {} ({}); the changes stay in memory for the next save", _path,
        message));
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
