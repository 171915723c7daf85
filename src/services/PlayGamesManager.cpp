/*
 * Forwards leaderboard and achievement requests to the current runtime's games service when the
 * player is signed in. Posting and showing go through SignedInService, whose null result becomes
 * kNotSignedIn.
 */
#include "services/PlayGamesManager.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/services/GamesService.h"

namespace tovel {

namespace {

// Looked up on each call and not cached, so a change of runtime takes effect at once.
GamesService* Service() {
  Runtime* runtime = Runtime::Current();
  return runtime ? runtime->Services().games : nullptr;
}

// The service when the local player is signed in to it; null otherwise.
GamesService* SignedInService() {
  GamesService* service = Service();
  return service && service->IsSignedIn() ? service : nullptr;
}

}  // namespace

PlayGamesManager& PlayGamesManager::Instance() {
  static PlayGamesManager instance;
  return instance;
}

void PlayGamesManager::SignIn() {
  if (_waitingLogin) return;
  // IsWaitingLogin is true only while the service call below runs.
  _waitingLogin = true;
  if (GamesService* service = Service()) service->IsSignedIn();
  _waitingLogin = false;
}

int PlayGamesManager::PostLeaderboard(const std::string& leaderboardId, std::int64_t score) {
  Log::Format("Post leaderboard {}", score);
  GamesService* service = SignedInService();
  if (!service) return kNotSignedIn;
  // The return value means the score was handed over, not that the service accepted it; the empty
  // completion drops that answer.
  service->ReportScore(score, leaderboardId, [](bool) {});
  return kHandedToService;
}

int PlayGamesManager::IncreaseAchievement(const std::string& /*achievementId*/, int /*step*/) {
  return kNotSignedIn;
}

int PlayGamesManager::UnlockAchievement(const std::string& achievementId) {
  GamesService* service = SignedInService();
  if (!service) return kNotSignedIn;
  // 100.0 is full progress in percent, which unlocks the achievement.
  service->ReportProgress(achievementId, 100.0, [](bool) {});
  return kHandedToService;
}

int PlayGamesManager::ShowLeaderboard() {
  GamesService* service = SignedInService();
  if (!service) return kNotSignedIn;
  service->ShowLeaderboardUI();
  return kHandedToService;
}

int PlayGamesManager::ShowAchievement() {
  GamesService* service = SignedInService();
  if (!service) return kNotSignedIn;
  service->ShowAchievementsUI();
  return kHandedToService;
}

}  // namespace tovel
