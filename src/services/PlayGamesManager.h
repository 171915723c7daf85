#pragma once
// The game's one front to the games service (RuntimeServices::games). Every posting and showing
// operation first asks whether the local player is signed in and hands nothing over without a
// sign-in; nothing is queued for later. The service's completions are ignored: a failed post is
// neither retried nor reported. No runtime, or a runtime without a games service, counts as
// signed out. Main thread only.

#include <cstdint>
#include <string>

namespace tovel {

// No class of the game implements it; the front accepts listeners and keeps none.
class PlayGamesManagerListener {
 public:
  virtual ~PlayGamesManagerListener() = default;
  virtual void OnSignIn(bool success) = 0;
};

class PlayGamesManager {
 public:
  // Result codes of the operations that return an int.
  static constexpr int kHandedToService = 0;
  static constexpr int kNotSignedIn = -1;

  // The single instance, made on first use and kept to the end of the process.
  static PlayGamesManager& Instance();

  PlayGamesManager(const PlayGamesManager&) = delete;
  PlayGamesManager& operator=(const PlayGamesManager&) = delete;

  void ForceLink() {}
  void AddListener(PlayGamesManagerListener* /*listener*/) {}
  void RemoveListener(PlayGamesManagerListener* /*listener*/) {}
  // Asks the service whether the player is signed in, and does nothing with the answer: the
  // service signs the player in by itself or not at all. A call made while one runs (the
  // service calling back into it) returns at once.
  void SignIn();
  void SignOut() {}
  bool IsWaitingLogin() const { return _waitingLogin; }

  // Logs "Post leaderboard <score>" first, signed in or not.
  int PostLeaderboard(const std::string& leaderboardId, std::int64_t score);
  // Incremental achievements never reach the service: always kNotSignedIn.
  int IncreaseAchievement(const std::string& achievementId, int step);
  // Reports progress 100 (unlocked).
  int UnlockAchievement(const std::string& achievementId);
  int ShowLeaderboard();
  int ShowAchievement();

 private:
  PlayGamesManager() = default;

  bool _waitingLogin = false;
};

}  // namespace tovel
