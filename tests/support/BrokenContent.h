#pragma once
// A copy of the game's own content with one fault a designer could make: the block prefab has
// lost its rigid body. Every block of the sample level then reports a content error.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/TempFolder.h"

namespace tovel::testing {

// The copy's content folder inside `folder`; empty (with a test failure) when the prefab no
// longer looks as expected.
inline std::string CopyContentWithoutBlockBody(const TempFolder& folder) {
  namespace fs = std::filesystem;
  const fs::path content = folder.Dir() / "content";
  fs::copy(fs::path(TOVEL_SOURCE_DIR) / "content", content, fs::copy_options::recursive);
  const fs::path prefab = content / "prefabs" / "Block.json";
  nlohmann::json block;
  {
    std::ifstream in(prefab);
    in >> block;
  }
  nlohmann::json& components = block["root"]["components"];
  if (components.empty() || components[0]["type"] != "Rigidbody") {
    ADD_FAILURE() << "the block prefab's layout changed: " << prefab;
    return "";
  }
  components.erase(components.begin());
  std::ofstream(prefab) << block.dump(2);
  return content.string();
}

// The line the sample level's first block reports then.
inline const char* kNoBodyContentError =
    "content error: content/scenes/Level0101.json: "
    "GameController/TovelRoot/NormalMode/Blocks/Crate: Block._rigidbody: the block's root object "
    "has no Rigidbody";

}  // namespace tovel::testing
