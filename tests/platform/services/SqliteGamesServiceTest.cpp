// The desktop's games service: a local profile that signs itself in (or, by a setting, stays
// out), keeps the best score per leaderboard and the highest progress per achievement in the data
// folder across runs, completes every report on a later frame, moves a damaged file aside, and
// keeps a file that permissions refuse as it is while the run keeps its profile in memory.

#include <fcntl.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "platform/services/ServiceFixture.h"
#include "platform/services/SqliteGamesService.h"
#include "platform/store/StoreFixture.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using Score = SqliteGamesService::Score;
using Achievement = SqliteGamesService::Achievement;

// What was stored, without the times (checked on their own).
std::vector<std::pair<std::string, std::int64_t>> Plain(const std::vector<Score>& scores) {
  // Keeps the order in which the service listed the scores, so a comparison with ElementsAre
  // checks that order as well.
  std::vector<std::pair<std::string, std::int64_t>> out;
  for (const Score& s : scores) out.emplace_back(s.leaderboardId, s.score);
  return out;
}
std::vector<std::pair<std::string, double>> Plain(const std::vector<Achievement>& achievements) {
  std::vector<std::pair<std::string, double>> out;
  for (const Achievement& a : achievements) out.emplace_back(a.achievementId, a.progress);
  return out;
}

// Opens the games service on the scratch data folder, sends it reports, and checks what it lists
// back, what it logs and which files it leaves. Reports go through Completes(), which passes in a
// completion, runs one frame and returns the answer. A later run is played by releasing the
// service, so that its file is closed, and opening it again on the same folder. Tests that judge
// the log of one step clear it first.
class SqliteGamesServiceTest : public testing::ServiceFixture {
 protected:
  // The service gets the queue and the log of the current runtime, so it has to be released before
  // Restart() replaces that runtime.
  std::unique_ptr<SqliteGamesService> OpenService() {
    return SqliteGamesService::Open(DataDir(), &settings, runtime().GetQueue(), runtime().GetLog());
  }
  // A completion that records what it was told; `results` stays empty until it has run.
  std::function<void(bool)> Recorder(std::vector<bool>& results) {
    // The vector is held by reference and has to live until the frame in which the completion
    // runs.
    return [&results](bool success) { results.push_back(success); };
  }
  // Reports through `report`, checks that the completion waits for the next frame, and returns
  // what it said.
  bool Completes(const std::function<void(std::function<void(bool)>)>& report) {
    // Starts empty so that three faults can be told apart: a completion inside the call, none in
    // the next frame, and more than one.
    std::vector<bool> results;
    report(Recorder(results));
    EXPECT_THAT(results, IsEmpty()) << "completed inside the call";
    Step();
    EXPECT_EQ(results.size(), 1u) << "not completed in the next frame";
    // The expectation above does not stop the function, so an empty vector is guarded against here
    // and counts as a failed report.
    return !results.empty() && results[0];
  }
  bool SendScore(SqliteGamesService& service, std::int64_t score, const std::string& id) {
    return Completes([&](auto done) { service.ReportScore(score, id, std::move(done)); });
  }
  bool SendProgress(SqliteGamesService& service, const std::string& id, double progress) {
    return Completes([&](auto done) { service.ReportProgress(id, progress, std::move(done)); });
  }
};

TEST_F(SqliteGamesServiceTest, KeepsTheBestScoreAndTheHighestProgressAcrossRuns) {
  auto service = OpenService();
  ASSERT_TRUE(service->IsPersistent());
  EXPECT_TRUE(service->IsSignedIn());
  EXPECT_EQ(service->Path(), DataFile("games.sqlite"));

  EXPECT_TRUE(SendScore(*service, 12, "TvLbqjgqEjuyGGHKjp"));
  EXPECT_TRUE(SendScore(*service, 40, "TvLbqjgqEjuyGGHKjp"));
  EXPECT_TRUE(SendScore(*service, 3, "TvLbOtherBoard0001"));
  EXPECT_TRUE(SendScore(*service, 7, "TvLbqjgqEjuyGGHKjp"));  // accepted, but not a better score
  EXPECT_TRUE(SendProgress(*service, "TvAcRgBtVCpTgCE2f8", 100));
  EXPECT_TRUE(SendProgress(*service, "TvAcRgBtVCpTgCE2f8", 20));  // an unlocked one stays unlocked
  EXPECT_TRUE(SendProgress(*service, "TvAcQrbT9gBGpv3fEo", 37.5));
  EXPECT_TRUE(SendProgress(*service, "TvAcmlVsdxYJoLWjKQ", 250));  // more than all counts as all

  // Used for this run and the next. Identifiers come in byte order, capitals before small letters:
  // "TvLbO" before "TvLbq", and "TvAcQ", "TvAcR", "TvAcm". The board sent 12, 40 and 7 holds 40;
  // the achievement sent 100 and then 20 holds 100, and the one sent 250 is capped at 100.
  const auto expectStored = [](const SqliteGamesService& s) {
    EXPECT_THAT(Plain(s.Scores()),
                ElementsAre(std::pair<std::string, std::int64_t>("TvLbOtherBoard0001", 3),
                            std::pair<std::string, std::int64_t>("TvLbqjgqEjuyGGHKjp", 40)));
    EXPECT_THAT(Plain(s.Achievements()),
                ElementsAre(std::pair<std::string, double>("TvAcQrbT9gBGpv3fEo", 37.5),
                            std::pair<std::string, double>("TvAcRgBtVCpTgCE2f8", 100),
                            std::pair<std::string, double>("TvAcmlVsdxYJoLWjKQ", 100)));
  };
  expectStored(*service);
  for (const Achievement& a : service->Achievements()) {
    EXPECT_TRUE(IsUtcTimestamp(a.reachedAt)) << a.reachedAt;
    // Only full progress unlocks an achievement. The one at 37.5 is the single exception in this
    // list.
    EXPECT_EQ(a.Unlocked(), a.achievementId != "TvAcQrbT9gBGpv3fEo") << a.achievementId;
  }
  for (const Score& s : service->Scores()) EXPECT_TRUE(IsUtcTimestamp(s.reachedAt)) << s.reachedAt;

  // The next run, with a new runtime, finds the same profile.
  service.reset();
  Restart();
  auto reopened = OpenService();
  // An empty path means that the file was accepted as it stood; without this check, a profile
  // moved aside would only show up as missing scores.
  EXPECT_TRUE(reopened->MovedAsidePath().empty());
  EXPECT_THAT(LogLines(), IsEmpty());
  expectStored(*reopened);
}

TEST_F(SqliteGamesServiceTest, IdentifiersAreStoredAsTheyAreWithoutBecomingSql) {
  auto service = OpenService();
  // The quote and bracket would end a value pasted into the text of a statement, and the rest
  // would drop the scores table. Passed as a plain value, the whole text is just an identifier.
  const std::string tricky = "x'); DROP TABLE scores; --";
  EXPECT_TRUE(SendScore(*service, 5, tricky));
  EXPECT_TRUE(SendProgress(*service, tricky, 10));
  EXPECT_THAT(Plain(service->Scores()),
              ElementsAre(std::pair<std::string, std::int64_t>(tricky, 5)));
  EXPECT_THAT(Plain(service->Achievements()),
              ElementsAre(std::pair<std::string, double>(tricky, 10)));
  // The extremes of a 64-bit score survive as they are.
  EXPECT_TRUE(SendScore(*service, std::numeric_limits<std::int64_t>::min(), "low"));
  EXPECT_TRUE(SendScore(*service, std::numeric_limits<std::int64_t>::max(), "high"));
  std::vector<Score> scores = service->Scores();
  // Stops the test if the count is wrong, since the indexing below would otherwise run past the
  // end. "high" sorts before "low" and the tricky identifier comes last, so the largest score is
  // at 0 and the smallest at 1.
  ASSERT_EQ(scores.size(), 3u);
  EXPECT_EQ(scores[0].score, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(scores[1].score, std::numeric_limits<std::int64_t>::min());
}

TEST_F(SqliteGamesServiceTest, ReportsThatCannotCountCompleteWithFalseAndStoreNothing) {
  struct Case {
    const char* what;
    std::string id;
    double progress;
  };
  // Each row has one fault only: the empty identifier comes with a valid 100, and the bad numbers
  // with a valid identifier. NaN needs a row of its own because every ordered comparison with it
  // is false, so a test for values below 0 lets it through.
  const Case cases[] = {
      {"no achievement", "", 100},
      {"progress that is not a number", "TvAcRgBtVCpTgCE2f8", std::nan("")},
      {"negative progress", "TvAcRgBtVCpTgCE2f8", -1},
  };
  auto service = OpenService();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(SendProgress(*service, c.id, c.progress));
  }
  EXPECT_FALSE(SendScore(*service, 10, ""));
  // Refused reports must leave no row behind, not even one with an empty identifier or a progress
  // of 0.
  EXPECT_THAT(service->Scores(), IsEmpty());
  EXPECT_THAT(service->Achievements(), IsEmpty());
}

TEST_F(SqliteGamesServiceTest, ASignedOutProfileCompletesEveryReportWithFalseAndStoresNothing) {
  // Set before the service is opened. To change sides, the test later releases the service, sets
  // "true" and opens a new one.
  settings.Override(SqliteGamesService::kSignedInSetting, "false");
  auto service = OpenService();
  EXPECT_FALSE(service->IsSignedIn());
  // Being signed out does not swallow the report: its completion still arrives in the next frame,
  // with false.
  EXPECT_FALSE(SendScore(*service, 9, "TvLbqjgqEjuyGGHKjp"));
  EXPECT_FALSE(SendProgress(*service, "TvAcRgBtVCpTgCE2f8", 100));
  ClearLog();
  service->ShowAchievementsUI();
  service->ShowLeaderboardUI();
  EXPECT_THAT(LogLines(), ElementsAre("games service: achievements: not signed in",
                                      "games service: leaderboard: not signed in"));

  // Signed in in the next run: the signed-out reports left nothing behind.
  service.reset();
  settings.Override(SqliteGamesService::kSignedInSetting, "true");
  auto signedIn = OpenService();
  EXPECT_TRUE(signedIn->IsSignedIn());
  EXPECT_THAT(signedIn->Scores(), IsEmpty());
  EXPECT_THAT(signedIn->Achievements(), IsEmpty());
}

TEST_F(SqliteGamesServiceTest, WithoutSettingsTheProfileSignsItselfIn) {
  // Null settings are allowed, and the profile then behaves as if signing in had not been turned
  // off.
  auto service =
      SqliteGamesService::Open(DataDir(), nullptr, runtime().GetQueue(), runtime().GetLog());
  EXPECT_TRUE(service->IsSignedIn());
  EXPECT_TRUE(SendScore(*service, 1, "TvLbqjgqEjuyGGHKjp"));
}

TEST_F(SqliteGamesServiceTest, TheScreensListWhatIsStored) {
  auto service = OpenService();
  ClearLog();
  service->ShowAchievementsUI();
  service->ShowLeaderboardUI();
  EXPECT_THAT(LogLines(),
              ElementsAre("games service: achievements: none", "games service: leaderboard: none"));

  // Sent in the opposite order to the listing, which goes by identifier, so the expected line also
  // checks the sorting. Progress is written without needless decimals: 37.5% but 100%.
  SendProgress(*service, "TvAcRgBtVCpTgCE2f8", 100);
  SendProgress(*service, "TvAcQrbT9gBGpv3fEo", 37.5);
  SendScore(*service, 40, "TvLbqjgqEjuyGGHKjp");
  ClearLog();
  service->ShowAchievementsUI();
  service->ShowLeaderboardUI();
  EXPECT_THAT(LogLines(), ElementsAre("games service: achievements: TvAcQrbT9gBGpv3fEo 37.5%, "
                                      "TvAcRgBtVCpTgCE2f8 100%",
                                      "games service: leaderboard: TvLbqjgqEjuyGGHKjp 40"));
}

TEST_F(SqliteGamesServiceTest, ADamagedFileIsMovedAsideAndAFreshProfileStarts) {
  // `damage` receives the path of a profile that does not exist yet and has to leave a broken one
  // behind, with every service it opened closed again.
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> damage;
  };
  const std::vector<Case> cases = {
      {"junk where the database should be",
       [](const std::string& path) {
         testing::WriteBytes(path, std::string(4096, 'j'));
         // The junk log beside the junk file makes this row also check that the two are moved
         // together.
         testing::WriteBytes(path + "-wal", std::string(1024, 'w'));
       }},
      {"a database whose table has another shape",
       [](const std::string& path) {
         testing::RawStore raw(path);
         // This is a readable SQLite database, and its table even has a name the profile uses;
         // only its columns differ. Opening it raises no error, so the service has to compare the
         // layout itself.
         raw.Exec("CREATE TABLE scores(leaderboard TEXT, score REAL)");
       }},
      {"half of a database",
       [&](const std::string& path) {
         {
           // The inner block closes the service before the file is cut. The 200 boards fill the
           // database, so that the missing half takes stored content with it.
           auto good = OpenService();
           for (int i = 0; i < 200; ++i) SendScore(*good, i, fmt::format("board-{:04}", i));
         }
         fs::resize_file(path, fs::file_size(path) / 2);
       }},
      {"a junk write-ahead log beside a good database",
       [&](const std::string& path) {
         {
           auto good = OpenService();
           SendScore(*good, 5, "TvLbqjgqEjuyGGHKjp");
         }
         // Written after the service has closed, because SQLite normally removes its write-ahead
         // log when the last connection goes. The database itself is good here, yet the pair is
         // still treated as damaged and moved as one.
         testing::WriteBytes(path + "-wal", std::string(8192, 'w'));
         testing::WriteBytes(path + "-shm", std::string(32768, 's'));
       }},
      // SQLite opens the profile, but every report fails, on every run.
      {"a folder where the -shm should be",
       [&](const std::string& path) {
         // The temporary service is destroyed at the end of this statement, which leaves a valid,
         // closed profile to spoil.
         OpenService();
         fs::create_directory(path + "-shm");
       }},
      // It would wipe the achievements at the next score.
      {"a trigger planted beside the tables",
       [&](const std::string& path) {
         OpenService();
         testing::RawStore(path).Exec(
             "CREATE TRIGGER wipe AFTER INSERT ON scores BEGIN DELETE FROM achievements; END");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the folder completely, including the files moved aside and the -shm folder of
    // earlier rows, which would otherwise spoil the next profile.
    fs::remove_all(DataDir());
    fs::create_directories(DataDir());
    const std::string path = DataFile("games.sqlite");
    c.damage(path);
    // Read before the service opens, since opening is what moves the file. The copy shows later
    // that the damaged bytes were kept exactly and not repaired or rewritten.
    const std::string before = testing::ReadBytes(path);
    const bool hadLog = fs::exists(path + "-wal");
    const std::string logBefore = hadLog ? testing::ReadBytes(path + "-wal") : std::string();
    ClearLog();

    auto service = OpenService();
    ASSERT_TRUE(service->IsPersistent());
    const std::string aside = service->MovedAsidePath();
    // Only the start of the name is fixed; what follows ".damaged-" is taken from the service and
    // then looked for in the log line.
    EXPECT_THAT(aside, StartsWith(path + ".damaged-"));
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_THAT(LogLines()[0], StartsWith("games service: " + path + " could not be used ("));
    EXPECT_THAT(LogLines()[0], HasSubstr("moved it to " + aside));
    EXPECT_TRUE(testing::SameBytes(testing::ReadBytes(aside), before));
    if (hadLog) {
      // The log went with its file: the fresh profile must never read it.
      EXPECT_TRUE(testing::SameBytes(testing::ReadBytes(aside + "-wal"), logBefore));
      EXPECT_FALSE(testing::SameBytes(testing::ReadBytes(path + "-wal"), logBefore));
    }

    EXPECT_THAT(service->Scores(), IsEmpty());
    EXPECT_TRUE(SendScore(*service, 1, "TvLbqjgqEjuyGGHKjp"));
    // The second run shows that the replacement is a sound profile. If the cause had stayed in
    // place, this run would move a file aside again and lose the score just sent.
    service.reset();
    ClearLog();
    auto reopened = OpenService();
    EXPECT_TRUE(reopened->MovedAsidePath().empty());
    EXPECT_THAT(LogLines(), IsEmpty());
    EXPECT_EQ(reopened->Scores().size(), 1u);
  }
}

TEST_F(SqliteGamesServiceTest, AFileOfNoBytesStartsAFreshProfileAndTheLogSaysItWasEmpty) {
  // SQLite takes a file of no bytes for a new, empty database, so nothing has to be moved aside.
  // The log line is then the only sign that an earlier profile may have been lost.
  const std::string path = folder.Write("data/games.sqlite", "");
  auto service = OpenService();
  ASSERT_TRUE(service->IsPersistent());
  EXPECT_TRUE(service->MovedAsidePath().empty());
  ASSERT_EQ(LogLines().size(), 1u);
  EXPECT_THAT(LogLines()[0], StartsWith("games service: " + path));
  EXPECT_THAT(LogLines()[0], HasSubstr("empty (0 bytes)"));
  EXPECT_TRUE(SendScore(*service, 4, "TvLbqjgqEjuyGGHKjp"));
  service.reset();
  ClearLog();
  auto reopened = OpenService();
  // The score has given the file content, so the next run opens it without the notice about an
  // empty file.
  EXPECT_THAT(LogLines(), IsEmpty());
  EXPECT_EQ(Plain(reopened->Scores()),
            (std::vector<std::pair<std::string, std::int64_t>>{{"TvLbqjgqEjuyGGHKjp", 4}}));
}

TEST_F(SqliteGamesServiceTest, AFileThatPermissionsRefuseIsKeptAndTheProfileLivesInMemory) {
  // `restrict` and `refused` run under different users. Root is not held back by permission bits,
  // so only the unprivileged child can tell whether the restriction works.
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> restrict;  // as root
    std::function<bool(const std::string& path)> refused;   // in the unprivileged child
    // Decides two later expectations: the wording of the log line, and whether the score of 5 from
    // the file appears in the list.
    bool readable;                                          // the board kept in the file is listed
  };
  const std::vector<Case> cases = {
      {"a profile that cannot be read",
       [](const std::string& path) { fs::permissions(path, fs::perms::none); },
       [](const std::string& path) { return testing::Refused(path, O_RDONLY); }, false},
      {"a profile in a folder that cannot be written",
       [this](const std::string&) {
         // The profile can still be read, but no file can be created beside it, which SQLite needs
         // for its journal or log when it writes.
         fs::permissions(DataDir(), fs::perms::owner_read | fs::perms::owner_exec);
       },
       [this](const std::string&) {
         // Tries to create a new file, because the right that was taken away belongs to the folder
         // and not to the profile.
         return testing::Refused(DataFile("probe"), O_CREAT | O_WRONLY);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An earlier row may have left the folder without write permission, which an owner other than
    // root needs in order to empty it.
    fs::permissions(DataDir(), fs::perms::owner_all);
    fs::remove_all(DataDir());
    fs::create_directories(DataDir());
    const std::string path = DataFile("games.sqlite");
    {
      // The block closes the profile before its permissions change, so no open handle from this
      // service gets around them.
      auto good = OpenService();
      SendScore(*good, 5, "TvLbKeptInTheFile0");
    }
    c.restrict(path);
    // Taken after the restriction, so the comparison at the end of the row shows only what the
    // unprivileged run did to the folder.
    const auto before = testing::Snapshot(DataDir());
    ClearLog();

    // The function runs in a child process, where a failed expectation would not reach this test.
    // It therefore gathers plain facts into JSON text, and the parent judges them once the text
    // has come back.
    const std::string report = testing::AsUnprivilegedUser(DataDir(), [&] {
      nlohmann::json out;
      out["refused"] = c.refused(path);
      auto service = OpenService();
      out["persistent"] = service->IsPersistent();
      out["movedAside"] = service->MovedAsidePath();
      std::vector<bool> results;
      // Both completions write to the same vector and a single frame follows, so {true, true} also
      // shows that one frame completes every waiting report.
      service->ReportScore(9, "TvLbqjgqEjuyGGHKjp", Recorder(results));
      service->ReportProgress("TvAcRgBtVCpTgCE2f8", 100, Recorder(results));
      Step();
      out["results"] = results;
      out["scores"] = nlohmann::json::object();
      for (const Score& score : service->Scores()) out["scores"][score.leaderboardId] = score.score;
      out["achievements"] = service->Achievements().size();
      out["lines"] = LogLines();
      return out.dump();
    });
    // Parses without exceptions: text that is not JSON gives a discarded value, which is not an
    // object and so ends in the failure below.
    const nlohmann::json got = nlohmann::json::parse(report, nullptr, false);
    // Each case goes on to the next when it fails, so one run shows every case that does.
    if (!got.is_object() || !got.value("refused", false)) {
      ADD_FAILURE() << "the case refuses nothing to the unprivileged user, or it did not report: "
                    << report;
      continue;
    }

    EXPECT_FALSE(got["persistent"].get<bool>());
    EXPECT_EQ(got["movedAside"], "");
    EXPECT_EQ(got["lines"].size(), 1u) << got["lines"].dump();
    // The size check above does not stop the test, so a child that logged nothing must not lead to
    // indexing an empty array.
    const std::string line = got["lines"].empty() ? "" : got["lines"][0];
    EXPECT_THAT(line,
                StartsWith("games service: cannot use " + path + " for lack of permission ("));
    EXPECT_THAT(line, HasSubstr(c.readable ? "starting from what it holds" : "starting empty"));
    // The run keeps what it is told, in memory.
    EXPECT_EQ(got["results"], nlohmann::json({true, true}));
    // The run's own score of 9 is always there. The 5 joins it only where the file could be read,
    // because the profile in memory then starts from a copy of what the file holds.
    nlohmann::json scores = {{"TvLbqjgqEjuyGGHKjp", 9}};
    if (c.readable) scores["TvLbKeptInTheFile0"] = 5;
    EXPECT_EQ(got["scores"], scores);
    EXPECT_EQ(got["achievements"], 1);
    // The file is neither moved aside nor changed: lack of permission does not mean damage, and
    // the profile may be usable again in a later run.
    EXPECT_EQ(testing::Snapshot(DataDir()), before);
  }
  // Gives the owner full rights again, so that the scratch folder can be removed after the test.
  fs::permissions(DataDir(), fs::perms::owner_all);
}

TEST_F(SqliteGamesServiceTest, WithoutAFileToKeepEveryReportCompletesWithFalse) {
  // A regular file stands where a parent folder is needed, so "not-a-folder/data" cannot be
  // created whatever the user's rights. The second round uses an empty folder name instead.
  const std::string blocker = folder.Write("not-a-folder", "x");
  for (const std::string& dataDir : {blocker + "/data", std::string()}) {
    SCOPED_TRACE(dataDir);
    ClearLog();
    auto service =
        SqliteGamesService::Open(dataDir, &settings, runtime().GetQueue(), runtime().GetLog());
    EXPECT_FALSE(service->IsPersistent());
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_THAT(LogLines()[0], StartsWith("games service: cannot keep "));
    EXPECT_THAT(LogLines()[0], HasSubstr("achievements and scores will not be stored"));
    // The profile is signed in, so the false answers below come from having no place to store
    // anything. This differs from a file refused by permissions, where reports are kept in memory
    // and complete with true.
    EXPECT_TRUE(service->IsSignedIn());
    EXPECT_FALSE(SendScore(*service, 3, "TvLbqjgqEjuyGGHKjp"));
    EXPECT_FALSE(SendProgress(*service, "TvAcRgBtVCpTgCE2f8", 100));
    EXPECT_THAT(service->Scores(), IsEmpty());
  }
}

}  // namespace
}  // namespace tovel
