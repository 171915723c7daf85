#pragma once
// The games service's local profile as one JSON file (JsonStoreFile.h), for the web build where
// there is no SQLite: <data folder>/games.json keeps the best score reported to each leaderboard
// and the highest progress reported for each achievement (100 = unlocked), each with the UTC
// time it was reached. It behaves as the desktop's SqliteGamesService does: it signs itself in
// unless the setting "games.signedIn" is false; completions come through the main-thread queue,
// never inside the call; a report while signed out, with an empty identifier, a progress that is
// not a number from 0 up (above 100 counts as 100), or a file the disk refuses, completes with
// false. Each stored report replaces the file whole and then runs `persisted` (in the browser,
// the sync to IndexedDB: the report is durable once it completes).
//
// Opening never fails: a damaged file is moved aside to games.json.damaged-<local time> (one log
// line says where) and a fresh profile starts; a file that permissions keep us from reading
// stays as it is, and the profile lives in memory for the run. The two Show calls open the
// service's own screen (GamesServiceScreen::ShowAchievements and ShowLeaderboard). Main thread
// only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/core/Handle.h"
#include "platform/services/GamesService.h"
#include "platform/services/GamesServiceScreen.h"

namespace tovel {

class Log;
class MainThreadQueue;
class Settings;

class FileGamesService final : public GamesService {
 public:
  static constexpr const char* kFileName = "games.json";

  // `settings` may be null (signed in). `queue` and `log` must outlive the service.
  static std::unique_ptr<FileGamesService> Open(const std::string& dataFolder,
                                                const Settings* settings, MainThreadQueue& queue,
                                                Log& log, std::function<void()> persisted = {});

  bool IsSignedIn() const override { return _signedIn; }
  void ReportScore(std::int64_t score, const std::string& leaderboardId,
                   std::function<void(bool)> done) override;
  void ReportProgress(const std::string& achievementId, double progress,
                      std::function<void(bool)> done) override;
  void ShowAchievementsUI() override;
  void ShowLeaderboardUI() override;

  // What is kept for one identifier: the best score (a whole number, exact to 64 bits) or the
  // highest progress in percent, and the UTC time it was reached.
  template <class T>
  struct Kept {
    T value{};
    std::string reachedAt;
  };
  using Scores = std::map<std::string, Kept<std::int64_t>>;
  using Achievements = std::map<std::string, Kept<double>>;
  const Scores& StoredScores() const { return _scores; }
  const Achievements& StoredAchievements() const { return _achievements; }
  // False when reports are not written to the file (permissions refuse it).
  bool IsPersistent() const { return _persistent; }
  const std::string& MovedAsidePath() const { return _movedAside; }

 private:
  FileGamesService(std::string path, bool signedIn, MainThreadQueue& queue, Log& log,
                   std::function<void()> persisted);
  // Keeps `value` for `id` in `kept` when it beats what is there, and writes the file.
  template <class T>
  bool Keep(std::map<std::string, Kept<T>>& kept, const std::string& id, T value);
  bool Write();
  void Complete(std::function<void(bool)> done, bool success);

  std::string _path;
  bool _signedIn;
  MainThreadQueue* _queue;
  Log* _log;
  std::function<void()> _persisted;
  Scores _scores;
  Achievements _achievements;
  bool _persistent = true;
  std::string _movedAside;
  Ref<GamesServiceScreen> _screen;
};

}  // namespace tovel
