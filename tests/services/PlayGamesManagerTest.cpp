// The games-service front: what each operation answers and hands over, signed in and signed
// out, through a recording service and through the desktop's own profile.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/services/GamesService.h"
#include "platform/services/ServiceFixture.h"
#include "platform/services/SqliteGamesService.h"
#include "services/PlayGamesManager.h"

namespace tovel {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Writes every call into `events`, where the fixture also writes the log lines, so their order
// shows. Completions are posted like a real service's.
class RecordingGamesService final : public GamesService {
 public:
  // Only a reference is kept, so the vector has to outlive the service.
  explicit RecordingGamesService(std::vector<std::string>& events) : _events(events) {}

  bool IsSignedIn() const override {
    // Counted before the hook runs, so a query made from inside the hook is counted as well. The
    // counter is mutable because this method is const.
    ++signedInQueries;
    if (onIsSignedIn) onIsSignedIn();
    return signedIn;
  }
  void ReportScore(std::int64_t score, const std::string& leaderboardId,
                   std::function<void(bool)> done) override {
    _events.push_back(fmt::format("ReportScore {} {}", score, leaderboardId));
    Post(std::move(done));
  }
  void ReportProgress(const std::string& achievementId, double progress,
                      std::function<void(bool)> done) override {
    _events.push_back(fmt::format("ReportProgress {} {}", achievementId, progress));
    Post(std::move(done));
  }
  void ShowAchievementsUI() override { _events.push_back("ShowAchievementsUI"); }
  void ShowLeaderboardUI() override { _events.push_back("ShowLeaderboardUI"); }

  bool signedIn = true;
  mutable int signedInQueries = 0;
  std::function<void()> onIsSignedIn;

 private:
  // The completion runs later from the runtime's queue, not inside the call, so a runtime must
  // exist when this is reached. It reports failure on purpose of contrast: the operations are
  // still expected to return 0, which shows that their result means handed over, not completed.
  void Post(std::function<void(bool)> done) {
    Runtime::Current()->GetQueue().Post([done = std::move(done)] { done(false); });
  }
  std::vector<std::string>& _events;
};

class PlayGamesManagerTest : public testing::ServiceFixture {
 protected:
  // Log lines and service calls go into the same vector, which is what lets a test check that a
  // line was logged before the service was called.
  PlayGamesManagerTest() {
    runtime().GetLog().AddSink([this](std::string_view line) { events.emplace_back(line); });
    runtime().Services().games = &service;
  }

  PlayGamesManager& manager = PlayGamesManager::Instance();
  // Must stay declared above `service`, which takes a reference to it: members are built in this
  // order and destroyed in reverse.
  std::vector<std::string> events;
  RecordingGamesService service{events};
};

// Wraps an operation as a call that returns its result, so the same loops can run every operation
// through each state of the service.
struct OperationCase {
  const char* name;
  std::function<int(PlayGamesManager&)> call;
  std::vector<std::string> signedInEvents;   // what reaches the service (and the log), in order
  std::vector<std::string> signedOutEvents;  // the same without a sign-in
};

// PostLeaderboard is the one operation that logs, and it does so signed in or not, before anything
// reaches the service. Its score doesn't fit in 32 bits, so a narrowing on the way would change
// the expected text. Unlocking is handed over as progress of 100.
const std::vector<OperationCase>& Operations() {
  static const std::vector<OperationCase> cases = {
      {"PostLeaderboard",
       [](PlayGamesManager& m) { return m.PostLeaderboard("TvLbqjgqEjuyGGHKjp", 1234567890123); },
       {"Post leaderboard 1234567890123", "ReportScore 1234567890123 TvLbqjgqEjuyGGHKjp"},
       {"Post leaderboard 1234567890123"}},
      {"UnlockAchievement",
       [](PlayGamesManager& m) { return m.UnlockAchievement("TvAcRgBtVCpTgCE2f8"); },
       {"ReportProgress TvAcRgBtVCpTgCE2f8 100"},
       {}},
      {"ShowLeaderboard",
       [](PlayGamesManager& m) { return m.ShowLeaderboard(); },
       {"ShowLeaderboardUI"},
       {}},
      {"ShowAchievement",
       [](PlayGamesManager& m) { return m.ShowAchievement(); },
       {"ShowAchievementsUI"},
       {}},
  };
  return cases;
}

// Runs the whole table signed in and then signed out. The result is 0 when the call was handed
// over and -1 when it was not, and the events show what actually arrived.
TEST_F(PlayGamesManagerTest, EveryOperationHandsOverOnlyWhenSignedIn) {
  for (bool signedIn : {true, false}) {
    service.signedIn = signedIn;
    for (const OperationCase& c : Operations()) {
      SCOPED_TRACE(std::string(c.name) + (signedIn ? " signed in" : " signed out"));
      events.clear();
      service.signedInQueries = 0;
      EXPECT_EQ(c.call(manager), signedIn ? 0 : -1);
      // Each operation asks for the sign-in state exactly once, so one answer decides the whole
      // call.
      EXPECT_EQ(service.signedInQueries, 1);
      EXPECT_THAT(events, ElementsAreArray(signedIn ? c.signedInEvents : c.signedOutEvents));
      // Nothing was queued for later: a later frame hands nothing over.
      events.clear();
      // Running further frames also gives the posted completions their turn, and those must not
      // log or call anything either.
      Step(2);
      EXPECT_THAT(events, IsEmpty());
    }
  }
}

// Takes away first the service and then the runtime itself. Both have to look like being signed
// out, with -1 from each operation and no crash.
TEST_F(PlayGamesManagerTest, WithoutAServiceOrARuntimeNobodyIsSignedIn) {
  runtime().Services().games = nullptr;
  for (const OperationCase& c : Operations()) {
    SCOPED_TRACE(c.name);
    events.clear();
    EXPECT_EQ(c.call(manager), -1);
    // Same events as when signed out: the leaderboard line is still logged although there is no
    // service to post to.
    EXPECT_THAT(events, ElementsAreArray(c.signedOutEvents));
  }
  // With nobody to ask, the sign-in must still end and leave the waiting state cleared.
  manager.SignIn();
  EXPECT_FALSE(manager.IsWaitingLogin());

  // GoogleTest calls TearDown again after the test body, so the fixture's version has to cope with
  // running twice.
  TearDown();  // no runtime from here on
  ASSERT_EQ(Runtime::Current(), nullptr);
  for (const OperationCase& c : Operations()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(manager), -1);
  }
}

// Unlike the other operations, this one answers -1 even when signed in, and it logs nothing. The
// cases include an empty identifier and a zero and a negative step, so the answer doesn't depend
// on the arguments.
TEST_F(PlayGamesManagerTest, IncreaseAchievementNeverReachesTheService) {
  struct Case {
    std::string id;
    int step;
  };
  const Case cases[] = {{"TvAcv7HmroQsTLiKoA", 1}, {"TvAcCxD62c37UEtIt3", 125}, {"", 0}, {"x", -5}};
  for (bool signedIn : {true, false}) {
    service.signedIn = signedIn;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.id + " " + std::to_string(c.step));
      events.clear();
      EXPECT_EQ(manager.IncreaseAchievement(c.id, c.step), -1);
      Step();
      EXPECT_THAT(events, IsEmpty());
    }
  }
}

// The hook runs while the first SignIn is asking the service, so it sees the waiting state from
// inside and tries to sign in again. The inner call has to return without a query; if it asked
// again, the hook would run again and the calls would nest without end.
TEST_F(PlayGamesManagerTest, SignInAsksOnceAndASignInDuringItReturnsAtOnce) {
  std::vector<bool> waitingInside;
  service.onIsSignedIn = [&] {
    waitingInside.push_back(manager.IsWaitingLogin());
    manager.SignIn();  // the service calling back while the first one runs
  };
  EXPECT_FALSE(manager.IsWaitingLogin());
  manager.SignIn();
  EXPECT_EQ(service.signedInQueries, 1) << "the inner SignIn asked the service again";
  EXPECT_THAT(waitingInside, ElementsAre(true));
  EXPECT_FALSE(manager.IsWaitingLogin());

  // Over, so the next one asks again; signed out or not, nothing else happens.
  service.signedIn = false;
  manager.SignIn();
  // The hook is still installed, so this sign-in is nested too, yet the count rises only from 1 to
  // 2.
  EXPECT_EQ(service.signedInQueries, 2);
  EXPECT_FALSE(manager.IsWaitingLogin());
  EXPECT_THAT(events, IsEmpty());
}

// Goes through linking, signing in, signing out and a frame with a listener registered, and
// expects no callback from any of them.
TEST_F(PlayGamesManagerTest, ListenersAreAcceptedAndNeverCalled) {
  struct Listener : PlayGamesManagerListener {
    void OnSignIn(bool) override { ++calls; }
    int calls = 0;
  } listener;
  manager.ForceLink();
  manager.AddListener(&listener);
  manager.SignIn();
  manager.SignOut();
  Step();
  // The manager was given a pointer to a local object, so the listener is taken out before that
  // object goes away.
  manager.RemoveListener(&listener);
  EXPECT_EQ(listener.calls, 0);
}

// With the desktop's own profile: what the front hands over is what gets stored.
TEST_F(PlayGamesManagerTest, TheLocalProfileStoresWhatTheFrontPostsOnlyWhenSignedIn) {
  // Signed out comes first because both rounds open a profile in the same data folder. The other
  // way round, what the signed-in round stored could still be there when the signed-out one
  // expects nothing.
  for (const char* signedIn : {"false", "true"}) {
    SCOPED_TRACE(signedIn);
    settings.Override(SqliteGamesService::kSignedInSetting, signedIn);
    auto profile =
        SqliteGamesService::Open(DataDir(), &settings, runtime().GetQueue(), runtime().GetLog());
    runtime().Services().games = profile.get();
    const int expected = std::string(signedIn) == "true" ? 0 : -1;
    // Drops whatever was logged while opening the profile, so the first line and the line count
    // below belong to the operations alone.
    ClearLog();
    EXPECT_EQ(manager.PostLeaderboard("TvLbqjgqEjuyGGHKjp", 17), expected);
    EXPECT_EQ(manager.UnlockAchievement("TvAcRgBtVCpTgCE2f8"), expected);
    EXPECT_EQ(manager.ShowAchievement(), expected);
    Step();
    // Logged in both rounds, ahead of any line from the service. Signed out, it is also the only
    // line.
    EXPECT_EQ(LogLines().front(), "Post leaderboard 17");
    if (expected == 0) {
      ASSERT_EQ(profile->Scores().size(), 1u);
      EXPECT_EQ(profile->Scores()[0].score, 17);
      ASSERT_EQ(profile->Achievements().size(), 1u);
      EXPECT_TRUE(profile->Achievements()[0].Unlocked());
      // The line comes from ShowAchievement, so it shows that the unlock was already recorded when
      // the list was shown.
      EXPECT_TRUE(LogHas("games service: achievements: TvAcRgBtVCpTgCE2f8 100%"));
    } else {
      EXPECT_THAT(profile->Scores(), IsEmpty());
      EXPECT_THAT(profile->Achievements(), IsEmpty());
      EXPECT_EQ(LogLines().size(), 1u);
    }
    // The runtime holds a plain pointer, and `profile` is destroyed at the end of this round, so
    // the pointer is cleared first.
    runtime().Services().games = nullptr;
  }
}

}  // namespace
}  // namespace tovel
