#pragma once
// The desktop's games service: a local profile that signs itself in when it is made, unless the
// setting "games.signedIn" is false (then it stays signed out for the whole run). It keeps, in
// <data folder>/games.sqlite, the best score reported to each leaderboard and the highest
// progress reported for each achievement (100 = unlocked), each with the UTC time it was
// reached. Every report is one transaction with bound parameters; its completion is posted to
// the main-thread queue, so it runs at the next delivery (the next frame), never inside the call.
//
// A report completes with false and stores nothing when the player is signed out, the
// identifier is empty, the progress is not a number from 0 up (above 100 counts as 100), or the
// database refuses the write (logged).
//
// Opening never fails: a file that cannot be opened or fails its checks (SqliteFile.h lists
// them; a schema object we did not make, or a -shm that is not a file, is damage too) is moved
// aside with its -wal and -shm files (to games.sqlite.damaged-<local time>, kept, never
// deleted), one log line says where, and a fresh profile takes its place. A file that is
// there with 0 bytes starts a fresh profile with one line saying so. A file, companion or
// folder that permissions keep us from reading or writing is not damage: one line says so,
// everything stays as it is, and the profile lives in memory for the run (reports complete
// with true and the screens list them), starting from what the file holds when it can be read.
// When no file can be kept at all otherwise, one log line says so and every report completes
// with false. Every log line is one line: names and messages have their control characters
// escaped.
//
// The two Show calls open the service's own screen (GamesServiceScreen) in the current runtime:
// the achievements the game configures, each "Unlocked" (marked with a tick), its percentage or
// "Locked"; the leaderboard's stored scores. Each also writes one log line listing what is
// stored, so headless runs can check it, e.g. "games service: achievements: TvAc7h3giCoSVwEtuL
// 100%, TvAcQrbT9gBGpv3fEo 50%". One screen is open at a time; signed out, a Show writes "...:
// not signed in" and opens nothing. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/services/GamesService.h"
#include "platform/services/GamesServiceScreen.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tovel {

class Log;
class MainThreadQueue;
class Settings;

class SqliteGamesService final : public GamesService {
 public:
  static constexpr const char* kFileName = "games.sqlite";
  static constexpr const char* kSignedInSetting = "games.signedIn";

  struct Score {
    std::string leaderboardId;
    std::int64_t score = 0;
    std::string reachedAt;  // "2024-05-01T12:30:45.123Z"
  };
  struct Achievement {
    std::string achievementId;
    double progress = 0;  // percent, 0 to 100
    std::string reachedAt;
    bool Unlocked() const { return progress >= 100; }
  };

  // Opens (or creates) kFileName in `dataFolder`, creating the folder when missing. `settings`
  // may be null (signed in). `queue` and `log` must outlive the service.
  static std::unique_ptr<SqliteGamesService> Open(const std::string& dataFolder,
                                                  const Settings* settings, MainThreadQueue& queue,
                                                  Log& log);

  ~SqliteGamesService() override;
  SqliteGamesService(const SqliteGamesService&) = delete;
  SqliteGamesService& operator=(const SqliteGamesService&) = delete;

  bool IsSignedIn() const override { return _signedIn; }
  void ReportScore(std::int64_t score, const std::string& leaderboardId,
                   std::function<void(bool)> done) override;
  void ReportProgress(const std::string& achievementId, double progress,
                      std::function<void(bool)> done) override;
  void ShowAchievementsUI() override;
  void ShowLeaderboardUI() override;

  // What is stored, read from the database, in identifier order; empty without a database.
  std::vector<Score> Scores() const;
  std::vector<Achievement> Achievements() const;

  // False when reports are not kept in the file: none could be kept, or permissions refuse it
  // and the profile lives in memory for the run.
  bool IsPersistent() const { return _persistent; }
  // Where a damaged file found by Open was moved; empty when none was.
  const std::string& MovedAsidePath() const { return _movedAside; }
  const std::string& Path() const { return _path; }

 private:
  SqliteGamesService(std::string path, bool signedIn, MainThreadQueue& queue, Log& log);
  // Runs `sql` with the parameters `bind` gives it, in a transaction of its own; false (logged,
  // naming `what`) when the database refuses.
  bool Store(const std::string& what, const char* sql,
             const std::function<int(sqlite3_stmt*)>& bind);
  void Complete(std::function<void(bool)> done, bool success);

  std::string _path;
  bool _signedIn;
  MainThreadQueue* _queue;
  Log* _log;
  // The file, or a database in memory when permissions refuse the file; null when neither.
  sqlite3* _db = nullptr;
  bool _persistent = false;
  std::string _movedAside;
  Ref<GamesServiceScreen> _screen;  // the open screen
};

}  // namespace tovel
