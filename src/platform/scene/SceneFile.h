#pragma once
// Reads scene and prefab files (JSON, see docs/scene-format.md) into a SceneSpec. Checks the
// structure, the component types and the field names; the field values themselves are checked
// when SceneBuilder builds the scene into a scratch world (SceneLoader does both before
// anything is created for real). Every error is one line naming the file, the object path and
// the field.

#include <string>

#include "platform/scene/SceneSpec.h"

namespace tovel {

class Registry;

class SceneFile {
 public:
  // `contentRoot` is the content folder; `path` is relative to it (e.g. "scenes/Level0101.json").
  static bool ReadScene(const std::string& contentRoot, const std::string& path,
                        const Registry& registry, SceneSpec& out, std::string& error);
  // A scene file anywhere on disk (given by its file-system path); its prefabs come from
  // `contentRoot` as usual.
  static bool ReadSceneAt(const std::string& contentRoot, const std::string& filePath,
                          const Registry& registry, SceneSpec& out, std::string& error);
  // A prefab file as a scene of one root (the prefab's root object).
  static bool ReadPrefab(const std::string& contentRoot, const std::string& path,
                         const Registry& registry, SceneSpec& out, std::string& error);
};

}  // namespace tovel
