// The web build's games profile as a JSON file: the best score and the highest progress kept
// across runs with their times, exact 64-bit scores, completions a frame later, what cannot
// count, the persist hook, and damaged files moved aside.

#include "platform/web/FileGamesService.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/services/ServiceFixture.h"
#include "platform/services/SqliteGamesService.h"

namespace tovel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;

// These tests run FileGamesService on a real folder: they report scores and progress, step a frame
// to let the completion arrive, then compare what is stored, logged and persisted. The helpers
// pass each report through Completes, which hands back the result the service gave. OpenService
// opens on whatever the folder holds at that moment, so opening again stands for the next run. The
// persisted counter belongs to the fixture, not to a service, and so adds up over the services one
// test opens.
class FileGamesServiceTest : public ServiceFixture {
 protected:
  std::unique_ptr<FileGamesService> OpenService() {
    return FileGamesService::Open(DataDir(), &settings, runtime().GetQueue(), runtime().GetLog(),
                                  [this] { ++persisted; });
  }
  // Reports through `report`, checks that the completion waits for the next frame, and returns
  // what it said.
  bool Completes(const std::function<void(std::function<void(bool)>)>& report) {
    // A list rather than one flag, so that a completion called twice shows up as size 2 instead of
    // passing for one.
    std::vector<bool> results;
    report([&results](bool ok) { results.push_back(ok); });
    EXPECT_THAT(results, IsEmpty()) << "completed inside the call";
    Step();
    EXPECT_EQ(results.size(), 1u) << "not completed in the next frame";
    // EXPECT does not stop the function, so an empty list can reach this line; it reads as false
    // instead of being indexed.
    return !results.empty() && results[0];
  }
  bool Score(FileGamesService& s, std::int64_t score, const std::string& id) {
    return Completes([&](auto done) { s.ReportScore(score, id, std::move(done)); });
  }
  bool Progress(FileGamesService& s, const std::string& id, double progress) {
    return Completes([&](auto done) { s.ReportProgress(id, progress, std::move(done)); });
  }
  std::vector<std::pair<std::string, std::int64_t>> Scores(const FileGamesService& s) {
    std::vector<std::pair<std::string, std::int64_t>> out;
    // The order is the one StoredScores gives, and ElementsAre checks it along with the values.
    // The time is dropped because it differs from run to run.
    for (const auto& [id, kept] : s.StoredScores()) out.emplace_back(id, kept.value);
    return out;
  }
  std::vector<std::pair<std::string, double>> Achievements(const FileGamesService& s) {
    std::vector<std::pair<std::string, double>> out;
    for (const auto& [id, kept] : s.StoredAchievements()) out.emplace_back(id, kept.value);
    return out;
  }

  int persisted = 0;
};

TEST_F(FileGamesServiceTest, KeepsTheBestScoreAndTheHighestProgressAcrossRuns) {
  auto service = OpenService();
  EXPECT_TRUE(service->IsSignedIn());
  EXPECT_TRUE(Score(*service, 12, "board"));
  EXPECT_TRUE(Score(*service, 40, "board"));
  EXPECT_TRUE(Score(*service, 7, "board"));  // accepted, not better: nothing written
  // A double cannot hold this number exactly and would round it up to 2^63, so a score that passed
  // through one on its way to the file would come back changed or not at all.
  EXPECT_TRUE(Score(*service, std::numeric_limits<std::int64_t>::max(), "high"));
  // The first report for an id counts whatever its value. If a missing score were taken as 0, this
  // one would lose to it and never be stored.
  EXPECT_TRUE(Score(*service, std::numeric_limits<std::int64_t>::min(), "low"));
  EXPECT_TRUE(Progress(*service, "first", 100));
  EXPECT_TRUE(Progress(*service, "first", 20));  // an unlocked one stays unlocked
  EXPECT_TRUE(Progress(*service, "half", 37.5));
  EXPECT_TRUE(Progress(*service, "more", 250));  // more than all counts as all
  // Nine reports were accepted, but the 7 on "board" and the 20 on "first" changed nothing, which
  // leaves seven.
  EXPECT_EQ(persisted, 7) << "one persist per report that changed the file";
  for (const auto& [id, kept] : service->StoredScores()) {
    EXPECT_TRUE(IsUtcTimestamp(kept.reachedAt)) << id << ": " << kept.reachedAt;
  }

  // The service was opened on this runtime's queue and log, so it goes before Restart; OpenService
  // then asks runtime() for both again.
  service.reset();
  Restart();
  auto reopened = OpenService();
  EXPECT_TRUE(reopened->MovedAsidePath().empty());
  EXPECT_THAT(LogLines(), IsEmpty());
  EXPECT_THAT(Scores(*reopened),
              ElementsAre(Pair("board", 40), Pair("high", std::numeric_limits<std::int64_t>::max()),
                          Pair("low", std::numeric_limits<std::int64_t>::min())));
  EXPECT_THAT(Achievements(*reopened),
              ElementsAre(Pair("first", 100.0), Pair("half", 37.5), Pair("more", 100.0)));
  ClearLog();
  reopened->ShowAchievementsUI();
  // The percentages are printed without needless digits: 100.0 as 100, 37.5 as it is, and the
  // reported 250 as the 100 it was stored as.
  EXPECT_THAT(LogLines(), ElementsAre("games service: achievements: first 100%, half 37.5%, "
                                      "more 100%"));
}

TEST_F(FileGamesServiceTest, ReportsThatCannotCountCompleteWithFalseAndStoreNothing) {
  auto service = OpenService();
  EXPECT_FALSE(Progress(*service, "", 100));
  // Every ordered comparison with NaN is false, so a check such as progress < 0 alone would let it
  // through. Too much progress is cut to 100, but NaN and negative values are refused.
  EXPECT_FALSE(Progress(*service, "a", std::nan("")));
  EXPECT_FALSE(Progress(*service, "a", -1));
  EXPECT_FALSE(Score(*service, 10, ""));
  EXPECT_THAT(Scores(*service), IsEmpty());
  EXPECT_THAT(Achievements(*service), IsEmpty());
  EXPECT_EQ(persisted, 0);

  settings.Override(SqliteGamesService::kSignedInSetting, "false");
  auto signedOut = OpenService();
  EXPECT_FALSE(signedOut->IsSignedIn());
  // The same kind of report succeeds when signed in, so the false here comes from the setting
  // alone.
  EXPECT_FALSE(Score(*signedOut, 9, "board"));
  ClearLog();
  signedOut->ShowLeaderboardUI();
  EXPECT_THAT(LogLines(), ElementsAre("games service: leaderboard: not signed in"));
}

TEST_F(FileGamesServiceTest, ADamagedFileIsMovedAsideAndAFreshProfileStarts) {
  // The first case does not parse at all. The others are valid JSON of the wrong shape: an array
  // for an object, a value that is no whole number, and an entry without its reachedAt.
  const std::pair<const char*, std::string> cases[] = {
      {"junk", "not json"},
      {"scores not an object", R"({"scores": []})"},
      {"a fractional score", R"({"scores": {"b": {"value": 1.5, "reachedAt": "t"}}})"},
      {"no time", R"({"achievements": {"a": {"value": 10}}})"},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    // All cases share the fixture's folder, and each leaves behind a file moved aside and a fresh
    // games.json; the next one must not find them.
    std::filesystem::remove_all(DataDir());
    std::filesystem::create_directories(DataDir());
    folder.Write("data/games.json", bytes);
    ClearLog();
    auto service = OpenService();
    ASSERT_FALSE(service->MovedAsidePath().empty());
    std::ifstream in(service->MovedAsidePath());
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), bytes);
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_THAT(LogLines()[0], HasSubstr("is damaged"));
    EXPECT_TRUE(Score(*service, 3, "board"));
    // The first service is still open here, so the score has to be in the file once its report has
    // completed, not when the service closes.
    EXPECT_THAT(Scores(*OpenService()), ElementsAre(Pair("board", 3)));
  }
}

}  // namespace
}  // namespace tovel::testing
