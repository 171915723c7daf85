#include "platform/services/SqliteGamesService.h"

#include <sqlite3.h>

#include <array>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "platform/assets/Settings.h"
#include "platform/core/Log.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/services/JsonLines.h"

namespace tovel {

namespace fs = std::filesystem;

namespace {

struct Table {
  const char* name;
  const char* definition;  // as SQLite records it after "CREATE TABLE "
};

// STRICT and the CHECK keep the values in the form the reads expect; a table recorded any other
// way was not written by us.
constexpr std::array<Table, 2> kTables = {{
    {"scores",
     "scores(leaderboard TEXT PRIMARY KEY NOT NULL, score INTEGER NOT NULL, reached_at TEXT NOT "
     "NULL) STRICT, WITHOUT ROWID"},
    {"achievements",
     "achievements(achievement TEXT PRIMARY KEY NOT NULL, progress REAL NOT NULL CHECK (progress "
     "BETWEEN 0 AND 100), reached_at TEXT NOT NULL) STRICT, WITHOUT ROWID"},
}};

// Only a better value replaces what is kept, together with the time it was reached.
constexpr const char* kUpsertScore =
    "INSERT INTO scores(leaderboard, score, reached_at) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(leaderboard) DO UPDATE SET score = excluded.score, reached_at = "
    "excluded.reached_at WHERE excluded.score > scores.score";
constexpr const char* kUpsertProgress =
    "INSERT INTO achievements(achievement, progress, reached_at) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(achievement) DO UPDATE SET progress = excluded.progress, reached_at = "
    "excluded.reached_at WHERE excluded.progress > achievements.progress";

// Another instance of the game may hold the write lock for a moment; its writes are short.
constexpr int kBusyTimeoutMs = 250;

class Statement {
 public:
  Statement() = default;
  ~Statement() { sqlite3_finalize(_stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  int Prepare(sqlite3* db, const char* sql) {
    sqlite3_finalize(_stmt);
    _stmt = nullptr;
    return sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr);
  }
  sqlite3_stmt* get() const { return _stmt; }

 private:
  sqlite3_stmt* _stmt = nullptr;
};

// Runs one statement whose rows are not needed. Returns SQLITE_OK or the error code.
int Run(sqlite3* db, const char* sql) {
  Statement statement;
  int rc = statement.Prepare(db, sql);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  return text ? std::string(reinterpret_cast<const char*>(text),
                            static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
              : std::string();
}

int BindText(sqlite3_stmt* statement, int index, const std::string& text) {
  return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                             SQLITE_UTF8);
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

constexpr std::array<const char*, 2> kCompanions = {"-wal", "-shm"};

// Moves the file and its companions to `<path>.damaged-<local time>[-N]`, keeping SQLite's
// naming so the copy still opens as it was. The write-ahead log goes first: a fresh file must
// never pick it up. On failure whatever was moved is put back.
bool MoveAside(const std::string& path, std::string& aside, std::string& error) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32] = {};
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = path + ".damaged-" + stamp;

  std::string target;
  for (int n = 1; n <= 1000 && target.empty(); ++n) {
    std::string candidate = n == 1 ? base : fmt::format("{}-{}", base, n);
    bool taken = Exists(candidate);
    for (const char* suffix : kCompanions) taken = taken || Exists(candidate + suffix);
    if (!taken) target = std::move(candidate);
  }
  if (target.empty()) {
    error = "no free name to move it to";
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
      error = fmt::format("cannot move {}: {}", from, ec.message());
      for (auto it = done.rbegin(); it != done.rend(); ++it) fs::rename(it->second, it->first, ec);
      return false;
    }
    done.emplace_back(from, to);
  }
  aside = target;
  return true;
}

enum class Verdict { kOk, kDamaged, kFailed };

struct Attempt {
  Verdict verdict = Verdict::kFailed;
  std::string reason;
  sqlite3* db = nullptr;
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

Attempt TryOpen(const std::string& path) {
  Attempt attempt;
  const bool fileExists = Exists(path);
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
  // Until the file has passed its checks, closing must not fold the log into it: a damaged file
  // is moved aside exactly as it was found.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);

  {
    Statement check;
    rc = check.Prepare(db, "PRAGMA integrity_check");
    if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db));
    std::string first;
    int rows = 0;
    while ((rc = sqlite3_step(check.get())) == SQLITE_ROW) {
      if (rows++ == 0) first = ColumnText(check.get(), 0);
    }
    if (rc != SQLITE_DONE) return fail(rc, sqlite3_errmsg(db));
    if (rows != 1 || first != "ok") return fail(SQLITE_CORRUPT, "integrity check: " + first);
  }

  std::array<bool, kTables.size()> present{};
  for (std::size_t i = 0; i < kTables.size(); ++i) {
    Statement schema;
    rc = schema.Prepare(db, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?1");
    if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db));
    sqlite3_bind_text(schema.get(), 1, kTables[i].name, -1, SQLITE_STATIC);
    rc = sqlite3_step(schema.get());
    if (rc == SQLITE_ROW) {
      present[i] = true;
      if (ColumnText(schema.get(), 0) != std::string("CREATE TABLE ") + kTables[i].definition) {
        return fail(SQLITE_CORRUPT,
                    fmt::format("its table {} has the wrong shape", kTables[i].name));
      }
    } else if (rc != SQLITE_DONE) {
      return fail(rc, sqlite3_errmsg(db));
    }
  }

  rc = Run(db, "PRAGMA journal_mode = WAL");
  if (rc == SQLITE_OK) rc = Run(db, "PRAGMA synchronous = FULL");
  for (std::size_t i = 0; rc == SQLITE_OK && i < kTables.size(); ++i) {
    if (!present[i]) {
      rc = Run(db, (std::string("CREATE TABLE IF NOT EXISTS ") + kTables[i].definition).c_str());
    }
  }
  if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db));

  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  attempt.verdict = Verdict::kOk;
  attempt.db = db;
  return attempt;
}

void LogNotStored(Log& log, const std::string& where, const std::string& reason) {
  log.Write(
      fmt::format("games service: cannot keep {} ({}); achievements and scores will not be stored",
                  where, reason));
}

}  // namespace

SqliteGamesService::SqliteGamesService(std::string path, bool signedIn, MainThreadQueue& queue,
                                       Log& log)
    : _path(std::move(path)), _signedIn(signedIn), _queue(&queue), _log(&log) {}

SqliteGamesService::~SqliteGamesService() {
  if (_db) sqlite3_close_v2(_db);
}

std::unique_ptr<SqliteGamesService> SqliteGamesService::Open(const std::string& dataFolder,
                                                             const Settings* settings,
                                                             MainThreadQueue& queue, Log& log) {
  const bool signedIn = settings ? settings->GetBool(kSignedInSetting, true) : true;
  const std::string path =
      dataFolder.empty() ? std::string(kFileName) : (fs::path(dataFolder) / kFileName).string();
  std::unique_ptr<SqliteGamesService> service(new SqliteGamesService(path, signedIn, queue, log));
  if (dataFolder.empty()) {
    LogNotStored(log, kFileName, "there is no data folder");
    return service;
  }
  std::error_code ec;
  fs::create_directories(dataFolder, ec);
  if (ec) {
    LogNotStored(log, path, fmt::format("cannot create its folder: {}", ec.message()));
    return service;
  }

  Attempt attempt = TryOpen(path);
  if (attempt.verdict == Verdict::kDamaged) {
    std::string aside, error;
    if (!MoveAside(path, aside, error)) {
      LogNotStored(log, path,
                   fmt::format("{}, and it cannot be moved aside: {}", attempt.reason, error));
      return service;
    }
    service->_movedAside = aside;
    log.Write(fmt::format(
        "games service: {} could not be used ({}); moved it to {} and started a fresh profile",
        path, attempt.reason, aside));
    attempt = TryOpen(path);
  }
  if (attempt.verdict != Verdict::kOk) {
    LogNotStored(log, path, attempt.reason);
    return service;
  }
  service->_db = attempt.db;
  return service;
}

void SqliteGamesService::Complete(std::function<void(bool)> done, bool success) {
  _queue->Post([done = std::move(done), success] {
    if (done) done(success);
  });
}

bool SqliteGamesService::Store(const std::string& what, const char* sql,
                               const std::function<int(sqlite3_stmt*)>& bind) {
  if (!_db) return false;
  int rc = Run(_db, "BEGIN IMMEDIATE");
  if (rc == SQLITE_OK) {
    Statement statement;
    rc = statement.Prepare(_db, sql);
    if (rc == SQLITE_OK) rc = bind(statement.get());
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(statement.get());
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
  }
  if (rc == SQLITE_OK) rc = Run(_db, "COMMIT");
  if (rc != SQLITE_OK) {
    const std::string message = sqlite3_errmsg(_db);
    if (!sqlite3_get_autocommit(_db)) Run(_db, "ROLLBACK");
    _log->Write(fmt::format("games service: cannot store {} in {} ({})", what, _path, message));
    return false;
  }
  return true;
}

void SqliteGamesService::ReportScore(std::int64_t score, const std::string& leaderboardId,
                                     std::function<void(bool)> done) {
  bool stored = _signedIn && !leaderboardId.empty() &&
                Store(fmt::format("the score {} of leaderboard {}", score, leaderboardId),
                      kUpsertScore, [&](sqlite3_stmt* statement) {
                        int rc = BindText(statement, 1, leaderboardId);
                        if (rc == SQLITE_OK) rc = sqlite3_bind_int64(statement, 2, score);
                        if (rc == SQLITE_OK) rc = BindText(statement, 3, UtcTimestamp());
                        return rc;
                      });
  Complete(std::move(done), stored);
}

void SqliteGamesService::ReportProgress(const std::string& achievementId, double progress,
                                        std::function<void(bool)> done) {
  // NaN fails the comparison too.
  const bool valid = !achievementId.empty() && progress >= 0;
  const double kept = std::isfinite(progress) && progress < 100 ? progress : 100.0;
  bool stored = _signedIn && valid &&
                Store(fmt::format("the progress {} of achievement {}", kept, achievementId),
                      kUpsertProgress, [&](sqlite3_stmt* statement) {
                        int rc = BindText(statement, 1, achievementId);
                        if (rc == SQLITE_OK) rc = sqlite3_bind_double(statement, 2, kept);
                        if (rc == SQLITE_OK) rc = BindText(statement, 3, UtcTimestamp());
                        return rc;
                      });
  Complete(std::move(done), stored);
}

std::vector<SqliteGamesService::Score> SqliteGamesService::Scores() const {
  std::vector<Score> scores;
  if (!_db) return scores;
  Statement select;
  int rc =
      select.Prepare(_db, "SELECT leaderboard, score, reached_at FROM scores ORDER BY leaderboard");
  while (rc == SQLITE_OK && (rc = sqlite3_step(select.get())) == SQLITE_ROW) {
    scores.push_back({ColumnText(select.get(), 0), sqlite3_column_int64(select.get(), 1),
                      ColumnText(select.get(), 2)});
    rc = SQLITE_OK;
  }
  if (rc != SQLITE_DONE) {
    _log->Write(fmt::format("games service: cannot read the scores in {} ({})", _path,
                            sqlite3_errmsg(_db)));
  }
  return scores;
}

std::vector<SqliteGamesService::Achievement> SqliteGamesService::Achievements() const {
  std::vector<Achievement> achievements;
  if (!_db) return achievements;
  Statement select;
  int rc = select.Prepare(
      _db, "SELECT achievement, progress, reached_at FROM achievements ORDER BY achievement");
  while (rc == SQLITE_OK && (rc = sqlite3_step(select.get())) == SQLITE_ROW) {
    achievements.push_back({ColumnText(select.get(), 0), sqlite3_column_double(select.get(), 1),
                            ColumnText(select.get(), 2)});
    rc = SQLITE_OK;
  }
  if (rc != SQLITE_DONE) {
    _log->Write(fmt::format("games service: cannot read the achievements in {} ({})", _path,
                            sqlite3_errmsg(_db)));
  }
  return achievements;
}

void SqliteGamesService::ShowAchievementsUI() {
  if (!_signedIn) {
    _log->Write("games service: achievements: not signed in");
    return;
  }
  std::string list;
  for (const Achievement& achievement : Achievements()) {
    if (!list.empty()) list += ", ";
    list += fmt::format("{} {}%", achievement.achievementId, achievement.progress);
  }
  _log->Write(fmt::format("games service: achievements: {}", list.empty() ? "none" : list));
}

void SqliteGamesService::ShowLeaderboardUI() {
  if (!_signedIn) {
    _log->Write("games service: leaderboard: not signed in");
    return;
  }
  std::string list;
  for (const Score& score : Scores()) {
    if (!list.empty()) list += ", ";
    list += fmt::format("{} {}", score.leaderboardId, score.score);
  }
  _log->Write(fmt::format("games service: leaderboard: {}", list.empty() ? "none" : list));
}

}  // namespace tovel
