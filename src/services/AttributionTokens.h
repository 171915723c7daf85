#pragma once
// The attribution service's event tokens, kept as configuration in content/config/attribution.json:
//   { "eventTokens": { "clicked_blockrotation": "b7k2qm", ..., "viewed_ad": "v9d6ho" } }
// Each of the eight tracked events needs its own six-character lowercase alphanumeric token;
// members other than these are ignored. Any other event name (purchased_crystal) is tracked as
// "default", and so is every event when the file could not be read.

#include <array>
#include <string>
#include <string_view>

namespace tovel {
class Assets;
}

namespace Vantor::Analytics {

class AttributionTokens {
 public:
  static constexpr const char* kPath = "config/attribution.json";
  static constexpr const char* kDefaultToken = "default";
  // The events that have a token of their own, in the order of the file.
  static constexpr std::array<const char*, 8> kTrackedEvents = {
      "clicked_blockrotation", "clicked_boardrotation", "clicked_hint",  "clicked_nextgame",
      "gained_crystal",        "level_completed",       "replayed_game", "viewed_ad"};

  // Reads and checks `path` through the content loader. On failure the table stays as it was
  // and `error` starts with the path, e.g.
  // "config/attribution.json: eventTokens.viewed_ad: \"V9D6HO\" is not six lowercase letters or
  // digits".
  bool Load(tovel::Assets& assets, const std::string& path, std::string& error);

  bool IsLoaded() const { return _loaded; }
  // The token of `eventName`, or "default".
  std::string_view TokenFor(std::string_view eventName) const;

  static bool IsToken(std::string_view text);

 private:
  std::array<std::string, kTrackedEvents.size()> _tokens;
  bool _loaded = false;
};

}  // namespace Vantor::Analytics
