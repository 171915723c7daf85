/*
 * Turns an attribution event into one JSON object and appends it to the events file in the data
 * folder. A missing folder and a failed append both end at the same log line.
 */
#include "platform/services/AttributionService.h"

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/services/JsonLines.h"

namespace tovel {

void AttributionService::TrackEvent(const AttributionEvent& event) {
  std::string folder = CurrentDataFolder();
  std::string error;
  if (folder.empty()) {
    error = "there is no data folder";
  } else {
    nlohmann::ordered_json parameters = nlohmann::ordered_json::array();
    for (const auto& [key, value] : event.CallbackParameters()) {
      // A parameter without a value gets an explicit null, so each entry stays a pair.
      parameters.push_back(nlohmann::ordered_json::array(
          {key, value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json()}));
    }
    // The ordered type writes keys in the order they are assigned below; the plain json type would
    // sort them.
    nlohmann::ordered_json record;
    record["token"] = event.Token();
    record["callbackParameters"] = std::move(parameters);
    record["timestamp"] = UtcTimestamp();
    if (AppendJsonLine(folder + "/" + kEventsFile, record, error)) return;
  }
  Log::Format("[Attribution] Event \"{}\" not recorded: {}", event.Token(), error);
}

}  // namespace tovel
