// The two providers with the real local services: the attribution service and the event
// analytics service write what reached them to their files, which are read back line by line,
// and the event analytics provider's dependency check runs on a real worker thread. Tests that
// need its outcome run frames until its completion has come through the main-thread queue.

#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "platform/core/Registry.h"
#include "platform/services/AdvertisingIdService.h"
#include "platform/services/AttributionService.h"
#include "platform/services/EventAnalyticsService.h"
#include "services/AnalyticsFixture.h"
#include "services/AnalyticsManager.h"
#include "services/ValueText.h"
#include "services/VantorAdjustProvider.h"
#include "services/VantorFirebaseProvider.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using tovel::AttributionService;
using tovel::EventAnalyticsService;
using Vantor::Analytics::AnalyticsManager;
using Vantor::Analytics::AnalyticsProviderBase;
using Vantor::Analytics::FixedText4;
using Vantor::Analytics::GeneralText;
using Vantor::Analytics::VantorAdjustProvider;
using Vantor::Analytics::VantorFirebaseProvider;
using Vantor::Helper::MakePair;
using State = AnalyticsProviderBase::State;

// Expected log lines are compared whole, so spacing matters: kNotYet and kRequiredFailed have no
// space after the bracket, while the others have one.
const char* kFirst =
    "[VantorAnalytics] This is your first analytics manager. Initializing container.";
const char* kRequesting = "[VantorAnalytics] Requesting advertising identifier.";
const char* kNotYet = "[VantorAnalytics]VantorFirebaseProvider has not been initialized at all.";
const char* kRequiredFailed =
    "[VantorAnalytics]VantorFirebaseProvider failed to initialize and is a [Required] manager.";
const char* kRefused =
    "[VantorAnalytics] Unable to log event, at least one [Required] provider has failed to "
    "initialize.";
const char* kSuccess = "[VantorAnalytics] Successful Firebase.";

// The line expected once an event has been let through; a refused event gives kRefused in its
// place.
std::string Logged(const std::string& event) { return "[VantorAnalytics] Logging event: " + event; }

// A pointer stays null when PlaceProviders was not asked for that provider, so a test may only use
// the ones it requested.
struct Providers {
  tovel::Object* object = nullptr;
  VantorAdjustProvider* adjust = nullptr;
  VantorFirebaseProvider* firebase = nullptr;
};

class VantorProvidersTest : public tovel::testing::AnalyticsFixture {
 protected:
  // The providers' object as a scene places it; their creation hooks run in the next frame.
  Providers PlaceProviders(bool adjust, bool firebase, bool required = true) {
    Providers p;
    BuildScene([&] {
      p.object = &Make("AnalyticsManager");
      // The attribution provider goes on first, and the tests rely on that order for the
      // registered list and for the order of duplicate refusals.
      if (adjust) p.adjust = &p.object->AddComponent<VantorAdjustProvider>();
      if (firebase) {
        p.firebase = &p.object->AddComponent<VantorFirebaseProvider>();
        // Set inside the batch, before any creation hook runs, so the provider already has its
        // final value when it starts up.
        p.firebase->m_Require = required;
      }
    });
    // This frame runs the hooks, but the dependency check may still be going when the function
    // returns. Tests that need its outcome call WaitForCheck next.
    Step();
    return p;
  }
  // Gives back whether the check completed while frames were being run. Callers assert on it,
  // because the provider's state means little before then.
  bool WaitForCheck(const VantorFirebaseProvider& firebase) {
    return StepUntil([&] { return firebase.IsDependencyCheckComplete(); });
  }
  // Both settings are given as text, and the tests set them before placing the providers whose
  // check should use them. A delay of "-1" keeps the check running; "0" is used where it must
  // finish.
  void CheckTakes(const char* delayMs, const char* status = "available") {
    settings.Override(EventAnalyticsService::kDelaySetting, delayMs);
    settings.Override(EventAnalyticsService::kStatusSetting, status);
  }
  // Reads the first word of the identifier's file, so a missing file gives an empty string rather
  // than a failure.
  std::string Id() const {
    std::ifstream in(DataFile(tovel::AdvertisingIdService::kFile));
    std::string id;
    in >> id;
    return id;
  }
  std::vector<std::string> AttributionRecords() const {
    return Records(AttributionService::kEventsFile);
  }
  std::vector<std::string> AnalyticsRecords() const {
    return Records(EventAnalyticsService::kEventsFile);
  }
};

// The provider is required here, yet an unfinished check does not block the event: the manager
// notes that it is not ready and still sends to the other provider. Only a failed check leads to a
// refusal.
TEST_F(VantorProvidersTest, WhileTheCheckRunsEventsReachTheAttributionServiceOnly) {
  CheckTakes("-1");  // never finishes while the test runs
  Providers p = PlaceProviders(true, true);
  Step();  // the advertising identifier arrives
  // Compares the manager's value with the one on file and stops the test if they differ, since the
  // record expected below is built from the file's value.
  ASSERT_EQ(AnalyticsManager::GetAdvertisingIdentifier(), std::optional<std::string>(Id()));
  ClearLog();

  // GeneralText turns 12.5f into "12.5". The gadid pair is expected last, after the caller's three
  // pairs in the order they were given.
  AnalyticsManager::LogEvent(EventID::level_completed,
                             {MakePair("chap_no", "1"), MakePair("level_no", "4"),
                              MakePair("time_spent", GeneralText(12.5f))});
  EXPECT_THAT(LogLines(), ElementsAre(kNotYet, Logged("level_completed")));
  EXPECT_THAT(AttributionRecords(),
              ElementsAre(R"({"token":"l8f4zs","callbackParameters":[["chap_no","1"],)"
                          R"(["level_no","4"],["time_spent","12.5"],["gadid",")" +
                          Id() + R"("]]})"));
  EXPECT_THAT(AnalyticsRecords(), IsEmpty());
  EXPECT_EQ(p.adjust->GetState(), State::Initialized);
  // The state is still Default, neither Initialized nor Failed, because no result has come back.
  EXPECT_EQ(p.firebase->GetState(), State::Default);
}

// The same status in two spellings: status goes into the setting and statusName is what the log
// prints, for example "outOfDate" and "OutOfDate".
struct FailureCase {
  const char* status;
  const char* statusName;
  bool required;
};

// The two required cases expect a refusal per event, and the one that is not required expects both
// events to reach the attribution service. The event analytics file stays empty in all three.
TEST_F(VantorProvidersTest, AFailedCheckBlocksEveryEventWhenRequiredAndOnlyItselfWhenNot) {
  const std::vector<FailureCase> cases = {
      {"missing", "Missing", true},
      {"outOfDate", "OutOfDate", true},
      {"disabled", "Disabled", false},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.status);
    // The manager's state is reset separately from the runtime, and the old records are removed so
    // that a case reads only its own lines. Removing a file that does not exist is not an error.
    Restart();
    Vantor::Analytics::detail::ResetAnalyticsManagerForTesting();
    std::filesystem::remove(DataFile(AttributionService::kEventsFile));
    CheckTakes("0", c.status);
    Providers p = PlaceProviders(true, true, c.required);
    // An assertion failing here ends the whole test, so the remaining cases are not run;
    // SCOPED_TRACE names the status that was being tried.
    ASSERT_TRUE(WaitForCheck(*p.firebase));
    EXPECT_EQ(p.firebase->GetState(), State::Failed);
    EXPECT_TRUE(
        LogHas(std::string("Could not resolve all Firebase dependencies: ") + c.statusName));
    EXPECT_FALSE(LogHas(kSuccess));
    // A failed check must also leave the service without its default instance, not merely mark the
    // provider as failed.
    EXPECT_FALSE(EventAnalyticsService::HasDefaultInstance());

    // Drops the startup and failure lines, because the matchers below list the complete log.
    ClearLog();
    AnalyticsManager::LogEvent(EventID::level_completed, {MakePair("chap_no", "1")});
    AnalyticsManager::LogEvent(EventID::clicked_hint, {MakePair("hint_cost", "125")});
    if (c.required) {
      // Each event: the provider's line, then the refusal; the healthy provider gets nothing.
      EXPECT_THAT(LogLines(), ElementsAre(kRequiredFailed, kRefused, kRequiredFailed, kRefused));
      EXPECT_THAT(AttributionRecords(), IsEmpty());
    } else {
      // The text differs from kRequiredFailed: without the [Required] part it is only a notice,
      // and the event is still logged and sent.
      const std::string failed = "[VantorAnalytics]VantorFirebaseProvider failed to initialize.";
      EXPECT_THAT(LogLines(),
                  ElementsAre(failed, Logged("level_completed"), failed, Logged("clicked_hint")));
      EXPECT_THAT(AttributionRecords(),
                  ElementsAre(R"({"token":"l8f4zs","callbackParameters":[["chap_no","1"],)"
                              R"(["gadid",")" +
                                  Id() + R"("]]})",
                              R"({"token":"h2c9td","callbackParameters":[["hint_cost","125"],)"
                              R"(["gadid",")" +
                                  Id() + R"("]]})"));
    }
    EXPECT_THAT(AnalyticsRecords(), IsEmpty());
  }
}

// Placing the providers again must leave the first pair registered, with an event reaching each
// service once.
TEST_F(VantorProvidersTest, ASecondCopyOfTheProvidersIsRefusedTwiceAndChangesNothing) {
  CheckTakes("0");
  Providers first = PlaceProviders(true, true);
  ASSERT_TRUE(WaitForCheck(*first.firebase));
  ClearLog();

  Providers second = PlaceProviders(true, true);
  ASSERT_TRUE(WaitForCheck(*second.firebase));  // its own check still runs to the end
  // Only the refusals are picked out, since the second pair's startup may log other lines too.
  // They come in the order the components were added.
  EXPECT_THAT(LinesStartingWith("[VantorAnalytics] Failed"),
              ElementsAre("[VantorAnalytics] Failed to add duplicate manager instance: "
                          "Vantor.Analytics.VantorAdjustProvider",
                          "[VantorAnalytics] Failed to add duplicate manager instance: "
                          "Vantor.Analytics.VantorFirebaseProvider"));
  // Compares addresses, which shows that the list still holds the first pair and not the second.
  EXPECT_THAT(AnalyticsManager::RegisteredProviders(),
              ElementsAre(static_cast<AnalyticsProviderBase*>(first.adjust), first.firebase));
  // Being refused by the manager does not stop the duplicate from finishing its own
  // initialization.
  EXPECT_EQ(second.adjust->GetState(), State::Initialized);

  AnalyticsManager::LogEvent(EventID::clicked_nextgame,
                             {MakePair("level_no", "3"), MakePair("chap_no", "1")});
  // Both files write the same pair list and differ only in what surrounds it. A registered
  // duplicate would add a second record, which ElementsAre with one element rejects.
  const std::string params = R"([["level_no","3"],["chap_no","1"],["gadid",")" + Id() + R"("]])";
  EXPECT_THAT(AttributionRecords(),
              ElementsAre(R"({"token":"n6g3wp","callbackParameters":)" + params + "}"));
  EXPECT_THAT(AnalyticsRecords(),
              ElementsAre(R"({"event":"clicked_nextgame","parameters":)" + params + "}"));
}

TEST_F(VantorProvidersTest, ABlockRotationCarriesTheSingleParameterGadid) {
  CheckTakes("0");
  Providers p = PlaceProviders(true, true);
  ASSERT_TRUE(WaitForCheck(*p.firebase));
  // Without the identifier the gadid would not be the value on file, so the test stops here
  // instead of failing later on the records.
  ASSERT_TRUE(AnalyticsManager::GetAdvertisingIdentifier().has_value());

  AnalyticsManager::LogEvent(EventID::clicked_blockrotation, {});
  EXPECT_THAT(
      AttributionRecords(),
      ElementsAre(R"({"token":"b7k2qm","callbackParameters":[["gadid",")" + Id() + R"("]]})"));
  EXPECT_THAT(AnalyticsRecords(),
              ElementsAre(R"({"event":"clicked_blockrotation","parameters":[["gadid",")" + Id() +
                          R"("]]})"));
}

// Builds the expected log and both files side by side from one table, then compares them whole, so
// an extra, missing or misplaced line fails the test.
TEST_F(VantorProvidersTest, TheLogAndBothFilesTellTheWholeRunInOrder) {
  CheckTakes("0");
  // The attribution provider alone first; an event before the other one exists.
  PlaceProviders(true, false);
  // Gives the advertising identifier a frame to arrive before the event that must carry it.
  Step();
  const std::string id = Id();
  // Sent while only the attribution provider exists, so that file ends up with nine records and
  // the event analytics file with eight.
  AnalyticsManager::LogEvent(
      EventID::viewed_ad, {MakePair("previous_page", "MainMenu"),
                           MakePair("format", "rewarded_video"), MakePair("ad_completed", "yes")});

  Providers firebase = PlaceProviders(false, true);
  ASSERT_TRUE(WaitForCheck(*firebase.firebase));
  EXPECT_EQ(firebase.firebase->GetState(), State::Initialized);
  EXPECT_TRUE(EventAnalyticsService::IsAnalyticsCollectionEnabled());
  EXPECT_TRUE(EventAnalyticsService::IsCrashCollectionEnabled());

  // A json text that is not empty ends with a comma, so the gadid pair can be appended directly;
  // an event without pairs uses an empty text.
  struct Sent {
    EventID id;
    Vantor::Pairs params;
    const char* token;
    const char* json;  // the caller's pairs as the files write them
  };
  // The two number formats show here: FixedText4 turns -35.5 into "-35.5000", while GeneralText
  // turns 42.75 into "42.75". The last event, purchased_crystal, is expected to go out with the
  // token "default".
  const std::vector<Sent> sent = {
      {EventID::clicked_blockrotation, {}, "b7k2qm", ""},
      {EventID::clicked_boardrotation,
       {MakePair("camera_rotation_horizontal", FixedText4(-35.5f)),
        MakePair("camera_rotation_vertical", FixedText4(12.25f))},
       "r4n8vx",
       R"(["camera_rotation_horizontal","-35.5000"],["camera_rotation_vertical","12.2500"],)"},
      {EventID::level_completed,
       {MakePair("chap_no", "1"), MakePair("level_no", "3"),
        MakePair("time_spent", GeneralText(42.75f))},
       "l8f4zs",
       R"(["chap_no","1"],["level_no","3"],["time_spent","42.75"],)"},
      {EventID::gained_crystal,
       {MakePair("level_no", "3"), MakePair("chap_no", "1"), MakePair("gained_crystals", "100")},
       "c5y1ke",
       R"(["level_no","3"],["chap_no","1"],["gained_crystals","100"],)"},
      {EventID::clicked_hint, {MakePair("hint_cost", "125")}, "h2c9td", R"(["hint_cost","125"],)"},
      {EventID::clicked_nextgame,
       {MakePair("level_no", "3"), MakePair("chap_no", "1")},
       "n6g3wp",
       R"(["level_no","3"],["chap_no","1"],)"},
      {EventID::replayed_game,
       {MakePair("level_no", "4"), MakePair("chap_no", "1")},
       "p3j7ua",
       R"(["level_no","4"],["chap_no","1"],)"},
      {EventID::purchased_crystal, {}, "default", ""},
  };
  for (const Sent& s : sent) AnalyticsManager::LogEvent(s.id, s.params);

  // kFirst and kRequesting appear once although providers are placed twice, and kSuccess follows
  // the viewed_ad line because the second provider came later.
  std::vector<std::string> lines = {kFirst, kRequesting,
                                    "[VantorAnalytics] Your advertising ID is " + id,
                                    Logged("viewed_ad"), kSuccess};
  std::vector<std::string> attribution = {
      R"({"token":"v9d6ho","callbackParameters":[["previous_page","MainMenu"],)"
      R"(["format","rewarded_video"],["ad_completed","yes"],["gadid",")" +
      id + R"("]]})"};
  std::vector<std::string> analytics;
  // The first closing bracket ends the gadid pair and the second ends the whole list, so the
  // records below add only the closing brace.
  const std::string gadid = R"(["gadid",")" + id + R"("]])";
  for (const Sent& s : sent) {
    // One is added for the gadid: clicked_blockrotation, with no pairs, gives "1 parameter", and
    // clicked_boardrotation, with two, gives "3 parameters".
    std::size_t count = s.params.size() + 1;
    lines.push_back("[EventAnalytics] Recorded event \"" + EventName(s.id) + "\" with " +
                    std::to_string(count) + (count == 1 ? " parameter" : " parameters"));
    // The manager's line comes after the service's own, so the event is logged once the providers
    // have been given it.
    lines.push_back(Logged(EventName(s.id)));
    attribution.push_back(std::string(R"({"token":")") + s.token + R"(","callbackParameters":[)" +
                          s.json + gadid + "}");
    analytics.push_back(R"({"event":")" + EventName(s.id) + R"(","parameters":[)" + s.json + gadid +
                        "}");
  }
  EXPECT_THAT(LogLines(), ElementsAreArray(lines));
  EXPECT_THAT(AttributionRecords(), ElementsAreArray(attribution));
  EXPECT_THAT(AnalyticsRecords(), ElementsAreArray(analytics));
}

TEST_F(VantorProvidersTest, WithoutItsTokensTheAttributionProviderSendsDefault) {
  // Taken away before the providers are placed, so the attribution provider finds no token file
  // when it starts.
  runtime().Services().assets = nullptr;
  Providers p = PlaceProviders(true, false);
  EXPECT_TRUE(
      LogHas("[VantorAnalytics] Attribution events go out with the token \"default\": "
             "config/attribution.json: there is no content folder to read it from"));
  // Missing tokens are not a failure: the provider still initializes and goes on sending.
  EXPECT_EQ(p.adjust->GetState(), State::Initialized);
  AnalyticsManager::LogEvent(EventID::level_completed, {});
  // Only the single frame inside PlaceProviders has run, so the identifier has not arrived and
  // gadid is written as null instead of being left out.
  EXPECT_THAT(AttributionRecords(),
              ElementsAre(R"({"token":"default","callbackParameters":[["gadid",null]]})"));
}

// Scene values never name an object or an asset here.
class NoReferences : public tovel::ReferenceResolver {
 public:
  // The three resolvers refuse with an error text. The fields set below take a level name or a
  // boolean, so none of them needs a reference.
  tovel::Object* ResolveObject(const nlohmann::json&, std::string& error) override {
    error = "no objects";
    return nullptr;
  }
  tovel::Component* ResolveComponent(const nlohmann::json&, const tovel::TypeInfo*,
                                     std::string& error) override {
    error = "no components";
    return nullptr;
  }
  std::shared_ptr<const tovel::Asset> ResolveAsset(const nlohmann::json&, std::string_view,
                                                   std::string& error) override {
    error = "no assets";
    return nullptr;
  }
};

TEST_F(VantorProvidersTest, ScenesPlaceTheProvidersByNameWithTheirFields) {
  CheckTakes("-1");
  NoReferences none;
  std::string error;
  std::unique_ptr<tovel::Component> made = registry().Create("VantorFirebaseProvider", error);
  ASSERT_NE(made, nullptr) << error;
  // SetField returns an empty string on success and an error text otherwise, which is why the
  // valid values expect "" and the invalid ones expect anything else.
  EXPECT_EQ(registry().SetField(*made, "m_LogLevel", "Warning", none), "");
  EXPECT_EQ(registry().SetField(*made, "m_Require", false, none), "");
  // Neither rejected value may disturb the field: the checks after the frame still find Warning
  // and false.
  EXPECT_NE(registry().SetField(*made, "m_LogLevel", "Loud", none), "");
  EXPECT_NE(registry().SetField(*made, "m_Require", "yes", none), "");
  // The base type cannot be created by name; only the concrete providers can.
  EXPECT_EQ(registry().Create("AnalyticsProviderBase", error), nullptr);
  std::unique_ptr<tovel::Component> adjust = registry().Create("VantorAdjustProvider", error);
  ASSERT_NE(adjust, nullptr) << error;
  EXPECT_EQ(registry().SetField(*adjust, "m_Require", false, none), "");

  VantorFirebaseProvider* firebase = nullptr;
  tovel::Object* root = nullptr;
  // Attaching moves the components into the world, which leaves made and adjust empty. The raw
  // pointer taken from the returned reference is what the later checks use.
  BuildScene([&] {
    root = &Make("Services");
    // The providers sit on a child, not on the root, so that the test can see persistence reach
    // the top of the hierarchy.
    tovel::Object& child = Make("Analytics", root);
    firebase =
        static_cast<VantorFirebaseProvider*>(&world().AttachComponent(child, std::move(made)));
    world().AttachComponent(child, std::move(adjust));
  });
  // The creation hooks have not run yet, so this shows that the mark comes from them and not from
  // building the scene.
  EXPECT_FALSE(root->IsPersistent());
  Step();
  EXPECT_FALSE(firebase->IsRequired());
  EXPECT_EQ(firebase->m_LogLevel, tovel::AnalyticsLogLevel::Warning);
  // The level set on the component has been passed on to the service during that frame.
  EXPECT_EQ(EventAnalyticsService::GetLogLevel(), tovel::AnalyticsLogLevel::Warning);
  EXPECT_TRUE(root->IsPersistent());  // marking the provider's object marks its root
  // The size is asserted before indexing. The event analytics provider was attached first, so
  // index 1 is the attribution provider, whose m_Require was set to false above.
  ASSERT_EQ(AnalyticsManager::RegisteredProviders().size(), 2u);
  EXPECT_FALSE(AnalyticsManager::RegisteredProviders()[1]->IsRequired());
}

}  // namespace
