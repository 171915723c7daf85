#pragma once
// The local attribution service: an event is tracked by its six-character token with callback
// parameters, and every tracked event is appended as one JSON line to
// <data folder>/attribution-events.jsonl:
//   {"token":"l8f4zs","callbackParameters":[["chap_no","1"],["gadid",null]],
//    "timestamp":"2024-05-01T12:30:45.123Z"}
// Parameters keep their order (duplicates included); a value of none is written as null.
// Main thread only.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovel {

class AttributionEvent {
 public:
  using Parameter = std::pair<std::string, std::optional<std::string>>;

  explicit AttributionEvent(std::string token) : _token(std::move(token)) {}

  void AddCallbackParameter(std::string key, std::optional<std::string> value) {
    _callbackParameters.emplace_back(std::move(key), std::move(value));
  }

  const std::string& Token() const { return _token; }
  const std::vector<Parameter>& CallbackParameters() const { return _callbackParameters; }

 private:
  std::string _token;
  std::vector<Parameter> _callbackParameters;
};

class AttributionService {
 public:
  static constexpr const char* kEventsFile = "attribution-events.jsonl";

  AttributionService() = delete;

  // Records the event in the current runtime's data folder. Without a data folder, or when the
  // file cannot be written, the event is lost and one line says so:
  //   "[Attribution] Event \"l8f4zs\" not recorded: <reason>"
  static void TrackEvent(const AttributionEvent& event);
};

}  // namespace tovel
