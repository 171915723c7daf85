/*
 * Turns a scene spec into live objects, or checks one without touching the caller's world. Both
 * ways run in two passes: the first walks the tree, makes components and records ids, and the
 * second sets fields, when every id a reference may name is already in the tables. One template,
 * Targets, resolves references for both, over objects when building and over specs when checking.
 * An error stops the work at once, and a failed build discards the roots it had made.
 */
#include "platform/scene/SceneBuilder.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/assets/Assets.h"
#include "platform/core/MessageText.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"

namespace tovel {

namespace {

using nlohmann::json;

// Carries a component from the first pass to the second, where the fields of its spec are set.
struct BuiltComponent {
  const ComponentSpec* spec;
  Component* component;
  int node;  // its object's, in the PathNode list
};

// What a reference names, for objects already built (Object, Component) or for the specs that
// stand for them while a scene is checked (ObjectSpec, ComponentSpec).
Object* ChildAtPath(Object& o, const std::string& path) {
  // FindPath yields a transform, while references are resolved to its object.
  Transform* t = o.GetTransform().FindPath(path);
  return t ? &t->GetObject() : nullptr;
}
std::size_t PartCount(const Object& o) { return o.ComponentCount(); }
Component* PartAt(Object& o, std::size_t k) { return &o.GetComponentAt(k); }
const TypeInfo* PartType(const Registry& registry, const Object& o, std::size_t k) {
  return registry.TypeOf(o.GetComponentAt(k));
}
const std::string& NameOf(const Object& o) { return o.GetName(); }

// As Transform::FindPath: each part the first child of that name.
const ObjectSpec* ChildAtPath(const ObjectSpec& o, const std::string& path) {
  // An empty path skips the loop and names the object itself.
  const ObjectSpec* at = &o;
  std::string_view rest = path;
  while (at && !rest.empty()) {
    // For "A/B" the first turn takes part "A" and leaves "B"; the second finds no slash, takes "B"
    // and leaves nothing.
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    const ObjectSpec* next = nullptr;
    for (const ObjectSpec& child : at->children) {
      if (child.name == part) {
        next = &child;
        break;
      }
    }
    // Null when no child matched, which ends the loop and is returned as not found.
    at = next;
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  }
  return at;
}
std::size_t PartCount(const ObjectSpec& o) { return o.components.size(); }
const ComponentSpec* PartAt(const ObjectSpec& o, std::size_t k) { return &o.components[k]; }
// A spec has only a type name, so the type comes from the registry by name instead of from a live
// component.
const TypeInfo* PartType(const Registry& registry, const ObjectSpec& o, std::size_t k) {
  return registry.Find(o.components[k].type);
}
const std::string& NameOf(const ObjectSpec& o) { return o.name; }

// Ids by scope; looked up by a view of the id, without copying it.
struct ScopedIdLess {
  using is_transparent = void;
  // Templated so that a key holding a string_view compares with stored keys holding a string.
  // Scope decides first: {1, "b"} sorts before {2, "a"}.
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return a.first != b.first ? a.first < b.first
                              : std::string_view(a.second) < std::string_view(b.second);
  }
};
// The table does not own what it points to; the objects, components or specs must outlive it.
template <class T>
using IdTable = std::map<std::pair<int, std::string>, T*, ScopedIdLess>;

// Resolves {"ref": id, "path": "A/B", "component": "Type", "index": n} in one file scope, over
// built objects (O = Object) or over specs (O = const ObjectSpec).
template <class O, class C>
class Targets {
 public:
  explicit Targets(const Registry& registry) : _registry(registry) {}

  IdTable<O> objects;
  IdTable<C> components;
  // The file scope ids are looked up in. The second pass sets it before each field, as the same id
  // may stand for different things in two scopes.
  int scope = 0;

  // Exactly one of `object` and `component` is set on success.
  bool Find(const json& value, O*& object, C*& component, std::string& error) {
    if (!value.is_object() || !value.contains("ref") || !value["ref"].is_string()) {
      error =
          fmt::format("expects a reference {{\"ref\": \"id\"}}, got {}", field_detail::Show(value));
      return false;
    }
    // A misspelt key such as "compnent" is reported rather than ignored, which would quietly
    // resolve to the whole object.
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (it.key() != "ref" && it.key() != "path" && it.key() != "component" &&
          it.key() != "index") {
        error = fmt::format("unknown key {} in the reference {}", QuoteText(it.key()),
                            field_detail::Show(value));
        return false;
      }
    }
    const std::string& id = value["ref"].get_ref<const std::string&>();
    // The view points into `value`, which outlives the lookups below.
    const std::pair<int, std::string_view> key{scope, id};
    auto c = components.find(key);
    auto o = objects.find(key);
    if (c == components.end() && o == objects.end()) {
      error = fmt::format("no object or component has the id {}", QuoteText(id));
      return false;
    }
    bool narrowed = value.contains("path") || value.contains("component");
    // A component id is already exact, so there is nothing for a path or type to narrow.
    if (c != components.end()) {
      if (narrowed) {
        error = fmt::format("{} is a component; \"path\" and \"component\" apply to objects",
                            QuoteText(id));
        return false;
      }
      component = c->second;
      return true;
    }
    object = o->second;
    if (auto p = value.find("path"); p != value.end()) {
      if (!p->is_string()) {
        error = "a reference's \"path\" must be a string";
        return false;
      }
      // From here on `object` is the child, so a "component" key searches the child and not the
      // object that has the id.
      object = ChildAtPath(*object, p->get<std::string>());
      if (!object) {
        error =
            fmt::format("{} has no object at {}", QuoteText(id), QuoteText(p->get<std::string>()));
        return false;
      }
    }
    if (auto typeIt = value.find("component"); typeIt != value.end()) {
      // A value that is not a string ends up null as well and gets the same message as an unknown
      // name.
      const TypeInfo* type =
          typeIt->is_string() ? _registry.Find(typeIt->get<std::string>()) : nullptr;
      if (!type) {
        error =
            fmt::format("unknown component type {} in a reference", field_detail::Show(*typeIt));
        return false;
      }
      // Without "index" the first matching component is taken.
      int index = 0;
      if (auto i = value.find("index"); i != value.end()) {
        if (!i->is_number_integer() || i->get<std::int64_t>() < 0) {
          error = "a reference's \"index\" must be an integer from 0";
          return false;
        }
        index = i->get<int>();
      }
      int seen = 0;
      for (std::size_t k = 0; k < PartCount(*object); ++k) {
        const TypeInfo* t = PartType(_registry, *object, k);
        // `seen` grows only on a type match. With parts Light, MeshRenderer, MeshRenderer and
        // index 1 for MeshRenderer, k = 1 compares 0 and goes on, and k = 2 compares 1 and is
        // returned.
        if (t && t->IsA(*type) && seen++ == index) {
          component = PartAt(*object, k);
          // Cleared to keep the promise that just one of the two is set.
          object = nullptr;
          return true;
        }
      }
      error = fmt::format("{} has no {} component number {}", QuoteText(NameOf(*object)),
                          type->name, index);
      return false;
    }
    return true;
  }

  // An object names the first component of the field's type on it.
  C* FirstOfType(O& object, const TypeInfo* type, const json& value, std::string& error) {
    for (std::size_t k = 0; k < PartCount(object); ++k) {
      const TypeInfo* t = PartType(_registry, object, k);
      // With no field type given, the first component of whatever type will do.
      if (!type || (t && t->IsA(*type))) return PartAt(object, k);
    }
    std::string wanted = type ? type->name : std::string("component");
    error = fmt::format("{} has no {} component", field_detail::Show(value), wanted);
    return nullptr;
  }

 private:
  const Registry& _registry;
};

// Used by both resolvers, so checking a scene loads its assets for real and finds a missing or
// broken one. Null always comes with a message in the two cases tested here.
std::shared_ptr<const Asset> LoadAsset(Assets* assets, const json& value,
                                       std::string_view assetType, std::string& error) {
  if (!value.is_string()) {
    error = fmt::format("expects a path inside content/, got {}", field_detail::Show(value));
    return nullptr;
  }
  // A caller may pass no Assets; then a scene fails only if one of its fields asks for an asset.
  if (!assets) {
    error = "no assets are available here";
    return nullptr;
  }
  return assets->Load(value.get<std::string>(), assetType, error);
}

// References among the objects being built.
class Resolver : public ReferenceResolver {
 public:
  Resolver(const Registry& registry, Assets* assets) : targets(registry), _assets(assets) {}

  Targets<Object, Component> targets;

  Object* ResolveObject(const json& value, std::string& error) override {
    Object* o = nullptr;
    Component* c = nullptr;
    if (!targets.Find(value, o, c, error)) return nullptr;
    // A reference to a component also serves an object field: it gives the object the component
    // sits on.
    return c ? &c->GetObject() : o;
  }

  Component* ResolveComponent(const json& value, const TypeInfo* type,
                              std::string& error) override {
    Object* o = nullptr;
    Component* c = nullptr;
    if (!targets.Find(value, o, c, error)) return nullptr;
    // A reference to an object serves a component field through the first component of a fitting
    // type.
    return c ? c : targets.FirstOfType(*o, type, value, error);
  }

  std::shared_ptr<const Asset> ResolveAsset(const json& value, std::string_view assetType,
                                            std::string& error) override {
    return LoadAsset(_assets, value, assetType, error);
  }

 private:
  Assets* _assets;
};

// References among the specs while a scene is checked. A field only keeps what a reference
// resolves to, so one unattached component per type stands for every component of that type,
// and one object of a scratch world for every object.
class CheckResolver : public ReferenceResolver {
 public:
  CheckResolver(const Registry& registry, Assets* assets)
      : targets(registry), _registry(registry), _assets(assets), _scratch(&registry, false) {
    // Owned by the scratch world, so it lives as long as this resolver.
    _object = &_scratch.CreateObject("check");
  }

  Targets<const ObjectSpec, const ComponentSpec> targets;

  // The stand-in for components of `type`; null with the registry's message for a type that
  // cannot be made.
  Component* StandIn(const std::string& type, std::string& error) {
    auto it = _standIns.find(type);
    if (it == _standIns.end()) {
      // A failed creation is stored too, as null, so it is not tried again for the next component
      // of that type.
      it = _standIns.emplace(type, _registry.Create(type, error)).first;
      if (!it->second) _errors[type] = error;
    }
    // Repeats the message kept from the first failure, since this call may not have gone through
    // Create.
    if (!it->second) error = _errors[type];
    return it->second.get();
  }

  Object* ResolveObject(const json& value, std::string& error) override {
    const ObjectSpec* o = nullptr;
    const ComponentSpec* c = nullptr;
    if (!targets.Find(value, o, c, error)) return nullptr;
    // The search above matters only for its errors; whatever it found, the field receives the one
    // scratch object.
    return _object;
  }

  Component* ResolveComponent(const json& value, const TypeInfo* type,
                              std::string& error) override {
    const ObjectSpec* o = nullptr;
    const ComponentSpec* c = nullptr;
    if (!targets.Find(value, o, c, error)) return nullptr;
    // On failure FirstOfType has filled `error`, and the null is passed on below.
    if (!c) c = targets.FirstOfType(*o, type, value, error);
    return c ? StandIn(c->type, error) : nullptr;
  }

  std::shared_ptr<const Asset> ResolveAsset(const json& value, std::string_view assetType,
                                            std::string& error) override {
    return LoadAsset(_assets, value, assetType, error);
  }

 private:
  const Registry& _registry;
  Assets* _assets;
  World _scratch;
  Object* _object = nullptr;
  std::map<std::string, std::unique_ptr<Component>> _standIns;
  std::map<std::string, std::string> _errors;
};

// Object paths in messages; each name is shown escaped and cut.
std::string Join(const std::string& parent, const std::string& name) {
  return parent.empty() ? ShowText(name) : parent + "/" + ShowText(name);
}

// Every object met, by its name and its parent's node (-1 for a root): a path is put together
// only for a message, not for each of a level's thousand objects.
struct PathNode {
  // Points into the spec, which must stay alive and unmoved while the nodes are in use.
  const std::string* name;
  int up;
};

// Climbs from the node to its root, then joins the names in reverse. With nodes Level (up -1),
// Door (up 0) and Handle (up 1), node 2 gives "Level/Door/Handle".
std::string PathOf(const std::vector<PathNode>& nodes, int at) {
  std::vector<const std::string*> names;
  for (int i = at; i >= 0; i = nodes[static_cast<std::size_t>(i)].up) {
    names.push_back(nodes[static_cast<std::size_t>(i)].name);
  }
  std::string path;
  for (auto it = names.rbegin(); it != names.rend(); ++it) path = Join(path, **it);
  return path;
}

int AddNode(std::vector<PathNode>& nodes, const ObjectSpec& spec, int up) {
  nodes.push_back(PathNode{&spec.name, up});
  return static_cast<int>(nodes.size()) - 1;
}

// `depth` is the object's in the tree: 1 for a root. A spec read from a file is never deeper
// than the limit; one made in code is held to it as well.
bool CreateTree(const ObjectSpec& spec, Object* parent, int up, int depth, World& world,
                const Registry& registry, Resolver& resolver, std::vector<PathNode>& nodes,
                std::vector<BuiltComponent>& built,
                const std::shared_ptr<const std::string>& source, Object*& created,
                std::string& error) {
  // Added before the depth test so that the message can show the path of the object that is too
  // deep.
  const int node = AddNode(nodes, spec, up);
  if (depth > kMaxObjectDepth) {
    error = fmt::format("{}: {}: objects nest deeper than {} levels", spec.file,
                        PathOf(nodes, node), kMaxObjectDepth);
    return false;
  }
  Object& o = world.CreateObject(spec.name, parent);
  // Handed out as soon as the object exists, so Build can discard the root even when a later step
  // in its tree fails.
  created = &o;
  o.SetSourceFile(source);
  o.SetLayer(spec.layer);
  Transform& t = o.GetTransform();
  t.SetLocalPosition(spec.position);
  t.SetLocalRotation(spec.rotation);
  t.SetLocalScale(spec.scale);
  // An object may answer to two ids, each in its own scope, so that references from either file
  // find it.
  if (!spec.id.empty()) resolver.targets.objects[{spec.scope, spec.id}] = &o;
  if (!spec.outerId.empty()) resolver.targets.objects[{spec.outerScope, spec.outerId}] = &o;
  for (const ComponentSpec& c : spec.components) {
    std::unique_ptr<Component> made = registry.Create(c.type, error);
    if (!made) {
      error = fmt::format("{}: {}: {}", c.file, PathOf(nodes, node), error);
      return false;
    }
    // Set before attaching, so the component joins the object already in its enabled or disabled
    // state.
    made->SetEnabled(c.enabled);
    Component& attached = world.AttachComponent(o, std::move(made));
    if (!c.id.empty()) resolver.targets.components[{c.scope, c.id}] = &attached;
    // Fields wait for the second pass: a reference may name an object that comes later in the
    // tree.
    built.push_back(BuiltComponent{&c, &attached, node});
  }
  for (const ObjectSpec& child : spec.children) {
    Object* ignored = nullptr;
    // Children need no `created` of their own, as they belong to a root that Build already holds.
    if (!CreateTree(child, &o, node, depth + 1, world, registry, resolver, nodes, built, source,
                    ignored, error)) {
      return false;
    }
  }
  // Deactivated last, so its children were created under it either way.
  if (!spec.active) o.SetActive(false);
  return true;
}

struct CheckedComponent {
  const ComponentSpec* spec;
  Component* standIn;
  int node;
};

// CreateTree's checks in its order, on the specs alone.
bool CheckTree(const ObjectSpec& spec, int up, int depth, CheckResolver& resolver,
               std::vector<PathNode>& nodes, std::vector<CheckedComponent>& checked,
               std::string& error) {
  const int node = AddNode(nodes, spec, up);
  if (depth > kMaxObjectDepth) {
    error = fmt::format("{}: {}: objects nest deeper than {} levels", spec.file,
                        PathOf(nodes, node), kMaxObjectDepth);
    return false;
  }
  if (!spec.id.empty()) resolver.targets.objects[{spec.scope, spec.id}] = &spec;
  if (!spec.outerId.empty()) resolver.targets.objects[{spec.outerScope, spec.outerId}] = &spec;
  for (const ComponentSpec& c : spec.components) {
    // Done for every component, even one without fields, so an unknown type is caught here as
    // CreateTree would catch it.
    Component* standIn = resolver.StandIn(c.type, error);
    if (!standIn) {
      error = fmt::format("{}: {}: {}", c.file, PathOf(nodes, node), error);
      return false;
    }
    if (!c.id.empty()) resolver.targets.components[{c.scope, c.id}] = &c;
    checked.push_back(CheckedComponent{&c, standIn, node});
  }
  for (const ObjectSpec& child : spec.children) {
    if (!CheckTree(child, node, depth + 1, resolver, nodes, checked, error)) return false;
  }
  return true;
}

}  // namespace

// Makes the whole scene or nothing: `roots` is replaced only on success, and on failure `error`
// gives the file, the object's path and the cause.
bool SceneBuilder::Build(const SceneSpec& spec, World& world, const Registry& registry,
                         Assets* assets, std::vector<Object*>& roots, std::string& error) {
  Resolver resolver(registry, assets);
  std::vector<PathNode> nodes;
  std::vector<BuiltComponent> built;
  std::vector<Object*> made;
  bool ok = true;
  // Messages about the objects later name the scene, not the prefabs inside it: the instance in
  // the scene is what a designer opens.
  const auto source = std::make_shared<const std::string>(spec.file);
  world.BeginSceneBatch();
  for (const ObjectSpec& root : spec.roots) {
    Object* created = nullptr;
    ok = CreateTree(root, nullptr, -1, 1, world, registry, resolver, nodes, built, source, created,
                    error);
    // Comes before the test of `ok`, so a half-made root is on the list to discard.
    if (created) made.push_back(created);
    if (!ok) break;
  }
  // Skipped when the first pass failed, since some ids would be missing from the tables.
  for (std::size_t i = 0; ok && i < built.size(); ++i) {
    const BuiltComponent& b = built[i];
    for (const FieldValue& f : b.spec->fields) {
      // Scope is taken from the field and not from the component, because each field value carries
      // the scope and file it was written in.
      resolver.targets.scope = f.scope;
      std::string message = registry.SetField(*b.component, f.name, f.value, resolver);
      // SetField answers with an empty message on success.
      if (!message.empty()) {
        error = fmt::format("{}: {}: {}", f.file, PathOf(nodes, b.node), message);
        ok = false;
        break;
      }
    }
  }
  // Reached on failure too, so each BeginSceneBatch is matched before objects are discarded or
  // returned.
  world.EndSceneBatch();
  if (!ok) {
    for (Object* o : made) world.DiscardUnborn(*o);
    return false;
  }
  roots = std::move(made);
  return true;
}

bool SceneBuilder::Validate(const SceneSpec& spec, const Registry& registry, Assets* assets,
                            std::string& error) {
  CheckResolver resolver(registry, assets);
  std::vector<PathNode> nodes;
  std::vector<CheckedComponent> checked;
  for (const ObjectSpec& root : spec.roots) {
    if (!CheckTree(root, -1, 1, resolver, nodes, checked, error)) return false;
  }
  for (const CheckedComponent& c : checked) {
    for (const FieldValue& f : c.spec->fields) {
      resolver.targets.scope = f.scope;
      // The values written are of no interest, and a later component of the same type may
      // overwrite them; only the message counts.
      std::string message = registry.SetField(*c.standIn, f.name, f.value, resolver);
      if (!message.empty()) {
        error = fmt::format("{}: {}: {}", f.file, PathOf(nodes, c.node), message);
        return false;
      }
    }
  }
  return true;
}

}  // namespace tovel
