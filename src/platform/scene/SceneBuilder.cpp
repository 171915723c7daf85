#include "platform/scene/SceneBuilder.h"

#include <map>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "platform/assets/Assets.h"
#include "platform/core/MessageText.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"

namespace tovel {

namespace {

using nlohmann::json;

struct BuiltComponent {
  const ComponentSpec* spec;
  Component* component;
  std::string path;
};

// Resolves {"ref": id, "path": "A/B", "component": "Type", "index": n} in one file scope.
class Resolver : public ReferenceResolver {
 public:
  Resolver(const Registry& registry, Assets* assets) : _registry(registry), _assets(assets) {}

  std::map<std::pair<int, std::string>, Object*> objects;
  std::map<std::pair<int, std::string>, Component*> components;
  int scope = 0;

  Object* ResolveObject(const json& value, std::string& error) override {
    Object* o = nullptr;
    Component* c = nullptr;
    if (!Target(value, o, c, error)) return nullptr;
    if (c) return &c->GetObject();
    return o;
  }

  Component* ResolveComponent(const json& value, const TypeInfo* type,
                              std::string& error) override {
    Object* o = nullptr;
    Component* c = nullptr;
    if (!Target(value, o, c, error)) return nullptr;
    if (c) return c;
    // An object names the first component of the field's type on it.
    std::string wanted = type ? type->name : std::string("component");
    for (std::size_t i = 0; i < o->ComponentCount(); ++i) {
      const TypeInfo* t = _registry.TypeOf(o->GetComponentAt(i));
      if (!type || (t && t->IsA(*type))) return &o->GetComponentAt(i);
    }
    error = fmt::format("{} has no {} component", field_detail::Show(value), wanted);
    return nullptr;
  }

  std::shared_ptr<const Asset> ResolveAsset(const json& value, std::string_view assetType,
                                            std::string& error) override {
    if (!value.is_string()) {
      error = fmt::format("expects a path inside content/, got {}", field_detail::Show(value));
      return nullptr;
    }
    if (!_assets) {
      error = "no assets are available here";
      return nullptr;
    }
    return _assets->Load(value.get<std::string>(), assetType, error);
  }

 private:
  bool Target(const json& value, Object*& object, Component*& component, std::string& error) {
    if (!value.is_object() || !value.contains("ref") || !value["ref"].is_string()) {
      error =
          fmt::format("expects a reference {{\"ref\": \"id\"}}, got {}", field_detail::Show(value));
      return false;
    }
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (it.key() != "ref" && it.key() != "path" && it.key() != "component" &&
          it.key() != "index") {
        error = fmt::format("unknown key {} in the reference {}", QuoteText(it.key()),
                            field_detail::Show(value));
        return false;
      }
    }
    const std::string id = value["ref"].get<std::string>();
    auto c = components.find({scope, id});
    auto o = objects.find({scope, id});
    if (c == components.end() && o == objects.end()) {
      error = fmt::format("no object or component has the id {}", QuoteText(id));
      return false;
    }
    bool narrowed = value.contains("path") || value.contains("component");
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
      Transform* t = object->GetTransform().FindPath(p->get<std::string>());
      if (!t) {
        error =
            fmt::format("{} has no object at {}", QuoteText(id), QuoteText(p->get<std::string>()));
        return false;
      }
      object = &t->GetObject();
    }
    if (auto typeIt = value.find("component"); typeIt != value.end()) {
      const TypeInfo* type =
          typeIt->is_string() ? _registry.Find(typeIt->get<std::string>()) : nullptr;
      if (!type) {
        error =
            fmt::format("unknown component type {} in a reference", field_detail::Show(*typeIt));
        return false;
      }
      int index = 0;
      if (auto i = value.find("index"); i != value.end()) {
        if (!i->is_number_integer() || i->get<std::int64_t>() < 0) {
          error = "a reference's \"index\" must be an integer from 0";
          return false;
        }
        index = i->get<int>();
      }
      int seen = 0;
      for (std::size_t k = 0; k < object->ComponentCount(); ++k) {
        const TypeInfo* t = _registry.TypeOf(object->GetComponentAt(k));
        if (t && t->IsA(*type) && seen++ == index) {
          component = &object->GetComponentAt(k);
          return true;
        }
      }
      error = fmt::format("{} has no {} component number {}", QuoteText(object->GetName()),
                          type->name, index);
      return false;
    }
    return true;
  }

  const Registry& _registry;
  Assets* _assets;
};

// Object paths in messages; each name is shown escaped and cut.
std::string Join(const std::string& parent, const std::string& name) {
  return parent.empty() ? ShowText(name) : parent + "/" + ShowText(name);
}

// `depth` is the object's in the tree: 1 for a root. A spec read from a file is never deeper
// than the limit; one made in code is held to it as well.
bool CreateTree(const ObjectSpec& spec, Object* parent, const std::string& parentPath, int depth,
                World& world, const Registry& registry, Resolver& resolver,
                std::vector<BuiltComponent>& built,
                const std::shared_ptr<const std::string>& source, Object*& created,
                std::string& error) {
  const std::string path = Join(parentPath, spec.name);
  if (depth > kMaxObjectDepth) {
    error =
        fmt::format("{}: {}: objects nest deeper than {} levels", spec.file, path, kMaxObjectDepth);
    return false;
  }
  Object& o = world.CreateObject(spec.name, parent);
  created = &o;
  o.SetSourceFile(source);
  o.SetLayer(spec.layer);
  Transform& t = o.GetTransform();
  t.SetLocalPosition(spec.position);
  t.SetLocalRotation(spec.rotation);
  t.SetLocalScale(spec.scale);
  if (!spec.id.empty()) resolver.objects[{spec.scope, spec.id}] = &o;
  if (!spec.outerId.empty()) resolver.objects[{spec.outerScope, spec.outerId}] = &o;
  for (const ComponentSpec& c : spec.components) {
    std::unique_ptr<Component> made = registry.Create(c.type, error);
    if (!made) {
      error = fmt::format("{}: {}: {}", c.file, path, error);
      return false;
    }
    made->SetEnabled(c.enabled);
    Component& attached = world.AttachComponent(o, std::move(made));
    if (!c.id.empty()) resolver.components[{c.scope, c.id}] = &attached;
    built.push_back(BuiltComponent{&c, &attached, path});
  }
  for (const ObjectSpec& child : spec.children) {
    Object* ignored = nullptr;
    if (!CreateTree(child, &o, path, depth + 1, world, registry, resolver, built, source, ignored,
                    error)) {
      return false;
    }
  }
  // Deactivated last, so its children were created under it either way.
  if (!spec.active) o.SetActive(false);
  return true;
}

}  // namespace

bool SceneBuilder::Build(const SceneSpec& spec, World& world, const Registry& registry,
                         Assets* assets, std::vector<Object*>& roots, std::string& error) {
  Resolver resolver(registry, assets);
  std::vector<BuiltComponent> built;
  std::vector<Object*> made;
  bool ok = true;
  // Messages about the objects later name the scene, not the prefabs inside it: the instance in
  // the scene is what a designer opens.
  const auto source = std::make_shared<const std::string>(spec.file);
  world.BeginSceneBatch();
  for (const ObjectSpec& root : spec.roots) {
    Object* created = nullptr;
    ok = CreateTree(root, nullptr, "", 1, world, registry, resolver, built, source, created, error);
    if (created) made.push_back(created);
    if (!ok) break;
  }
  for (std::size_t i = 0; ok && i < built.size(); ++i) {
    const BuiltComponent& b = built[i];
    for (const FieldValue& f : b.spec->fields) {
      resolver.scope = f.scope;
      std::string message = registry.SetField(*b.component, f.name, f.value, resolver);
      if (!message.empty()) {
        error = fmt::format("{}: {}: {}", f.file, b.path, message);
        ok = false;
        break;
      }
    }
  }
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
  World scratch(&registry, /*makeCurrent=*/false);
  std::vector<Object*> roots;
  return Build(spec, scratch, registry, assets, roots, error);
}

}  // namespace tovel
