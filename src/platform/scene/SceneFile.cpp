/*
 * Turns scene and prefab JSON into a SceneSpec tree by recursive descent, with prefab instances
 * expanded in place and their overrides applied. Each public SceneFile call resets the output and
 * runs one Reader, whose members share the error text, the ids seen, the chain of open prefabs and
 * two prefab caches. A document's objects pass through Object, which reads a plain object directly
 * or asks Instance for the prefab's tree and then lays the placing file's own values over it. Each
 * file's objects, and each prefab instance, carry a scope number that keeps their ids apart. The
 * first failure writes the error and returns false through every caller, so the SceneSpec may then
 * be partly filled.
 */
#include "platform/scene/SceneFile.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/assets/Assets.h"
#include "platform/assets/JsonFile.h"
#include "platform/core/MessageText.h"
#include "platform/core/Registry.h"

namespace tovel {

namespace {

using nlohmann::json;

// Reads one scene with its prefabs; the first error stops it.
class Reader {
 public:
  // Holds references only, so the root path, registry, spec and error string must outlive the
  // Reader. The spec must be freshly reset, because scope numbers are drawn from its counter and
  // roots are appended to it.
  Reader(const std::string& root, const Registry& registry, SceneSpec& spec, std::string& error)
      : _root(root), _registry(registry), _spec(spec), _error(error) {}

  bool Scene(const std::string& path) {
    json doc;
    if (!Load(path, doc)) return false;
    return SceneDocument(doc, Display(path));
  }

  // A scene file outside the content folder (a designer's work in progress, a test fixture),
  // named in messages by its own path; its prefabs still come from the content folder.
  bool SceneAt(const std::string& filePath) {
    std::string text;
    if (!ReadFile(filePath, ShowText(filePath, kShownLineLength), text)) return false;
    return SceneText(text, filePath);
  }

  // The parser's message goes into a local string first, so that the file's name can be put in
  // front of it.
  bool SceneText(std::string_view text, const std::string& file) {
    json doc;
    std::string error;
    if (!ParseJson(text, doc, error)) {
      _error = fmt::format("{}: {}", ShowText(file, kShownLineLength), error);
      return false;
    }
    return SceneDocument(doc, file);
  }

  // The scene file's own objects are read in scope 0, and its roots are at depth 1.
  bool SceneDocument(const json& doc, const std::string& file) {
    if (!doc.is_object()) return Fail(file, "", "a scene file holds an object with \"objects\"");
    if (!OnlyKeys(doc, {"objects"}, file, "")) return false;
    auto it = doc.find("objects");
    if (it == doc.end() || !it->is_array()) {
      return Fail(file, "", "\"objects\" must be an array of objects");
    }
    _spec.file = file;
    for (const json& o : *it) {
      // The root is appended empty and filled in place. The reference stays valid during the
      // recursion because deeper objects go into their parent's children, not into this vector.
      _spec.roots.emplace_back();
      if (!Object(o, file, 0, "", 1, _spec.roots.back())) return false;
    }
    return true;
  }

  // Goes through Instance rather than Object, so the file's root gets a scope from the counter and
  // the cycle check covers it, just as when a scene places the prefab.
  bool Prefab(const std::string& path) {
    _spec.file = Display(path);
    _spec.roots.emplace_back();
    return Instance(path, _spec.file, "", 1, _spec.roots.back());
  }

 private:
  static std::string Display(const std::string& path) { return "content/" + path; }

  // Always returns false, so a caller can report and stop in one return statement. With no object
  // path the message has two parts, file and message; otherwise the path stands between them.
  bool Fail(const std::string& file, const std::string& objectPath, const std::string& message) {
    _error = objectPath.empty() ? fmt::format("{}: {}", file, message)
                                : fmt::format("{}: {}: {}", file, objectPath, message);
    return false;
  }

  bool Load(const std::string& path, json& doc) {
    std::string error;
    // Paths come from content files: they must stay inside the content folder.
    if (!Assets::CheckPath(path, error)) {
      _error = error;
      return false;
    }
    std::string text;
    if (!ReadFile(_root + "/" + path, ShowText(Display(path), kShownLineLength), text)) {
      return false;
    }
    if (!ParseJson(text, doc, error)) {
      _error = fmt::format("{}: {}", Display(path), error);
      return false;
    }
    return true;
  }

  // A missing file is the usual mistake and keeps its short message.
  bool ReadFile(const std::string& filePath, const std::string& shown, std::string& text) {
    // The error_code overload keeps the file system from throwing; a path that can't be queried is
    // reported as missing too.
    std::error_code ec;
    if (!std::filesystem::exists(filePath, ec)) {
      _error = fmt::format("{}: no such file", shown);
      return false;
    }
    std::string reason;
    if (!ReadWholeFile(filePath, kMaxTextFileBytes, text, reason)) {
      _error = fmt::format("{}: {}", shown, reason);
      return false;
    }
    return true;
  }

  // Optional keys are looked up with find and their absence is accepted, so without this check a
  // misspelt "postion" would be ignored silently. The value must already be known to be an object,
  // since key() throws for an iterator over an array.
  bool OnlyKeys(const json& j, std::initializer_list<const char*> keys, const std::string& file,
                const std::string& path) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool known = false;
      for (const char* k : keys) known = known || it.key() == k;
      if (!known) return Fail(file, path, fmt::format("unknown key {}", QuoteText(it.key())));
    }
    return true;
  }

  // Objects and components share one set of ids, so within a scope a component can't reuse an
  // object's id. The key is the pair of scope and id: two instances of a prefab can both hold
  // "door", as (3, "door") and (4, "door"), while a second "door" in scope 3 is refused. A missing
  // id is fine and leaves `out` as it was.
  bool Id(const json& j, int scope, const std::string& file, const std::string& path,
          std::string& out) {
    auto it = j.find("id");
    if (it == j.end()) return true;
    if (!it->is_string() || it->get<std::string>().empty()) {
      return Fail(file, path, "\"id\" must be a non-empty string");
    }
    out = it->get<std::string>();
    if (!_ids.insert({scope, out}).second) {
      return Fail(file, path, fmt::format("the id {} is used twice in this file", QuoteText(out)));
    }
    return true;
  }

  // An absent key leaves `out` untouched, which is how an instance or override keeps the prefab's
  // value. The size is tested before the elements are indexed, and the values go through a local,
  // so a bad third number doesn't leave a half-changed vector.
  bool Vector(const json& j, const char* key, Vec3& out, const std::string& file,
              const std::string& path) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    Vec3 v;
    if (!it->is_array() || it->size() != 3 || !field_detail::ReadFloat((*it)[0], v.x) ||
        !field_detail::ReadFloat((*it)[1], v.y) || !field_detail::ReadFloat((*it)[2], v.z)) {
      return Fail(file, path,
                  fmt::format("\"{}\" expects [x, y, z], got {}", key, field_detail::Show(*it)));
    }
    out = v;
    return true;
  }

  // Accepts three numbers as Euler degrees or four as a quaternion with w last. An absent key
  // keeps the current rotation.
  bool Rotation(const json& j, Quat& out, const std::string& file, const std::string& path) {
    auto it = j.find("rotation");
    if (it == j.end()) return true;
    float c[4] = {0, 0, 0, 0};
    bool ok = it->is_array() && (it->size() == 3 || it->size() == 4);
    // Stops at the first element that isn't a number. `ok` is then false, so neither form below is
    // accepted and the call ends in Fail.
    for (std::size_t i = 0; ok && i < it->size(); ++i) ok = field_detail::ReadFloat((*it)[i], c[i]);
    if (ok && it->size() == 3) {
      out = math::Euler(c[0], c[1], c[2]);
      return true;
    }
    Quat q = math::FromXYZW(c[0], c[1], c[2], c[3]);
    // Normalizing divides by the length, so a quaternion near zero has to be refused first. [0, 0,
    // 0, 2] has length 2 and becomes [0, 0, 0, 1], while [0, 0, 0, 0] is an error.
    if (ok && glm::length(q) > 1e-6f) {
      out = glm::normalize(q);
      return true;
    }
    return Fail(file, path,
                fmt::format("\"rotation\" expects Euler degrees [x, y, z] or a quaternion "
                            "[x, y, z, w] of non-zero length, got {}",
                            field_detail::Show(*it)));
  }

  // Name, active, layer and transform; shared by objects, instances and overrides.
  bool Properties(const json& j, ObjectSpec& out, const std::string& file,
                  const std::string& path) {
    // Each key changes `out` only when present, so the same code fills a new object and alters one
    // that came from a prefab.
    if (auto it = j.find("name"); it != j.end()) {
      if (!it->is_string()) return Fail(file, path, "\"name\" must be a string");
      out.name = it->get<std::string>();
    }
    if (auto it = j.find("active"); it != j.end()) {
      if (!it->is_boolean()) return Fail(file, path, "\"active\" must be true or false");
      out.active = it->get<bool>();
    }
    if (auto it = j.find("layer"); it != j.end()) {
      // The range is tested on the 64-bit value before it is narrowed to int, so a huge number
      // can't wrap into 0 to 31. A number written as 3.0 is a float to the JSON library and is
      // refused.
      if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > 31) {
        return Fail(file, path,
                    fmt::format("\"layer\" must be an integer from 0 to 31, got {}",
                                field_detail::Show(*it)));
      }
      out.layer = it->get<int>();
    }
    return Vector(j, "position", out.position, file, path) &&
           Rotation(j, out.rotation, file, path) && Vector(j, "scale", out.scale, file, path);
  }

  // Checks only that each field exists on the type; the raw JSON value is kept for later. Values
  // are appended, never replaced, so after an override the list can hold the same field twice, the
  // prefab's value before the override's.
  bool Fields(const json& fields, const TypeInfo& type, int scope, const std::string& file,
              const std::string& path, std::vector<FieldValue>& out) {
    if (!fields.is_object())
      return Fail(file, path, fmt::format("\"fields\" of {} must be an object", type.name));
    for (auto it = fields.begin(); it != fields.end(); ++it) {
      if (!type.FindField(it.key())) {
        return Fail(file, path,
                    fmt::format("unknown field {} on {}", QuoteText(it.key()), type.name));
      }
      // The value carries the scope and file of whoever wrote it. For an override that is the
      // placing file, not the prefab the component came from.
      out.push_back(FieldValue{it.key(), it.value(), scope, file});
    }
    return true;
  }

  bool Component(const json& j, int scope, const std::string& file, const std::string& path,
                 ComponentSpec& out) {
    if (!j.is_object()) return Fail(file, path, "a component must be an object with a \"type\"");
    if (!OnlyKeys(j, {"type", "id", "enabled", "fields"}, file, path)) return false;
    auto type = j.find("type");
    if (type == j.end() || !type->is_string()) {
      return Fail(file, path, "a component needs a \"type\" string");
    }
    out.type = type->get<std::string>();
    const TypeInfo* info = _registry.Find(out.type);
    if (!info) {
      return Fail(file, path, fmt::format("unknown component type {}", QuoteText(out.type)));
    }
    // A type can be registered without a factory. It can't be listed as a component here, but
    // ComponentOverride still accepts its name to match components that derive from it.
    if (!info->factory) {
      return Fail(
          file, path,
          fmt::format("component type {} cannot be created on its own", QuoteText(info->name)));
    }
    out.scope = scope;
    out.file = file;
    if (!Id(j, scope, file, path, out.id)) return false;
    if (auto it = j.find("enabled"); it != j.end()) {
      if (!it->is_boolean()) return Fail(file, path, "\"enabled\" must be true or false");
      out.enabled = it->get<bool>();
    }
    if (auto it = j.find("fields"); it != j.end()) {
      return Fields(*it, *info, scope, file, path, out.fields);
    }
    return true;
  }

  // Appends to `out`, so for an instance or "addComponents" the new components follow those of the
  // prefab, and the index of an existing one doesn't shift.
  bool Components(const json& j, const char* key, int scope, const std::string& file,
                  const std::string& path, std::vector<ComponentSpec>& out) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_array()) return Fail(file, path, fmt::format("\"{}\" must be an array", key));
    for (const json& c : *it) {
      out.emplace_back();
      if (!Component(c, scope, file, path, out.back())) return false;
    }
    return true;
  }

  // `depth` is that of the objects read: 1 for a scene's roots.
  bool Children(const json& j, const char* key, int scope, const std::string& file,
                const std::string& path, int depth, std::vector<ObjectSpec>& out) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_array()) return Fail(file, path, fmt::format("\"{}\" must be an array", key));
    for (const json& c : *it) {
      out.emplace_back();
      if (!Object(c, file, scope, path, depth, out.back())) return false;
    }
    return true;
  }

  // Object paths in messages; each name is shown escaped and cut.
  static std::string Join(const std::string& parent, const std::string& name) {
    // Escaping applies to the message path only; the stored name stays raw, and FindNode compares
    // against the raw one.
    return parent.empty() ? ShowText(name) : parent + "/" + ShowText(name);
  }

  // The object at `depth` in the scene's tree (1 for a root), counted through prefab instances.
  bool Object(const json& j, const std::string& file, int scope, const std::string& parentPath,
              int depth, ObjectSpec& out) {
    if (!j.is_object()) return Fail(file, parentPath, "an object must be a JSON object");
    std::string name = "Object";
    // A name of the wrong type is passed over here, so there is a path to show, and is then
    // reported by Properties.
    if (auto it = j.find("name"); it != j.end() && it->is_string()) name = it->get<std::string>();
    const std::string path = Join(parentPath, name);
    if (depth > kMaxObjectDepth) {
      return Fail(file, path, fmt::format("objects nest deeper than {} levels", kMaxObjectDepth));
    }
    if (auto it = j.find("prefab"); it != j.end()) {
      if (!it->is_string()) return Fail(file, path, "\"prefab\" must be a path inside content/");
      if (!OnlyKeys(j,
                    {"prefab", "name", "id", "active", "layer", "position", "rotation", "scale",
                     "components", "children", "overrides"},
                    file, path)) {
        return false;
      }
      // The prefab's tree comes first and fills `out` whole; everything after this line changes or
      // extends it. Doing it later would overwrite the instance's own values.
      if (!Instance(it->get<std::string>(), file, parentPath, depth, out)) return false;
      // The path is rebuilt because an instance without a "name" takes the prefab root's name,
      // known only now. It is built once more after Properties, which may rename the instance.
      const std::string instancePath = Join(parentPath, out.name);
      // An instance's root can have two ids: its own from the prefab, in the prefab's scope, and
      // this one in the placing file's scope. Objects in the placing file can thus share an id
      // with the prefab's inside without a clash.
      if (!Id(j, scope, file, instancePath, out.outerId)) return false;
      out.outerScope = scope;
      if (!Properties(j, out, file, instancePath)) return false;
      const std::string finalPath = Join(parentPath, out.name);
      // Overrides run before the instance's own components and children are added, so their paths
      // and component indexes see the prefab's content and what earlier overrides added, but not
      // the instance's additions.
      return Overrides(j, out, scope, file, finalPath, depth) &&
             Components(j, "components", scope, file, finalPath, out.components) &&
             Children(j, "children", scope, file, finalPath, depth + 1, out.children);
    }
    if (!OnlyKeys(j,
                  {"name", "id", "active", "layer", "position", "rotation", "scale", "components",
                   "children"},
                  file, path)) {
      return false;
    }
    out.name = name;
    out.scope = scope;
    out.file = file;
    return Id(j, scope, file, path, out.id) && Properties(j, out, file, path) &&
           Components(j, "components", scope, file, path, out.components) &&
           Children(j, "children", scope, file, path, depth + 1, out.children);
  }

  // The prefab's root object, read in a scope of its own; it is the instance, at `depth`.
  bool Instance(const std::string& prefabPath, const std::string& file,
                const std::string& parentPath, int depth, ObjectSpec& out) {
    // The stack holds the prefabs now being read, outermost first. If a.json places b.json and
    // b.json places a.json, the message shows content/a.json -> content/b.json -> content/a.json.
    // Placing one prefab twice side by side is no cycle, since the first is popped before the
    // second begins.
    for (const std::string& open : _prefabStack) {
      if (open == prefabPath) {
        std::string chain;
        for (const std::string& p : _prefabStack) chain += Display(p) + " -> ";
        return Fail(file, parentPath,
                    fmt::format("prefab cycle: {}{}", chain, Display(prefabPath)));
      }
    }
    // A chain of distinct prefabs, each only wrapping the next, would recurse without the
    // objects getting any deeper.
    if (_prefabStack.size() >= static_cast<std::size_t>(kMaxObjectDepth)) {
      return Fail(file, parentPath,
                  fmt::format("prefab instances nest deeper than {} levels", kMaxObjectDepth));
    }
    if (auto it = _read.find(prefabPath); it != _read.end()) {
      const ReadPrefab& read = it->second;
      // Deeper in the tree than where it was first read, it may break a limit: read again,
      // for the message.
      if (depth + read.height - 1 <= kMaxObjectDepth &&
          _prefabStack.size() + static_cast<std::size_t>(read.nesting) <=
              static_cast<std::size_t>(kMaxObjectDepth)) {
        out = read.root;
        // Moves the copy to unused scopes. If the kept instance began at scope 3 and used 2
        // scopes, and the counter stands at 9, the shift is 6: scopes 3 and 4 become 9 and 10, and
        // the counter goes to 11. Its ids needn't go into _ids again, because they were checked
        // when first read and later additions belong to the placing file's scope.
        Rescope(out, _spec.scopes - read.firstScope);
        _spec.scopes += read.scopes;
        return true;
      }
    }
    const json* root = PrefabRoot(prefabPath);
    if (!root) return false;
    const std::string prefabFile = Display(prefabPath);
    const int firstScope = _spec.scopes;
    // The scope is taken before the root is read, so nested instances get higher numbers and the
    // whole tree fills one unbroken range from firstScope. Rescope depends on that.
    int scope = _spec.scopes++;
    _prefabStack.push_back(prefabPath);
    // Message paths start afresh at the prefab's root, next to the prefab's file name, while
    // `depth` carries on from the placing tree.
    bool ok = Object(*root, prefabFile, scope, "", depth, out);
    _prefabStack.pop_back();
    out.prefab = prefabFile;
    // Kept from its second instance on: copying a prefab placed once (the HUD) would cost more
    // than it saves.
    if (ok && !_read.count(prefabPath) && ++_instances[prefabPath] == 2) {
      // Stored before the caller applies its id, properties and overrides, so the kept tree holds
      // nothing particular to this placement.
      _read.emplace(prefabPath, ReadPrefab{out, firstScope, _spec.scopes - firstScope, Height(out),
                                           Nesting(out)});
    }
    return ok;
  }

  // An instance read, copied for the later ones: reading it again would give the same objects,
  // only in scopes of their own. Its height counts its objects' levels, its nesting
  // the prefab instances along its deepest chain (itself included).
  struct ReadPrefab {
    ObjectSpec root;
    int firstScope;
    int scopes;
    int height;
    int nesting;
  };

  // Counts levels, not objects: a lone object gives 1, and a root with ten children that have none
  // gives 2. Placed at depth 63, a height of 2 reaches 63 + 2 - 1 = 64 and still fits.
  static int Height(const ObjectSpec& o) {
    int below = 0;
    for (const ObjectSpec& c : o.children) below = std::max(below, Height(c));
    return 1 + below;
  }
  // Takes the deepest chain, not the total: a prefab holding two instances side by side gives 2,
  // not 3.
  static int Nesting(const ObjectSpec& o) {
    int below = 0;
    for (const ObjectSpec& c : o.children) below = std::max(below, Nesting(c));
    return (o.prefab.empty() ? 0 : 1) + below;
  }
  // Must shift every scope stored in the tree, those on field values included; one left behind
  // would still point to the instance that was copied.
  static void Rescope(ObjectSpec& o, int shift) {
    o.scope += shift;
    // A negative outerScope marks an object that no file placed as an instance, and it must stay
    // negative.
    if (o.outerScope >= 0) o.outerScope += shift;
    for (ComponentSpec& c : o.components) {
      c.scope += shift;
      for (FieldValue& f : c.fields) f.scope += shift;
    }
    for (ObjectSpec& c : o.children) Rescope(c, shift);
  }

  // A prefab's root object, read, parsed and checked the first time this read of a scene meets
  // the path and kept for its other instances (a level places the same few prefabs a hundred
  // times). Each instance is still read into its own objects, so a message about a field
  // names the instance's own path. Null with the error set when the file is missing or bad.
  const json* PrefabRoot(const std::string& prefabPath) {
    if (auto it = _prefabs.find(prefabPath); it != _prefabs.end()) return &it->second;
    json doc;
    if (!Load(prefabPath, doc)) return nullptr;
    const std::string prefabFile = Display(prefabPath);
    if (!doc.is_object() || !doc.contains("root") || !doc["root"].is_object()) {
      Fail(prefabFile, "", "a prefab file holds an object with a \"root\" object");
      return nullptr;
    }
    if (!OnlyKeys(doc, {"root"}, prefabFile, "")) return nullptr;
    // Returns a pointer into the map. Instance keeps using it while nested prefabs add entries of
    // their own, which works because std::map never moves its elements.
    return &_prefabs.emplace(prefabPath, std::move(doc["root"])).first->second;
  }

  // Walks child names separated by slashes. An empty path gives the instance's root; "Arm/Hand"
  // finds the child "Arm" and then its child "Hand". Among siblings of the same name the first one
  // wins. Null means that some step had no match.
  static ObjectSpec* FindNode(ObjectSpec& root, const std::string& path) {
    ObjectSpec* at = &root;
    std::size_t start = 0;
    while (start < path.size()) {
      std::size_t slash = path.find('/', start);
      std::string part =
          path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      ObjectSpec* next = nullptr;
      for (ObjectSpec& child : at->children) {
        if (child.name == part) {
          next = &child;
          break;
        }
      }
      if (!next) return nullptr;
      at = next;
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    return at;
  }

  // `depth` is the instance's; an object an override adds sits below the one it names.
  bool Overrides(const json& j, ObjectSpec& instance, int scope, const std::string& file,
                 const std::string& path, int depth) {
    auto list = j.find("overrides");
    if (list == j.end()) return true;
    if (!list->is_array()) return Fail(file, path, "\"overrides\" must be an array");
    for (const json& o : *list) {
      if (!o.is_object()) return Fail(file, path, "an override must be an object");
      if (!OnlyKeys(o,
                    {"path", "name", "active", "layer", "position", "rotation", "scale",
                     "component", "index", "enabled", "fields", "addComponents", "addChildren"},
                    file, path)) {
        return false;
      }
      std::string inner;
      if (auto it = o.find("path"); it != o.end()) {
        if (!it->is_string()) return Fail(file, path, "an override's \"path\" must be a string");
        inner = it->get<std::string>();
      }
      // Looked up afresh for each override, against the tree as earlier ones left it. After an
      // override renames "Lamp" to "Torch", later paths must say "Torch". The pointer lasts
      // through this round, since additions go into the node's own lists and not the one that
      // holds it.
      ObjectSpec* node = FindNode(instance, inner);
      const std::string nodePath =
          inner.empty() ? path : path + "/" + ShowText(inner, kShownLineLength);
      if (!node) {
        return Fail(
            file, nodePath,
            fmt::format("the prefab {} has no object at {}", instance.prefab, QuoteText(inner)));
      }
      // With the instance at depth 3, the path "Arm/Hand" has one slash, so its node is at 3 + 1 +
      // 1 = 5 and children added to it are read at depth 6.
      int nodeDepth = depth;
      if (!inner.empty()) {
        nodeDepth += 1 + static_cast<int>(std::count(inner.begin(), inner.end(), '/'));
      }
      if (!Properties(o, *node, file, nodePath)) return false;
      if (!ComponentOverride(o, *node, scope, file, nodePath)) return false;
      if (!Components(o, "addComponents", scope, file, nodePath, node->components)) return false;
      if (!Children(o, "addChildren", scope, file, nodePath, nodeDepth + 1, node->children)) {
        return false;
      }
    }
    return true;
  }

  // Changes one component already on the node, chosen by type and by position among the matches.
  // Without "component" the override may still change the object itself, so only keys that need a
  // target are refused.
  bool ComponentOverride(const json& o, ObjectSpec& node, int scope, const std::string& file,
                         const std::string& path) {
    auto typeIt = o.find("component");
    if (typeIt == o.end()) {
      if (o.contains("fields") || o.contains("enabled") || o.contains("index")) {
        return Fail(file, path, "an override of fields or \"enabled\" must name its \"component\"");
      }
      return true;
    }
    if (!typeIt->is_string()) return Fail(file, path, "\"component\" must be a type name");
    const std::string typeName = typeIt->get<std::string>();
    const TypeInfo* type = _registry.Find(typeName);
    if (!type) {
      return Fail(file, path, fmt::format("unknown component type {}", QuoteText(typeName)));
    }
    int index = 0;
    if (auto it = o.find("index"); it != o.end()) {
      if (!it->is_number_integer() || it->get<std::int64_t>() < 0) {
        return Fail(file, path, "\"index\" must be an integer from 0");
      }
      index = it->get<int>();
    }
    ComponentSpec* target = nullptr;
    int seen = 0;
    for (ComponentSpec& c : node.components) {
      const TypeInfo* t = _registry.Find(c.type);
      // seen goes up only for components that are of the named type or derive from it. With
      // components A, X and B, where A and B derive from Base, "Base" with index 1 skips A as
      // number 0, doesn't count X and picks B.
      if (t && t->IsA(*type) && seen++ == index) {
        target = &c;
        break;
      }
    }
    if (!target) {
      return Fail(file, path,
                  fmt::format("no {} component number {} to override", type->name, index));
    }
    if (auto it = o.find("enabled"); it != o.end()) {
      if (!it->is_boolean()) return Fail(file, path, "\"enabled\" must be true or false");
      target->enabled = it->get<bool>();
    }
    if (auto it = o.find("fields"); it != o.end()) {
      // Field names are checked against the component's actual type, so an override that names a
      // base type can still set fields of the derived one.
      const TypeInfo* actual = _registry.Find(target->type);
      return Fields(*it, *actual, scope, file, path, target->fields);
    }
    return true;
  }

  const std::string& _root;
  const Registry& _registry;
  SceneSpec& _spec;
  std::string& _error;
  // Pairs of scope and id, for objects and components alike, kept for the whole read.
  std::set<std::pair<int, std::string>> _ids;
  std::vector<std::string> _prefabStack;
  std::map<std::string, json> _prefabs;     // prefab path -> its root object
  std::map<std::string, ReadPrefab> _read;  // prefab path -> an instance, read
  std::map<std::string, int> _instances;    // prefab path -> instances read so far
};

}  // namespace

bool SceneFile::ReadScene(const std::string& contentRoot, const std::string& path,
                          const Registry& registry, SceneSpec& out, std::string& error) {
  // Clears roots and the scope counter from an earlier use of the same spec, in this call and the
  // three below.
  out = SceneSpec{};
  Reader reader(contentRoot, registry, out, error);
  return reader.Scene(path);
}

bool SceneFile::ReadSceneAt(const std::string& contentRoot, const std::string& filePath,
                            const Registry& registry, SceneSpec& out, std::string& error) {
  out = SceneSpec{};
  Reader reader(contentRoot, registry, out, error);
  return reader.SceneAt(filePath);
}

bool SceneFile::ReadSceneText(const std::string& contentRoot, std::string_view text,
                              const std::string& file, const Registry& registry, SceneSpec& out,
                              std::string& error) {
  out = SceneSpec{};
  Reader reader(contentRoot, registry, out, error);
  return reader.SceneText(text, file);
}

bool SceneFile::ReadPrefab(const std::string& contentRoot, const std::string& path,
                           const Registry& registry, SceneSpec& out, std::string& error) {
  out = SceneSpec{};
  Reader reader(contentRoot, registry, out, error);
  return reader.Prefab(path);
}

}  // namespace tovel
