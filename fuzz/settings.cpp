// The stand-in services' settings: the input up to its first NUL byte is a settings.json, each
// line after it a `--set key=value`. Every key met is then read as each kind of value, the way
// the services ask for them, so that each message about a wrong value is made.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "platform/assets/JsonFile.h"
#include "platform/assets/Settings.h"
#include "platform/core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tovel::fuzz::CheckEveryLogLine();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view file = input.substr(0, nul);

  tovel::Settings settings =
      tovel::Settings::Parse(file, "data/settings.json", tovel::Log::Current());
  std::vector<std::string> keys = {"ads.fill", "games.signedIn", "analytics.dependencyStatus"};
  nlohmann::json document;
  std::string error;
  if (tovel::ParseJson(file, document, error) && document.is_object()) {
    for (auto it = document.begin(); it != document.end(); ++it) keys.push_back(it.key());
  }
  if (nul != std::string_view::npos) {
    std::string_view rest = input.substr(nul + 1);
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      const std::string_view assignment = rest.substr(0, end);
      if (settings.OverrideFromArgument(assignment, error)) {
        keys.emplace_back(assignment.substr(0, assignment.find('=')));
      } else {
        tovel::fuzz::CheckMessage("the --set error", error);
      }
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }
  for (const std::string& key : keys) {
    settings.GetString(key, "");
    settings.GetBool(key, false);
    settings.GetInt(key, 0);
    settings.GetNumber(key, 0.0);
  }
  return 0;
}
