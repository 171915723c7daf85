/*
 * Loads the scene list and converts between names and build indices. Read stops at the first bad
 * entry and names its position. Lookups are linear and report a miss with -1 or an empty name
 * rather than an error.
 */
#include "platform/scene/BuildList.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/assets/JsonFile.h"

namespace tovel {

namespace {
// "Boot_2" passes; "a/b", "a.json" and the empty name do not, so a name cannot add a folder or an
// extension to the path FileOf makes.
bool ValidName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}
}  // namespace

bool BuildList::Read(const std::string& contentRoot, BuildList& out, std::string& error) {
  // Names from an earlier read must not count as duplicates of the new ones.
  out = BuildList{};
  nlohmann::json doc;
  const char* file = "content/build.json";
  std::string text;
  if (!ReadTextFile(contentRoot + "/build.json", text, error)) return false;
  if (!ParseJson(text, doc, error)) {
    error = fmt::format("{}: {}", file, error);
    return false;
  }
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
    error = fmt::format("{}: expects {{\"scenes\": [names]}}", file);
    return false;
  }
  const nlohmann::json& scenes = doc["scenes"];
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    if (!scenes[i].is_string() || !ValidName(scenes[i].get<std::string>())) {
      error = fmt::format("{}: scenes[{}]: a scene name of letters, digits, '_' and '-', got {}",
                          file, i, ShowJson(scenes[i]));
      return false;
    }
    std::string name = scenes[i].get<std::string>();
    // Searches just the names accepted so far: ["A", "B", "A"] fails at scenes[2].
    if (out.IndexOf(name) >= 0) {
      error = fmt::format("{}: scenes[{}]: {} is listed twice", file, i, JsonQuote(name));
      return false;
    }
    out._scenes.push_back(std::move(name));
  }
  return true;
}

int BuildList::IndexOf(const std::string& name) const {
  for (std::size_t i = 0; i < _scenes.size(); ++i) {
    if (_scenes[i] == name) return static_cast<int>(i);
  }
  return -1;
}

std::string BuildList::NameAt(int index) const {
  // Tested while still signed, so -1 from IndexOf gives an empty name instead of a huge index.
  if (index < 0 || index >= Count()) return {};
  return _scenes[static_cast<std::size_t>(index)];
}

}  // namespace tovel
