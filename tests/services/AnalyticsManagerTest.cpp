// The dispatcher on its own, with small providers of the test's that record what reaches them:
// registration, the advertising identifier, the readiness check with its lines, and dispatch.

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/core/Log.h"
#include "platform/services/AdvertisingIdService.h"
#include "services/AnalyticsFixture.h"
#include "services/AnalyticsManager.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Vantor::Pairs;
using Vantor::Analytics::AnalyticsManager;
using Vantor::Analytics::AnalyticsProviderBase;
using Vantor::Helper::MakePair;
using State = AnalyticsProviderBase::State;

// Registers when created, like the real providers; logs each event it receives, so the order
// against the dispatcher's own lines shows, and keeps the parameters.
class FakeProvider : public AnalyticsProviderBase {
 public:
  // State and requirement are set in the constructor, so they are already in place when Awake
  // registers the provider.
  FakeProvider(std::string name, State state, bool required) : _name(std::move(name)) {
    m_State.store(state);
    m_Require = required;
  }
  // The tests find the registration lines in the log right after AddComponent, with no step
  // between: a provider is registered by the time AddComponent returns.
  void Awake() override { AnalyticsManager::AddAnalyticsProvider(*this); }
  std::string_view ClassName() const override { return _name; }
  // The pairs arrive by value, so this provider can move its own copy into received without
  // touching what another provider gets.
  void LogEvent(EventID ID, Pairs params) override {
    tovel::Log::Line(_name + " received " + EventName(ID));
    received.push_back(std::move(params));
  }
  // Changes the state after registration, as a provider that finishes starting late would; the
  // dispatcher has to read it afresh on each event.
  void Set(State state) { m_State.store(state); }

  std::vector<Pairs> received;

 private:
  std::string _name;
};
class FakeA : public FakeProvider {
 public:
  explicit FakeA(State state = State::Initialized, bool required = true)
      : FakeProvider("FakeA", state, required) {}

 protected:
  // Lets a derived class give a class name of its own while keeping FakeA's defaults, ready and
  // required.
  explicit FakeA(std::string name) : FakeProvider(std::move(name), State::Initialized, true) {}
};
class FakeB : public FakeProvider {
 public:
  explicit FakeB(State state = State::Initialized, bool required = true)
      : FakeProvider("FakeB", state, required) {}
};
// Another class, though derived from FakeA: not a duplicate of it.
class FakeAPlus : public FakeA {
 public:
  FakeAPlus() : FakeA("FakeAPlus") {}
};

const char* kFirst =
    "[VantorAnalytics] This is your first analytics manager. Initializing container.";
const char* kRequesting = "[VantorAnalytics] Requesting advertising identifier.";
const char* kRefused =
    "[VantorAnalytics] Unable to log event, at least one [Required] provider has failed to "
    "initialize.";

// Adds a second way to learn the advertising identifier: from the file the service keeps, not from
// the manager whose answer is under test.
class AnalyticsManagerTest : public tovel::testing::AnalyticsFixture {
 protected:
  // The extraction stops at white space, so a line end after the identifier is left out. A missing
  // file gives an empty string.
  std::string KeptIdentifier() const {
    std::ifstream in(DataFile(tovel::AdvertisingIdService::kFile));
    std::string id;
    in >> id;
    return id;
  }
};

TEST_F(AnalyticsManagerTest, TheFirstRegistrationCreatesTheRegistryAndAsksForTheIdentifier) {
  tovel::Object& holder = Make("Analytics");
  FakeA& a = holder.AddComponent<FakeA>();
  // The second registration adds no line: the container is set up and the identifier requested
  // once, by the first provider.
  FakeB& b = holder.AddComponent<FakeB>();
  EXPECT_THAT(LogLines(), ElementsAre(kFirst, kRequesting));
  EXPECT_THAT(AnalyticsManager::RegisteredProviders(),
              ElementsAre(static_cast<AnalyticsProviderBase*>(&a), &b));
  // The request is out but its answer waits in the queue, so the identifier is none, not an empty
  // string.
  EXPECT_EQ(AnalyticsManager::GetAdvertisingIdentifier(), std::nullopt);

  Step();  // the answer comes through the main-thread queue
  std::string id = KeptIdentifier();
  ASSERT_TRUE(tovel::AdvertisingIdService::IsIdentifier(id)) << id;
  EXPECT_EQ(AnalyticsManager::GetAdvertisingIdentifier(), std::optional<std::string>(id));
  EXPECT_THAT(LogLines(),
              ElementsAre(kFirst, kRequesting, "[VantorAnalytics] Your advertising ID is " + id));
}

TEST_F(AnalyticsManagerTest, ASecondProviderOfTheSameClassIsRefusedAndTheFirstStays) {
  tovel::Object& holder = Make("Analytics");
  FakeA& a = holder.AddComponent<FakeA>();
  FakeB& b = holder.AddComponent<FakeB>();
  ClearLog();
  // Its Awake runs and is refused, yet the component itself stays in the world; it merely isn't in
  // the registry and so gets no events.
  FakeA& copy = Make("Copy").AddComponent<FakeA>();
  FakeAPlus& plus = Make("Plus").AddComponent<FakeAPlus>();
  EXPECT_THAT(LogLines(), ElementsAre("[VantorAnalytics] Failed to add duplicate manager instance: "
                                      "Vantor.Analytics.FakeA"));
  EXPECT_THAT(AnalyticsManager::RegisteredProviders(),
              ElementsAre(static_cast<AnalyticsProviderBase*>(&a), &b, &plus));

  AnalyticsManager::LogEvent(EventID::clicked_hint, {MakePair("hint_cost", "125")});
  EXPECT_EQ(a.received.size(), 1u);
  EXPECT_THAT(copy.received, IsEmpty());
  EXPECT_EQ(plus.received.size(), 1u);
}

// Two providers' states, the exact lines one event must write, and which of the two receives it.
struct ReadinessCase {
  const char* name;
  State a;
  bool aRequired;
  State b;
  bool bRequired;
  std::vector<std::string> lines;
  bool aReceives, bReceives;
};

TEST_F(AnalyticsManagerTest, TheReadinessCheckWritesItsLinesAndARequiredFailureBlocksAll) {
  const std::string logged = "[VantorAnalytics] Logging event: replayed_game";
  // Failed and Deferred count the same. If the provider is required, the check stops there and
  // nobody receives the event, not even a ready provider before it: in "required one failed
  // second" FakeA gets nothing. If it is optional, it is passed over with a line. A provider still
  // at Default is passed over too, required or not. All check lines come before the first
  // "received", so the check finishes before dispatch begins.
  const std::vector<ReadinessCase> cases = {
      {"both ready",
       State::Initialized,
       true,
       State::Initialized,
       true,
       {"FakeA received replayed_game", "FakeB received replayed_game", logged},
       true,
       true},
      {"one still starting",
       State::Initialized,
       true,
       State::Default,
       true,
       {"[VantorAnalytics]FakeB has not been initialized at all.", "FakeA received replayed_game",
        logged},
       true,
       false},
      {"required one failed first",  // answers at once: FakeB is never looked at
       State::Failed,
       true,
       State::Default,
       true,
       {"[VantorAnalytics]FakeA failed to initialize and is a [Required] manager.", kRefused},
       false,
       false},
      {"required one failed second",
       State::Initialized,
       true,
       State::Failed,
       true,
       {"[VantorAnalytics]FakeB failed to initialize and is a [Required] manager.", kRefused},
       false,
       false},
      {"deferred counts as failed",
       State::Default,
       true,
       State::Deferred,
       true,
       {"[VantorAnalytics]FakeA has not been initialized at all.",
        "[VantorAnalytics]FakeB failed to initialize and is a [Required] manager.", kRefused},
       false,
       false},
      {"optional one failed",
       State::Failed,
       false,
       State::Initialized,
       true,
       {"[VantorAnalytics]FakeA failed to initialize.", "FakeB received replayed_game", logged},
       false,
       true},
      {"optional one deferred",
       State::Initialized,
       true,
       State::Deferred,
       false,
       {"[VantorAnalytics]FakeB failed to initialize.", "FakeA received replayed_game", logged},
       true,
       false},
      {"none ready, none failed",
       State::Default,
       true,
       State::Default,
       false,
       {"[VantorAnalytics]FakeA has not been initialized at all.",
        "[VantorAnalytics]FakeB has not been initialized at all.", logged},
       false,
       false},
  };
  for (const ReadinessCase& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    // The registry is process-wide and isn't tied to the runtime, so a restart alone could leave
    // the last case's FakeA registered and the new one would be refused as a duplicate.
    Vantor::Analytics::detail::ResetAnalyticsManagerForTesting();
    tovel::Object& holder = Make("Analytics");
    FakeA& a = holder.AddComponent<FakeA>(c.a, c.aRequired);
    FakeB& b = holder.AddComponent<FakeB>(c.b, c.bRequired);
    // Drops the registration lines, so the comparison below covers the event alone.
    ClearLog();
    AnalyticsManager::LogEvent(EventID::replayed_game,
                               {MakePair("level_no", "2"), MakePair("chap_no", "1")});
    // The order counts: check lines, then deliveries, then the closing "Logging event" line. That
    // line is written even when no provider was ready, as in "none ready, none failed".
    EXPECT_THAT(LogLines(), ElementsAreArray(c.lines));
    EXPECT_EQ(a.received.size(), c.aReceives ? 1u : 0u);
    EXPECT_EQ(b.received.size(), c.bReceives ? 1u : 0u);

    // The check runs again on every event, lines and all.
    ClearLog();
    // Nothing is remembered from the first event: a provider reported once is reported again, so
    // the number of lines is the same.
    AnalyticsManager::LogEvent(EventID::replayed_game, {});
    EXPECT_EQ(LogLines().size(), c.lines.size());
  }
}

TEST_F(AnalyticsManagerTest, AProviderThatBecomesReadyReceivesTheEventsFromThenOn) {
  tovel::Object& holder = Make("Analytics");
  FakeA& a = holder.AddComponent<FakeA>(State::Default);
  AnalyticsManager::LogEvent(EventID::viewed_ad, {});
  // Two events are sent and one is received. The event from before this change is gone for this
  // provider, not delivered late.
  a.Set(State::Initialized);
  AnalyticsManager::LogEvent(EventID::clicked_nextgame, {});
  ASSERT_EQ(a.received.size(), 1u);  // nothing is queued for it
  EXPECT_TRUE(LogHas("FakeA received clicked_nextgame"));
}

TEST_F(AnalyticsManagerTest, EveryProviderGetsTheCallersPairsThenGadidAndTheCallersStayAsTheyWere) {
  tovel::Object& holder = Make("Analytics");
  FakeA& a = holder.AddComponent<FakeA>();
  FakeB& b = holder.AddComponent<FakeB>();

  // Before the platform's answer the identifier is none.
  const Pairs params = {MakePair("chap_no", "2"), MakePair("level_no", "5"),
                        MakePair("time_spent", "31.25")};
  // Kept to compare with afterwards: the dispatcher adds gadid to a list of its own, and the
  // caller's three pairs must not grow to four.
  const Pairs copy = params;
  AnalyticsManager::LogEvent(EventID::level_completed, params);
  EXPECT_EQ(params, copy);
  Pairs withNone = params;
  // The pair is sent with no value and isn't left out, so providers see a gadid key at the end
  // whether or not the identifier is known.
  withNone.push_back(MakePair("gadid", std::nullopt));
  EXPECT_THAT(a.received, ElementsAre(withNone));
  EXPECT_THAT(b.received, ElementsAre(withNone));

  // This frame delivers the platform's answer; from here on the same call carries the kept
  // identifier.
  Step();
  std::string id = KeptIdentifier();
  ClearLog();
  AnalyticsManager::LogEvent(EventID::level_completed, params);
  Pairs withId = params;
  withId.push_back(MakePair("gadid", id));
  EXPECT_EQ(a.received.back(), withId);
  EXPECT_EQ(b.received.back(), withId);
  EXPECT_THAT(LogLines(),
              ElementsAre("FakeA received level_completed", "FakeB received level_completed",
                          "[VantorAnalytics] Logging event: level_completed"));

  // Without parameters the list isn't empty either: gadid is its one pair.
  AnalyticsManager::LogEvent(EventID::clicked_blockrotation);
  EXPECT_THAT(a.received.back(), ElementsAre(MakePair("gadid", id)));
}

// The platform's answer as set by two settings, and what must come of it. An empty error means
// that none is reported.
struct AnswerCase {
  const char* name;
  bool tracking;
  const char* error;
  std::vector<std::string> lines;  // after the request's two lines
  bool hasId;
};

TEST_F(AnalyticsManagerTest, ThePlatformsAnswerIsLoggedAndStoredWhateverItSays) {
  const std::string zero = tovel::AdvertisingIdService::kZeroIdentifier;
  // Tracking and error are reported independently, tracking first. With tracking off the all-zero
  // identifier still counts as an identifier and is stored. An error leaves none, and the last
  // line then ends right after "is ".
  const std::vector<AnswerCase> cases = {
      {"tracking off",
       false,
       "",
       {"[VantorAnalytics] Tracking is disabled",
        "[VantorAnalytics] Your advertising ID is " + zero},
       true},
      {"an error",
       true,
       "no identifier service",
       {"[VantorAnalytics] Error: no identifier service",
        "[VantorAnalytics] Your advertising ID is "},
       false},
      {"both",
       false,
       "no identifier service",
       {"[VantorAnalytics] Tracking is disabled", "[VantorAnalytics] Error: no identifier service",
        "[VantorAnalytics] Your advertising ID is "},
       false},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    Vantor::Analytics::detail::ResetAnalyticsManagerForTesting();
    // Both settings have to be in place before FakeA is added, because its registration, the first
    // after the reset, is what sends the request.
    settings.Override(tovel::AdvertisingIdService::kTrackingSetting, c.tracking ? "true" : "false");
    settings.Override(tovel::AdvertisingIdService::kErrorSetting, c.error);
    FakeA& a = Make("Analytics").AddComponent<FakeA>();
    Step();
    // The lines of the first registration come first in every case; the case's own follow once the
    // step has brought the answer.
    std::vector<std::string> expected = {kFirst, kRequesting};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_THAT(LogLines(), ElementsAreArray(expected));

    // The stored value is checked twice: as the manager returns it, and as the gadid that the next
    // event carries to the provider.
    std::optional<std::string> id = c.hasId ? std::optional<std::string>(zero) : std::nullopt;
    EXPECT_EQ(AnalyticsManager::GetAdvertisingIdentifier(), id);
    AnalyticsManager::LogEvent(EventID::clicked_blockrotation);
    EXPECT_THAT(a.received, ElementsAre(Pairs{MakePair("gadid", id)}));
  }
}

TEST_F(AnalyticsManagerTest, AnEventBeforeAnyRegistrationIsDroppedWithALine) {
  AnalyticsManager::LogEvent(EventID::level_completed, {MakePair("chap_no", "1")});
  EXPECT_THAT(LogLines(), ElementsAre("[VantorAnalytics] Unable to log event level_completed, no "
                                      "analytics provider has registered."));
  EXPECT_THAT(AnalyticsManager::RegisteredProviders(), IsEmpty());
  // It did not create the registry: the first provider still starts it.
  ClearLog();
  // The two opening lines appear only when the registry is created, so seeing them here shows that
  // the dropped event left none behind.
  Make("Analytics").AddComponent<FakeA>();
  EXPECT_THAT(LogLines(), ElementsAre(kFirst, kRequesting));
}

TEST_F(AnalyticsManagerTest, AProviderWhoseObjectWasDestroyedIsSkipped) {
  tovel::Object& first = Make("First");
  // Left at Default on purpose: if the dispatcher still looked at this provider after its object
  // is gone, a "has not been initialized" line would show up below.
  first.AddComponent<FakeA>(State::Default);
  FakeB& b = Make("Second").AddComponent<FakeB>();
  // No step follows, so the very next event already has to pass over the destroyed provider.
  world().Destroy(first);
  ClearLog();
  AnalyticsManager::LogEvent(EventID::gained_crystal, {});
  EXPECT_THAT(LogLines(), ElementsAre("FakeB received gained_crystal",
                                      "[VantorAnalytics] Logging event: gained_crystal"));
  EXPECT_THAT(AnalyticsManager::RegisteredProviders(),
              ElementsAre(static_cast<AnalyticsProviderBase*>(&b)));

  // Its class is free again.
  ClearLog();
  // An empty log proves two things: there is no duplicate line, so the destroyed provider no
  // longer holds the class, and no first-manager line, so the registry itself lived on.
  FakeA& again = Make("Again").AddComponent<FakeA>();
  EXPECT_THAT(LogLines(), IsEmpty());
  AnalyticsManager::LogEvent(EventID::gained_crystal, {});
  EXPECT_EQ(again.received.size(), 1u);
}

}  // namespace
