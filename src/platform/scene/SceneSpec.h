#pragma once
// A scene (or prefab) file read into plain data, with every prefab instance expanded and its
// overrides applied. Nothing here exists in a world yet: SceneBuilder creates it.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/math/Math.h"

namespace tovel {

// How deep objects may sit inside each other, counted from a scene's roots through every prefab
// instance; also how deep prefab instances may nest. The first level nests 7 objects deep (10
// with its prefabs); deeper trees are refused with the file and the object path, so nothing
// that walks the hierarchy (reading, building, activating, destroying) recurses without end.
inline constexpr int kMaxObjectDepth = 64;

// References inside a value are resolved in the scope of the file instance that wrote it: the
// scene is scope 0, each prefab instance has a scope of its own.
struct FieldValue {
  std::string name;
  nlohmann::json value;
  int scope = 0;
  std::string file;  // where the value was written, for messages
};

struct ComponentSpec {
  std::string type;
  std::string id;  // unique within its scope, may be empty
  int scope = 0;
  bool enabled = true;
  std::vector<FieldValue> fields;  // in the order written; a later value of a name wins
  std::string file;
};

struct ObjectSpec {
  std::string name;
  std::string id;  // unique within its scope, may be empty
  int scope = 0;
  // An instance root also answers to the id it was given in the enclosing file.
  std::string outerId;
  int outerScope = -1;
  bool active = true;
  int layer = 0;
  Vec3 position{0, 0, 0};
  Quat rotation{1, 0, 0, 0};
  Vec3 scale{1, 1, 1};
  std::vector<ComponentSpec> components;
  std::vector<ObjectSpec> children;
  std::string file;    // the file that defined this object
  std::string prefab;  // for an instance root: the prefab file
};

struct SceneSpec {
  std::string file;
  std::vector<ObjectSpec> roots;
  int scopes = 1;
};

}  // namespace tovel
