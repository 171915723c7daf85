#pragma once
// The local games service's own screens (achievements, leaderboard): the root component of
// SqliteGamesService::kScreenPrefab, instanced as a persistent object on a canvas above the
// game's, shown with a title and one row per line, and destroyed by its close button's "Close".
//
// Rows are copies of the inactive `_rowTemplate`, placed under `_list` from its top down,
// `_rowHeight` canvas units apart, named Row01, Row02, ...; in each copy the child "Name" and
// "Value" texts take the line's name and value, and the child "Mark" (the tick of an unlocked
// achievement) is active only on a marked line. The rows are made at Start, when the prefab's
// objects have woken, or at once when the screen has already started.
//
// Fields: _title (Text), _list (UiRect), _rowTemplate (object), _rowHeight (canvas units,
// default 72). An unset one is one content error naming it; the screen still opens and closes.
//
// The names on the screens are made from the keys the game's configuration gives the service's
// identifiers (kIdentifiersFile, {"identifiers": {"achievement_first_step": "TvAc...", ...}}):
// the kind's prefix dropped, underscores as spaces, the first letter capital ("First step"), as
// the service's console would show the names it was given. Main thread only.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"

namespace tovel {

class Log;
class Registry;

class GamesServiceScreen : public Component {
 public:
  static constexpr const char* kPrefab = "prefabs/GamesServiceScreen.json";
  static constexpr const char* kIdentifiersFile = "config/games-service.json";

  struct Line {
    std::string name;
    std::string value;
    bool marked = false;
  };
  // (key, identifier) pairs in the file's order.
  using Names = std::vector<std::pair<std::string, std::string>>;

  // Instances kPrefab in the current runtime as a persistent screen showing `title` and
  // `lines`; null when the runtime has no scene manager, or (with one log line) when the prefab
  // cannot be instanced or its root lacks this component.
  static GamesServiceScreen* Open(std::string title, std::vector<Line> lines);
  // kIdentifiersFile of the current runtime's content; empty without one. A file that is there
  // but cannot be read as that object is one log line.
  static Names ConfiguredNames();
  // "achievement_first_step" -> "First step".
  static std::string ReadableName(const std::string& key);
  // The readable name of `identifier` in `names`, else the identifier itself.
  static std::string NameOf(const Names& names, const std::string& identifier);

  // What a local profile keeps, in identifier order: each achievement's highest progress in
  // percent, each leaderboard's best score.
  using StoredProgress = std::vector<std::pair<std::string, double>>;
  using StoredScores = std::vector<std::pair<std::string, std::int64_t>>;
  // The service's own screens for what a local profile keeps, shared by its backends: one log
  // line listing what is stored ("games service: achievements: <id> 100%, ..." or "...: none"),
  // then the screen, opened in place of `open` (one screen at a time). Achievements: every one
  // the game configures, in its order, "Unlocked" with the tick, its percentage or "Locked",
  // then any other stored one by its identifier. Leaderboard: the stored scores by name.
  static void ShowAchievements(const StoredProgress& stored, Log& log,
                               Ref<GamesServiceScreen>& open);
  static void ShowLeaderboard(const StoredScores& stored, Log& log, Ref<GamesServiceScreen>& open);

  void Show(std::string title, std::vector<Line> lines);
  // Removes the whole screen.
  void Close();

  void Start() override;

 private:
  friend void RegisterServiceTypes(Registry& registry);
  void MakeRows();

  Ref<Text> _title;
  Ref<UiRect> _list;
  Ref<Object> _rowTemplate;
  float _rowHeight = 72.0f;

  std::string _shownTitle;
  std::vector<Line> _lines;
  bool _started = false;
};

}  // namespace tovel
