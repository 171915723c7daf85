/*
 * Holds the best scores and highest progress in two maps that mirror one JSON file. Open fills the
 * maps from the file or leaves them empty. A report then goes through Keep, which changes a map
 * only for a better value, has Write save both maps together, and undoes the change if that fails.
 * Stored or refused, the outcome goes to Complete, which posts it to the queue; the Show calls
 * only read the maps.
 */
#include "platform/web/FileGamesService.h"

#include <cmath>
#include <type_traits>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/assets/JsonFile.h"
#include "platform/assets/Settings.h"
#include "platform/core/Log.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/core/MessageText.h"
#include "platform/services/JsonLines.h"
#include "platform/services/SqliteGamesService.h"
#include "platform/web/JsonStoreFile.h"

namespace tovel {

namespace {

using nlohmann::json;

// For lines that carry variable text such as a path or an error; the fixed lines go to the log
// directly.
void Say(Log& log, const std::string& line) { log.Write(ShowText(line, 2 * kShownLineLength)); }

// {"id": {"value": 40, "reachedAt": "..."}, ...} as we write it; false with a reason otherwise.
template <class T>
bool ReadKept(const json& document, const char* member,
              std::map<std::string, FileGamesService::Kept<T>>& out, std::string& reason) {
  const auto found = document.find(member);
  // A missing member means nothing is kept yet, not damage.
  if (found == document.end()) return true;
  if (!found->is_object()) {
    reason = JsonAt(member, JsonExpected("an object", *found));
    return false;
  }
  constexpr bool whole = std::is_integral_v<T>;
  for (const auto& [id, entry] : found->items()) {
    const auto value = entry.is_object() ? entry.find("value") : entry.end();
    const auto reached = entry.is_object() ? entry.find("reachedAt") : entry.end();
    // A score must be a JSON integer, so 40 is accepted and 40.0 refused; progress may be either.
    const bool number =
        value != entry.end() && (whole ? value->is_number_integer() : value->is_number());
    if (!number || reached == entry.end() || !reached->is_string()) {
      reason = JsonAt(JsonMemberPath(member, id),
                      JsonExpected(whole ? "{\"value\": a whole number, \"reachedAt\": a time}"
                                         : "{\"value\": a number, \"reachedAt\": a time}",
                                   entry));
      return false;
    }
    // Entries land in `out` as they are read, so after a false return it may hold the earlier
    // ones.
    out[id] = {value->template get<T>(), reached->template get<std::string>()};
  }
  return true;
}

template <class T>
json Written(const std::map<std::string, FileGamesService::Kept<T>>& kept) {
  // An empty map is written as {}; a default json would be null, which ReadKept refuses. The
  // member names must stay the ones ReadKept looks up.
  json out = json::object();
  for (const auto& [id, entry] : kept) {
    out[id] = {{"value", entry.value}, {"reachedAt", entry.reachedAt}};
  }
  return out;
}

}  // namespace

FileGamesService::FileGamesService(std::string path, bool signedIn, MainThreadQueue& queue,
                                   Log& log, std::function<void()> persisted)
    : _path(std::move(path)),
      _signedIn(signedIn),
      _queue(&queue),
      _log(&log),
      _persisted(std::move(persisted)) {}

std::unique_ptr<FileGamesService> FileGamesService::Open(const std::string& dataFolder,
                                                         const Settings* settings,
                                                         MainThreadQueue& queue, Log& log,
                                                         std::function<void()> persisted) {
  const bool signedIn =
      settings ? settings->GetBool(SqliteGamesService::kSignedInSetting, true) : true;
  // The constructor is private, so std::make_unique could not reach it.
  std::unique_ptr<FileGamesService> service(new FileGamesService(
      dataFolder + "/" + kFileName, signedIn, queue, log, std::move(persisted)));
  json document;
  std::string reason;
  const JsonStoreVerdict verdict = ReadJsonStore(service->_path, document, reason);
  if (verdict == JsonStoreVerdict::Missing) return service;
  if (verdict == JsonStoreVerdict::Denied) {
    service->_persistent = false;
    Say(log, fmt::format("games service: cannot read {} ({}); it is kept as it is and this run's "
                         "achievements and scores live in memory",
                         service->_path, reason));
    return service;
  }
  // Read into locals and moved over only when both succeed: if the scores read well but the
  // achievements do not, neither is used. The && also leaves `reason` at the first failure.
  Scores scores;
  Achievements achievements;
  if (verdict == JsonStoreVerdict::Ok && ReadKept(document, "scores", scores, reason) &&
      ReadKept(document, "achievements", achievements, reason)) {
    service->_scores = std::move(scores);
    service->_achievements = std::move(achievements);
    return service;
  }
  std::string error;
  if (MoveJsonStoreAside(service->_path, service->_movedAside, error)) {
    Say(log, fmt::format("games service: {} is damaged ({}); moved to {}, starting a fresh profile",
                         service->_path, reason, service->_movedAside));
  } else {
    Say(log, fmt::format("games service: {} is damaged ({}) and {}; starting a fresh profile",
                         service->_path, reason, error));
  }
  return service;
}

// The posted task captures the callback and the result but not `this`, so it does not need the
// service to exist when it runs. An empty callback is accepted and skipped.
void FileGamesService::Complete(std::function<void(bool)> done, bool success) {
  _queue->Post([done = std::move(done), success] {
    if (done) done(success);
  });
}

bool FileGamesService::Write() {
  // A profile that lives in memory counts as written: Keep holds on to the value, the report
  // completes with true, and the unreadable file is not touched.
  if (!_persistent) return true;
  std::string error;
  const json document{{"scores", Written(_scores)}, {"achievements", Written(_achievements)}};
  if (!WriteJsonStore(_path, document, error)) {
    Say(*_log, "games service: " + error);
    return false;
  }
  // Runs before the report's completion is posted, as both Report methods call Complete only after
  // Keep has returned.
  if (_persisted) _persisted();
  return true;
}

template <class T>
bool FileGamesService::Keep(std::map<std::string, Kept<T>>& kept, const std::string& id, T value) {
  const auto found = kept.find(id);
  // With 40 kept, a report of 35 or 40 succeeds without touching the file or the time; 41 replaces
  // both value and time.
  if (found != kept.end() && found->second.value >= value) return true;
  // The copy lets a failed write restore everything, including the absence of an identifier that
  // was new.
  const std::map<std::string, Kept<T>> before = kept;
  kept[id] = {value, UtcTimestamp()};
  if (Write()) return true;
  kept = before;  // what the file does not hold is not kept
  return false;
}

void FileGamesService::ReportScore(std::int64_t score, const std::string& leaderboardId,
                                   std::function<void(bool)> done) {
  // The order matters: signed out or without an identifier, Keep is not reached and no file is
  // written.
  const bool stored = _signedIn && !leaderboardId.empty() && Keep(_scores, leaderboardId, score);
  Complete(std::move(done), stored);
}

void FileGamesService::ReportProgress(const std::string& achievementId, double progress,
                                      std::function<void(bool)> done) {
  // NaN fails the comparison too.
  const bool valid = !achievementId.empty() && progress >= 0;
  // 99.5 stays as it is, while 250 and infinity become 100. NaN becomes 100 here too, but `valid`
  // is then false and keeps it from being stored.
  const double kept = std::isfinite(progress) && progress < 100 ? progress : 100.0;
  const bool stored = _signedIn && valid && Keep(_achievements, achievementId, kept);
  Complete(std::move(done), stored);
}

void FileGamesService::ShowAchievementsUI() {
  if (!_signedIn) {
    _log->Write("games service: achievements: not signed in");
    return;
  }
  GamesServiceScreen::StoredProgress stored;
  // Entries go over in identifier order, as std::map iterates, and without the time they were
  // reached.
  for (const auto& [id, entry] : _achievements) stored.emplace_back(id, entry.value);
  GamesServiceScreen::ShowAchievements(stored, *_log, _screen);
}

// The same steps over `_scores`: signed out, it logs and opens no screen; with no scores yet, the
// screen is still called, with an empty list.
void FileGamesService::ShowLeaderboardUI() {
  if (!_signedIn) {
    _log->Write("games service: leaderboard: not signed in");
    return;
  }
  GamesServiceScreen::StoredScores stored;
  for (const auto& [id, entry] : _scores) stored.emplace_back(id, entry.value);
  GamesServiceScreen::ShowLeaderboard(stored, *_log, _screen);
}

}  // namespace tovel
