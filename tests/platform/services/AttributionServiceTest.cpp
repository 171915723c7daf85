// The local attribution service: one JSON line per tracked event in the data folder, with the
// callback parameters in order, and a logged line when the event cannot be kept.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/services/AttributionService.h"
#include "platform/services/ServiceFixture.h"

namespace tovel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class AttributionServiceTest : public testing::ServiceFixture {};

TEST_F(AttributionServiceTest, AppendsOneLinePerEventWithItsParametersInOrder) {
  AttributionEvent bare("b7k2qm");
  AttributionService::TrackEvent(bare);

  AttributionEvent full("l8f4zs");
  full.AddCallbackParameter("chap_no", "1");
  full.AddCallbackParameter("level_no", "9");
  full.AddCallbackParameter("level_no", "again");  // kept as given, not merged
  full.AddCallbackParameter("previous_page", "Level \"01\"\n01");
  full.AddCallbackParameter("gadid", std::nullopt);
  AttributionService::TrackEvent(full);

  EXPECT_THAT(Records(AttributionService::kEventsFile),
              ElementsAre(R"({"token":"b7k2qm","callbackParameters":[]})",
                          R"({"token":"l8f4zs","callbackParameters":[["chap_no","1"],)"
                          R"(["level_no","9"],["level_no","again"],)"
                          R"(["previous_page","Level \"01\"\n01"],["gadid",null]]})"));
  EXPECT_THAT(LogLines(), IsEmpty());
}

TEST_F(AttributionServiceTest, TextThatIsNotUtf8IsReplacedRatherThanBreakingTheLine) {
  AttributionEvent event("v9d6ho");
  event.AddCallbackParameter("previous_page", std::string("Level\xff"));
  AttributionService::TrackEvent(event);
  EXPECT_THAT(Records(AttributionService::kEventsFile),
              ElementsAre("{\"token\":\"v9d6ho\",\"callbackParameters\":[[\"previous_page\","
                          "\"Level\xEF\xBF\xBD\"]]}"));
}

TEST_F(AttributionServiceTest, AnEventThatCannotBeKeptIsLoggedAndLaterOnesStillTry) {
  // No data folder at all.
  runtime().Services().dataDir.clear();
  AttributionService::TrackEvent(AttributionEvent("c5y1ke"));
  EXPECT_THAT(LogLines(),
              ElementsAre("[Attribution] Event \"c5y1ke\" not recorded: there is no data folder"));

  // The file's place is taken by a folder.
  ClearLog();
  UseServices();
  std::filesystem::create_directories(DataFile(AttributionService::kEventsFile));
  AttributionService::TrackEvent(AttributionEvent("c5y1ke"));
  ASSERT_EQ(LogLines().size(), 1u);
  EXPECT_THAT(LogLines()[0], ::testing::StartsWith(
                                 "[Attribution] Event \"c5y1ke\" not recorded: cannot append to " +
                                 DataFile(AttributionService::kEventsFile) + ": "));

  // Once the folder is gone, the next event is kept.
  std::filesystem::remove(DataFile(AttributionService::kEventsFile));
  AttributionService::TrackEvent(AttributionEvent("p3j7ua"));
  EXPECT_THAT(Records(AttributionService::kEventsFile),
              ElementsAre(R"({"token":"p3j7ua","callbackParameters":[]})"));
}

}  // namespace
}  // namespace tovel
