/*
 * Keeps a player's best scores and achievement progress in an SQLite database and answers the
 * game's reports about them. Open settles once which database, if any, the service holds, and the
 * other methods only test _db for null. A report goes through Store, which runs one upsert in its
 * own transaction, and then Complete, which posts the result to the main-thread queue. The Show
 * calls read the rows back and pass them to GamesServiceScreen, sharing one _screen handle.
 */
#include "platform/services/SqliteGamesService.h"

#include <sqlite3.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "platform/assets/Settings.h"
#include "platform/core/Log.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/services/JsonLines.h"
#include "platform/store/SqliteFile.h"

namespace tovel {

namespace fs = std::filesystem;

namespace {

// STRICT and the CHECK keep the values in the form the reads expect; a table recorded any other
// way was not written by us.
constexpr std::array<SqliteTable, 2> kTables = {{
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
// With 50 stored, a report of 40 or another 50 fails the WHERE: the row and its time stay as they
// are, yet the statement still finishes normally, so the report completes with true.
constexpr const char* kUpsertProgress =
    "INSERT INTO achievements(achievement, progress, reached_at) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(achievement) DO UPDATE SET progress = excluded.progress, reached_at = "
    "excluded.reached_at WHERE excluded.progress > achievements.progress";

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call. The reports need that, because the
// UtcTimestamp() string they bind is a temporary that is gone before the statement is stepped.
int BindText(sqlite3_stmt* statement, int index, const std::string& text) {
  return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                             SQLITE_UTF8);
}

// Every line the service writes goes through here: paths, identifiers and SQLite's messages
// may hold line breaks, and each line must stay one.
void Say(Log& log, const std::string& line) { log.Write(OneLine(line)); }

void LogNotStored(Log& log, const std::string& where, const std::string& reason) {
  Say(log,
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

// Returns a service on every path rather than null. The early returns leave _db null, so reports
// then complete with false and reads come back empty.
std::unique_ptr<SqliteGamesService> SqliteGamesService::Open(const std::string& dataFolder,
                                                             const Settings* settings,
                                                             MainThreadQueue& queue, Log& log) {
  const bool signedIn = settings ? settings->GetBool(kSignedInSetting, true) : true;
  const std::string path =
      dataFolder.empty() ? std::string(kFileName) : (fs::path(dataFolder) / kFileName).string();
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<SqliteGamesService> service(new SqliteGamesService(path, signedIn, queue, log));
  if (dataFolder.empty()) {
    LogNotStored(log, kFileName, "there is no data folder");
    return service;
  }
  std::error_code ec;
  // The error_code overload reports a failure instead of throwing, and a folder that already
  // exists is not an error.
  fs::create_directories(dataFolder, ec);
  if (ec) {
    LogNotStored(log, path, fmt::format("cannot create its folder: {}", ec.message()));
    return service;
  }

  SqliteOpened attempt = OpenCheckedDatabase(path, kTables);
  if (attempt.verdict == SqliteVerdict::kDamaged) {
    std::string aside, error;
    if (!MoveDamagedAside(path, aside, error)) {
      LogNotStored(log, path,
                   fmt::format("{}, and it cannot be moved aside: {}", attempt.reason, error));
      return service;
    }
    service->_movedAside = aside;
    Say(log,
        fmt::format("games service: {} could not be used ({}); moved it to {} and started a fresh "
                    "profile",
                    path, attempt.reason, aside));
    // The damaged file has been moved away, so this attempt starts from a free path. Its verdict
    // passes through the same checks below, since the second open can be denied or fail as well.
    attempt = OpenCheckedDatabase(path, kTables);
  }
  if (attempt.verdict == SqliteVerdict::kDenied) {
    // Reports would fail one by one; this line says it once, and the profile works from memory.
    Say(log, fmt::format("games service: cannot use {} for lack of permission ({}); it stays as it "
                         "is and this run keeps achievements and scores in memory, starting {}: "
                         "they will not be stored",
                         path, attempt.reason, attempt.copied ? "from what it holds" : "empty"));
    // _persistent stays false here, which is how IsPersistent tells this in-memory profile from
    // one kept in the file.
    service->_db = attempt.db;
    return service;
  }
  if (attempt.verdict != SqliteVerdict::kOk) {
    LogNotStored(log, path, attempt.reason);
    return service;
  }
  if (!attempt.notice.empty()) {
    Say(log, fmt::format("games service: {}: {}; started a fresh profile", path, attempt.notice));
  }
  service->_db = attempt.db;
  service->_persistent = true;
  return service;
}

// The lambda holds only the callback and the result, not the service, so a delivery does not
// depend on the service still existing. An empty callback is accepted and skipped.
void SqliteGamesService::Complete(std::function<void(bool)> done, bool success) {
  _queue->Post([done = std::move(done), success] {
    if (done) done(success);
  });
}

// Each step runs only while rc is still SQLITE_OK, so the first failure skips the rest, COMMIT
// included, and reaches the one error branch. The result says whether the transaction went
// through, not whether a row changed.
bool SqliteGamesService::Store(const std::string& what, const char* sql,
                               const std::function<int(sqlite3_stmt*)>& bind) {
  if (!_db) return false;
  // IMMEDIATE takes the write lock at the start, so a competing writer shows up here, before the
  // statement is prepared.
  int rc = SqliteRun(_db, "BEGIN IMMEDIATE");
  if (rc == SQLITE_OK) {
    SqliteStatement statement;
    rc = statement.Prepare(_db, sql);
    if (rc == SQLITE_OK) rc = bind(statement.get());
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(statement.get());
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
  }
  if (rc == SQLITE_OK) rc = SqliteRun(_db, "COMMIT");
  if (rc != SQLITE_OK) {
    // The message is copied before ROLLBACK, because a later call on the same connection can
    // overwrite it.
    const std::string message = sqlite3_errmsg(_db);
    // Autocommit is off only while a transaction is open. It is on when BEGIN itself failed or
    // SQLite has already rolled back, and a ROLLBACK would then be an error of its own.
    if (!sqlite3_get_autocommit(_db)) SqliteRun(_db, "ROLLBACK");
    Say(*_log, fmt::format("games service: cannot store {} in {} ({})", what, _path,
                           OneLine(message, kReasonLimit)));
    return false;
  }
  return true;
}

void SqliteGamesService::ReportScore(std::int64_t score, const std::string& leaderboardId,
                                     std::function<void(bool)> done) {
  // The tests short-circuit, so a signed-out player or an empty identifier never reaches the
  // database or writes a log line, but the callback is still posted with false.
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
  // 150 and infinity are both kept as 100, and 42.5 stays 42.5. NaN becomes 100 here too, but
  // valid is already false for it, so it is not stored.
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
  SqliteStatement select;
  int rc =
      select.Prepare(_db, "SELECT leaderboard, score, reached_at FROM scores ORDER BY leaderboard");
  // Setting rc back to SQLITE_OK after each row lets the loop step again. It ends with SQLITE_DONE
  // after the last row or with an error code; a failed Prepare skips the loop and is logged below.
  // After an error, the rows read so far are still returned.
  while (rc == SQLITE_OK && (rc = sqlite3_step(select.get())) == SQLITE_ROW) {
    // Result columns count from 0, whereas the bound parameters in the reports count from 1.
    scores.push_back({SqliteColumnText(select.get(), 0), sqlite3_column_int64(select.get(), 1),
                      SqliteColumnText(select.get(), 2)});
    rc = SQLITE_OK;
  }
  if (rc != SQLITE_DONE) {
    Say(*_log, fmt::format("games service: cannot read the scores in {} ({})", _path,
                           OneLine(sqlite3_errmsg(_db), kReasonLimit)));
  }
  return scores;
}

std::vector<SqliteGamesService::Achievement> SqliteGamesService::Achievements() const {
  std::vector<Achievement> achievements;
  if (!_db) return achievements;
  SqliteStatement select;
  int rc = select.Prepare(
      _db, "SELECT achievement, progress, reached_at FROM achievements ORDER BY achievement");
  // Same stepping as in Scores: anything but SQLITE_DONE at the end is logged, and the rows
  // already read are returned.
  while (rc == SQLITE_OK && (rc = sqlite3_step(select.get())) == SQLITE_ROW) {
    achievements.push_back({SqliteColumnText(select.get(), 0),
                            sqlite3_column_double(select.get(), 1),
                            SqliteColumnText(select.get(), 2)});
    rc = SQLITE_OK;
  }
  if (rc != SQLITE_DONE) {
    Say(*_log, fmt::format("games service: cannot read the achievements in {} ({})", _path,
                           OneLine(sqlite3_errmsg(_db), kReasonLimit)));
  }
  return achievements;
}

void SqliteGamesService::ShowAchievementsUI() {
  if (!_signedIn) {
    _log->Write("games service: achievements: not signed in");
    return;
  }
  GamesServiceScreen::StoredProgress stored;
  // The rows are read afresh for each call, so the screen gets the progress of reports whose
  // callbacks are still waiting in the queue.
  for (const Achievement& achievement : Achievements()) {
    stored.emplace_back(achievement.achievementId, achievement.progress);
  }
  GamesServiceScreen::ShowAchievements(stored, *_log, _screen);
}

void SqliteGamesService::ShowLeaderboardUI() {
  if (!_signedIn) {
    _log->Write("games service: leaderboard: not signed in");
    return;
  }
  GamesServiceScreen::StoredScores stored;
  // Only the identifier and the score go to the screen, in identifier order; the time each was
  // reached is dropped.
  for (const Score& score : Scores()) stored.emplace_back(score.leaderboardId, score.score);
  GamesServiceScreen::ShowLeaderboard(stored, *_log, _screen);
}

}  // namespace tovel
