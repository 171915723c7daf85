#pragma once
// The main menu's texts, read from a JSON text asset by field name (other members are ignored):
//
//   { "stages": [ { "title": "..." }, { "title": "The First Steps" }, ... ] }
//
// Entry k (1 to 10) belongs to chapter k; entry 0 is shown by no screen. Fewer than 11 entries
// is an error, like a member of the wrong type. Main thread only.

#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/TextAsset.h"
#include "platform/core/Asset.h"

namespace tovel {

class Component;

struct MainMenuTextAset {
  struct Stage {
    std::string title;
  };
  static constexpr std::size_t kMinStages = 11;

  std::vector<Stage> stages;

  // Reads `asset` into `out`; on failure `out` is unchanged and `error` starts with the asset's
  // path ("text/mainmenu.json: stages[3].title: expects a string, got 7").
  static bool Read(const TextAsset& asset, MainMenuTextAset& out, std::string& error);
  // Reads the asset a component's scene field names; a missing or bad asset is one content
  // error naming the component's object and `field`, and leaves `out` as it was.
  static bool ReadField(const Component& owner, std::string_view field,
                        const AssetRef<TextAsset>& file, MainMenuTextAset& out);

  // The title of chapter `stage`, or "" when the list has no such entry.
  const std::string& Title(int stage) const;
};

}  // namespace tovel
