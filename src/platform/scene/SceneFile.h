#pragma once
// Reads scene and prefab files (JSON, see docs/scene-format.md) into a SceneSpec. Checks the
// structure, the component types and the field names; the field values themselves are checked
// by SceneBuilder::Validate on the parsed scene (SceneManager does both before anything is
// created). Every error is one line naming the file, the object path and the field; names, keys and
// values from the file are shown escaped and cut (platform/core/MessageText.h).
//
// A prefab is read and parsed once per read of a scene, however many instances it has: the
// parsed root is kept by path for that read only, and from its second instance on the objects
// read for it are copied into fresh scopes instead of being read again (a level places the same
// cells and goals a hundred times). Not kept across loads (by path and file time): a load then
// never shows a stale prefab after a designer's edit, nothing outlives the read, and across
// loads it would save only one small read per prefab used.
//
// Files are read with the limits of every text file (16 MiB, JSON nested at most 128 deep:
// platform/assets/JsonFile.h), and object trees are at most kMaxObjectDepth (64) deep.

#include <string>
#include <string_view>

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
  // A scene file's text, named `file` in messages; its prefabs come from `contentRoot`.
  static bool ReadSceneText(const std::string& contentRoot, std::string_view text,
                            const std::string& file, const Registry& registry, SceneSpec& out,
                            std::string& error);
  // A prefab file as a scene of one root (the prefab's root object).
  static bool ReadPrefab(const std::string& contentRoot, const std::string& path,
                         const Registry& registry, SceneSpec& out, std::string& error);
};

}  // namespace tovel
