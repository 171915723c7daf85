#pragma once
// A level's tutorial, read from a JSON text asset by field name (other members are ignored):
//
//   { "lines": [ { "text": "Drag a block..." }, { "text": "Tap it twice..." } ] }
//
// Each line is shown as written (JSON escapes such as "\n" included). A document without at
// least one line is an error, like a member of the wrong type. Main thread only.

#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/TextAsset.h"
#include "platform/core/Asset.h"

namespace tovel {

class Component;

struct TutorialLine {
  std::string text;
};

struct TutorialAsset {
  std::vector<TutorialLine> lines;

  // Reads `asset` into `out`; on failure `out` is unchanged and `error` starts with the asset's
  // path ("text/tutorials/Level0101.json: lines: needs at least one line").
  static bool Read(const TextAsset& asset, TutorialAsset& out, std::string& error);
  // Reads the asset a component's scene field names (`file` must be set); a bad asset is one
  // content error naming the component's object and `field`, and leaves `out` as it was.
  static bool ReadField(const Component& owner, std::string_view field,
                        const AssetRef<TextAsset>& file, TutorialAsset& out);
};

}  // namespace tovel
