/*
 * Turns a local profile's stored progress or scores into one log line and a persistent screen of
 * name and value rows. ShowAchievements and ShowLeaderboard build the lines, close the screen
 * already open, and have Open instance the prefab and pass the lines to Show. Show keeps them, and
 * MakeRows puts them on screen either from Start or, once Start has run, straight away. Readable
 * names come from the configuration file, which is read anew for each screen.
 */
#include "platform/services/GamesServiceScreen.h"

#include <cmath>
#include <fstream>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/ContentError.h"
#include "platform/core/Log.h"
#include "platform/core/MessageText.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/scene/SceneManager.h"

namespace tovel {

namespace {

// A row without that child, or whose child has no Text, is left as it is, so a prefab may leave
// out either text.
void SetChildText(Object& row, const char* child, const std::string& text) {
  Transform* found = row.GetTransform().FindPath(child);
  Text* target = found ? found->GetObject().GetComponent<Text>() : nullptr;
  if (target) target->SetText(text);
}

}  // namespace

GamesServiceScreen* GamesServiceScreen::Open(std::string title, std::vector<Line> lines) {
  Runtime* runtime = Runtime::Current();
  SceneManager* scenes = runtime ? runtime->Services().scenes : nullptr;
  if (!scenes) return nullptr;
  std::vector<Object*> roots;
  if (!scenes->InstancePersistent(kPrefab, &roots)) return nullptr;
  GamesServiceScreen* screen =
      roots.empty() ? nullptr : roots.front()->GetComponent<GamesServiceScreen>();
  if (!screen) {
    Log::Format("games service: {}: {}: has no GamesServiceScreen; no screen opens", kPrefab,
                roots.empty() ? std::string("(no root)") : roots.front()->GetName());
    // Every root goes, not just the first: persistent objects without this component would have no
    // Close to remove them.
    for (Object* root : roots) runtime->GetWorld().Destroy(*root);
    return nullptr;
  }
  screen->Show(std::move(title), std::move(lines));
  return screen;
}

GamesServiceScreen::Names GamesServiceScreen::ConfiguredNames() {
  Names names;
  Runtime* runtime = Runtime::Current();
  SceneManager* scenes = runtime ? runtime->Services().scenes : nullptr;
  if (!scenes) return names;
  const std::string path = scenes->ContentRoot() + "/" + kIdentifiersFile;
  std::ifstream in(path);
  if (!in) return names;
  // With exceptions off, malformed JSON gives a discarded value. That is not an object, so it ends
  // in the same log line as a file of the wrong shape.
  const nlohmann::ordered_json file = nlohmann::ordered_json::parse(in, nullptr, false);
  const auto identifiers = file.is_object() ? file.find("identifiers") : file.end();
  if (identifiers == file.end() || !identifiers->is_object()) {
    Log::Format(
        "games service: {}: identifiers: expects an object of names and identifiers; "
        "the screens show identifiers",
        kIdentifiersFile);
    return names;
  }
  for (const auto& [key, value] : identifiers->items()) {
    // An entry whose value is not a string is skipped and the rest still count. The ordered JSON
    // type keeps the file's order, which becomes the order of the achievement rows.
    if (value.is_string()) names.emplace_back(key, value.get<std::string>());
  }
  return names;
}

std::string GamesServiceScreen::ReadableName(const std::string& key) {
  std::string name = key;
  // Both prefixes are tried in turn, so "achievement_leaderboard_x" loses both and ends as "X". A
  // key that is nothing but a prefix keeps it, so the name does not become empty.
  for (const char* prefix : {"achievement_", "leaderboard_"}) {
    const std::string p = prefix;
    if (name.size() > p.size() && name.compare(0, p.size(), p) == 0) name.erase(0, p.size());
  }
  for (char& c : name) {
    if (c == '_') c = ' ';
  }
  // Only ASCII a to z is raised; a digit or a UTF-8 byte at the front stays as it is.
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z')
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

std::string GamesServiceScreen::NameOf(const Names& names, const std::string& identifier) {
  // When two keys share an identifier, the first in file order gives the name.
  for (const auto& [key, id] : names) {
    if (id == identifier) return ReadableName(key);
  }
  return identifier;
}

namespace {

// One screen at a time: opening one closes the other.
void OpenInPlace(std::string title, std::vector<GamesServiceScreen::Line> lines,
                 Ref<GamesServiceScreen>& open) {
  if (GamesServiceScreen* screen = open.Get()) screen->Close();
  // A failed Open leaves `open` null; the earlier screen is closed by then either way.
  open = GamesServiceScreen::Open(std::move(title), std::move(lines));
}

// Identifiers may hold anything; the line stays one line, and a long list is kept whole.
void Say(Log& log, const std::string& line) { log.Write(ShowText(line, 8192)); }

}  // namespace

void GamesServiceScreen::ShowAchievements(const StoredProgress& stored, Log& log,
                                          Ref<GamesServiceScreen>& open) {
  std::string list;
  for (const auto& [id, progress] : stored) {
    if (!list.empty()) list += ", ";
    list += fmt::format("{} {}%", id, progress);
  }
  Say(log, fmt::format("games service: achievements: {}", list.empty() ? "none" : list));

  const Names names = ConfiguredNames();
  std::vector<Line> lines;
  // Marks the stored entries that a configured achievement has claimed, so the second pass adds
  // just the leftovers and none appears twice.
  std::vector<bool> listed(stored.size(), false);
  auto line = [](std::string name, double progress) {
    // Rounding down keeps a locked row from reading 100%: 99.9 becomes 99, and 0.5 becomes 0 but
    // still shows as a percentage, not as "Locked".
    std::string value = progress >= 100 ? "Unlocked"
                        : progress > 0  ? fmt::format("{}%", std::floor(progress))
                                        : "Locked";
    return Line{std::move(name), std::move(value), progress >= 100};
  };
  for (const auto& [key, id] : names) {
    // Searching back from position 0 can match only at the start, so this skips keys that do not
    // begin with the prefix, such as those of leaderboards.
    if (key.rfind("achievement_", 0) != 0) continue;
    // Stays 0 for a configured achievement with nothing stored, which then shows as "Locked".
    double progress = 0;
    for (std::size_t i = 0; i < stored.size(); ++i) {
      if (stored[i].first == id) {
        progress = stored[i].second;
        listed[i] = true;
      }
    }
    lines.push_back(line(ReadableName(key), progress));
  }
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (!listed[i]) lines.push_back(line(stored[i].first, stored[i].second));
  }
  // The placeholder is an ordinary line, so MakeRows needs no special case for an empty list.
  if (lines.empty()) lines.push_back({"No achievements yet", "", false});
  OpenInPlace("Achievements", std::move(lines), open);
}

void GamesServiceScreen::ShowLeaderboard(const StoredScores& stored, Log& log,
                                         Ref<GamesServiceScreen>& open) {
  std::string list;
  for (const auto& [id, score] : stored) {
    if (!list.empty()) list += ", ";
    list += fmt::format("{} {}", id, score);
  }
  Say(log, fmt::format("games service: leaderboard: {}", list.empty() ? "none" : list));

  const Names names = ConfiguredNames();
  std::vector<Line> lines;
  // Rows follow the stored order; a configured leaderboard without a score gets no row, unlike a
  // configured achievement without progress.
  for (const auto& [id, score] : stored) {
    lines.push_back({NameOf(names, id), fmt::format("{}", score), false});
  }
  if (lines.empty()) lines.push_back({"No scores yet", "", false});
  OpenInPlace("Leaderboard", std::move(lines), open);
}

void GamesServiceScreen::Show(std::string title, std::vector<Line> lines) {
  _shownTitle = std::move(title);
  _lines = std::move(lines);
  if (_started) MakeRows();
}

void GamesServiceScreen::Close() { GetObject().GetWorld().Destroy(GetObject()); }

void GamesServiceScreen::Start() {
  _started = true;
  if (!_title) ReportContentError(*this, "_title", "is not set: the screen shows no title");
  if (!_list) ReportContentError(*this, "_list", "is not set: the screen lists nothing");
  if (!_rowTemplate) {
    ReportContentError(*this, "_rowTemplate", "is not set: the screen lists nothing");
  }
  // Runs even after a content error, because MakeRows checks each field itself: a title that is
  // set still appears when the list is missing.
  MakeRows();
}

void GamesServiceScreen::MakeRows() {
  if (Text* title = _title.Get()) title->SetText(_shownTitle);
  UiRect* list = _list.Get();
  Object* original = _rowTemplate.Get();
  if (!list || !original) return;
  World& world = GetObject().GetWorld();
  // Rows of an earlier Show go first; the template itself stays, switched off.
  std::vector<Object*> old;
  // The old rows are gathered first and destroyed afterwards, so the walk by index does not depend
  // on when Destroy takes a child out.
  const Transform& parent = list->GetTransform();
  for (std::size_t i = 0; i < parent.ChildCount(); ++i) {
    Object& row = parent.GetChild(i).GetObject();
    // Rows are recognised by name alone: anything else placed under the list with a name starting
    // "Row" is removed too, unless it is the template.
    if (&row != original && row.GetName().rfind("Row", 0) == 0) old.push_back(&row);
  }
  for (Object* row : old) world.Destroy(*row);
  // Comes before the copying, so each copy is named, filled and placed while inactive and switched
  // on last.
  original->SetActive(false);
  for (std::size_t i = 0; i < _lines.size(); ++i) {
    Object* row = world.Instantiate(*original, &list->GetObject());
    if (!row) return;
    // Counts from 1 with at least two digits: index 0 gives Row01 and index 99 gives Row100, which
    // the clean-up above still finds.
    row->SetName(fmt::format("Row{:02}", i + 1));
    SetChildText(*row, "Name", _lines[i].name);
    SetChildText(*row, "Value", _lines[i].value);
    if (Transform* mark = row->GetTransform().FindPath("Mark")) {
      mark->GetObject().SetActive(_lines[i].marked);
    }
    if (UiRect* rect = row->GetComponent<UiRect>()) {
      Vec2 at = rect->AnchoredPosition();
      // Keeps the template's x and replaces its y. With a row height of 72 the third row (i = 2)
      // sits at -144, since negative y runs down the list.
      rect->SetAnchoredPosition(Vec2(at.x, -_rowHeight * static_cast<float>(i)));
    }
    row->SetActive(true);
  }
}

}  // namespace tovel
