#pragma once
// The games service: a signed-in player's achievements and leaderboard scores, and the service's
// own screens for them. The program chooses the backend (the desktop's local profile is
// SqliteGamesService) and hands it to the runtime as RuntimeServices::games. Main thread only.

#include <cstdint>
#include <functional>
#include <string>

namespace tovel {

class GamesService {
 public:
  virtual ~GamesService() = default;
  virtual bool IsSignedIn() const = 0;
  // Completion `done(success)` runs later on the main thread (through the runtime's
  // MainThreadQueue), never inside the call.
  virtual void ReportScore(std::int64_t score, const std::string& leaderboardId,
                           std::function<void(bool)> done) = 0;
  // `progress` in percent: 100 unlocks the achievement.
  virtual void ReportProgress(const std::string& achievementId, double progress,
                              std::function<void(bool)> done) = 0;
  virtual void ShowAchievementsUI() = 0;
  virtual void ShowLeaderboardUI() = 0;
};

}  // namespace tovel
