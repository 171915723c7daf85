#pragma once
// The registry of component types: name, base type, factory, the fields a scene may set (by
// name, with their types) and the operations that UI controls and animation events call by
// name. Scene files, prefabs, buttons and animation events all go through it.
//
// Fields are registered as member pointers, so the registry can read them from scene values,
// copy them when a template is instanced, and remap references into the copied subtree.
// Supported field types: bool, std::int32_t, float, std::string, Vec2, Vec3, Quat (scene values are
// Euler degrees [x, y, z] or a quaternion [x, y, z, w]), Color ([r, g, b], [r, g, b, a] or
// "#rrggbb[aa]"), registered enumerations (by name or value), Ref<Object>, Ref<T> to components,
// AssetRef<T>, and std::vector of any of these; other folders may add FieldTraits of their own
// (platform/ui's UiCall, kind Call).
//
// Registration happens once at start-up on the main thread; a registration mistake (a base or
// enumeration registered later than its user, a duplicate name) is a programming error and
// aborts with a message. Lookups are const and may be shared.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Asset.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/math/Math.h"

namespace tovel {

class Object;
class Registry;
struct TypeInfo;

enum class FieldKind {
  Bool,
  Int,
  Float,
  String,
  Vec2,
  Vec3,
  Rotation,
  Color,
  Enum,
  ObjectRef,
  ComponentRef,
  AssetRef,
  Array,
  Call  // an operation called by name on an object (platform/ui's UiCall)
};

struct EnumInfo {
  std::string name;
  std::vector<std::pair<std::string, int>> values;
  bool flags = false;  // any combination of the values' bits is valid

  const int* ValueOf(std::string_view valueName) const;
  const std::string* NameOf(int value) const;
  bool IsValid(int value) const;
};

struct FieldType {
  FieldType(FieldKind k = FieldKind::Int, std::type_index t = typeid(void)) : kind(k), cppType(t) {}
  FieldKind kind;
  std::type_index cppType;                   // enumeration or referenced component type
  std::string assetType;                     // AssetRef: the asset's kind
  std::shared_ptr<const FieldType> element;  // Array
};

// Resolves references written in scene values. The scene loader implements it; a null value
// is a none reference and never reaches the resolver. On failure return null and set `error`.
class ReferenceResolver {
 public:
  virtual ~ReferenceResolver() = default;
  virtual Object* ResolveObject(const nlohmann::json& value, std::string& error) = 0;
  // `type` is the registered type the field holds (null when the field takes any component).
  virtual Component* ResolveComponent(const nlohmann::json& value, const TypeInfo* type,
                                      std::string& error) = 0;
  virtual std::shared_ptr<const Asset> ResolveAsset(const nlohmann::json& value,
                                                    std::string_view assetType,
                                                    std::string& error) = 0;
};

struct ReadContext {
  const Registry& registry;
  ReferenceResolver& resolver;
};

using IdRemap = std::function<Id(Id)>;

struct FieldInfo {
  std::string name;
  FieldType type;
  // Reads a scene value into the field; returns what was wrong, or an empty string.
  std::function<std::string(Component&, const nlohmann::json&, ReadContext&)> read;
  // Copies the field between two components of the type, remapping references.
  std::function<void(const Component& from, Component& to, const IdRemap&)> copy;
  // The field's value as a scene value: rotations as Euler degrees, colours as [r, g, b, a],
  // enumerations by name, references as the path of the object (null for none), assets by path.
  std::function<nlohmann::json(const Component&, const Registry&)> write;
  // Whether two components of the type hold the same value in the field (floats within 1e-4,
  // rotations as rotations, references to the same object or asset).
  std::function<bool(const Component&, const Component&)> same;
};

enum class ArgKind { None, String, Int, Float, Object };
using OpArg = std::variant<std::monostate, std::string, int, float, Object*>;
ArgKind KindOf(const OpArg& arg);
const char* ArgKindName(ArgKind kind);

struct OperationInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const OpArg&)> call;
};

struct TypeInfo {
  std::string name;
  const TypeInfo* base = nullptr;
  std::type_index cppType = typeid(void);
  std::function<std::unique_ptr<Component>()> factory;  // null for abstract types
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;

  bool IsA(const TypeInfo& other) const;
  // Along the base chain, the most derived first.
  const FieldInfo* FindField(std::string_view fieldName) const;
  const OperationInfo* FindOperation(std::string_view opName, ArgKind arg) const;
  bool HasOperationNamed(std::string_view opName) const;
};

std::string DescribeFieldType(const FieldType& type, const Registry& registry);

// How each field type is read and copied.
template <class M, class = void>
struct FieldTraits;

template <class T>
class TypeBuilder {
 public:
  TypeBuilder(Registry& registry, TypeInfo& info) : _registry(registry), _info(info) {}

  template <class C, class M>
  TypeBuilder& Field(std::string name, M C::*member);

  template <class C, class R>
  TypeBuilder& Operation(std::string name, R (C::*fn)());
  template <class C, class R>
  TypeBuilder& Operation(std::string name, R (C::*fn)(std::string));
  template <class C, class R>
  TypeBuilder& Operation(std::string name, R (C::*fn)(const std::string&));
  template <class C, class R>
  TypeBuilder& Operation(std::string name, R (C::*fn)(int));
  template <class C, class R>
  TypeBuilder& Operation(std::string name, R (C::*fn)(float));
  template <class C, class R>
  TypeBuilder& Operation(std::string name, R (C::*fn)(Object*));

 private:
  template <class C>
  static T& Self(Component& c) {
    static_assert(std::is_base_of_v<C, T>, "the member belongs to another type");
    return static_cast<T&>(c);
  }
  void AddOperation(std::string name, ArgKind arg,
                    std::function<void(Component&, const OpArg&)> call);

  Registry& _registry;
  TypeInfo& _info;
};

class Registry {
 public:
  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // Registers T under `name`, deriving from `Base` (registered before, or Component itself).
  template <class T, class Base = Component>
  TypeBuilder<T> Register(std::string name);

  template <class E>
  void RegisterEnum(std::string name, std::vector<std::pair<std::string, E>> values,
                    bool flags = false);

  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(std::type_index type) const;
  template <class T>
  const TypeInfo* Find() const {
    return Find(std::type_index(typeid(T)));
  }
  const TypeInfo* TypeOf(const Component& component) const;
  const EnumInfo* FindEnum(std::type_index type) const;
  const EnumInfo* FindEnum(std::string_view name) const;
  // The registered name of the component's type, or its C++ name when unregistered.
  std::string NameOf(const Component& component) const;
  static std::string TypeNameOf(const Component& component);

  // Creates a detached component by type name; null and `error` when unknown or abstract.
  std::unique_ptr<Component> Create(std::string_view typeName, std::string& error) const;
  // Sets one field from a scene value. Returns an empty string, or a message such as
  // 'unknown field "_speed" on Block' or 'field "_speed" of Block expects a float, got "fast"'.
  std::string SetField(Component& component, std::string_view fieldName,
                       const nlohmann::json& value, ReferenceResolver& resolver) const;
  // Copies every registered field from one component to another of the same type.
  void CopyFields(const Component& from, Component& to, const IdRemap& remap) const;
  // Calls an operation on one component; returns an empty string or what was wrong.
  std::string Invoke(Component& component, std::string_view opName, const OpArg& arg) const;
  // Calls the operation on every component of `object` that has it with this argument kind,
  // in component order; returns how many were called.
  int InvokeOnObject(Object& object, std::string_view opName, const OpArg& arg) const;

  std::vector<const TypeInfo*> Types() const;

  // Registration mistakes are programming errors: print the message and abort.
  [[noreturn]] static void Fail(const std::string& message);

 private:
  TypeInfo& Add(std::string name, std::type_index type, std::type_index base);

  std::vector<std::unique_ptr<TypeInfo>> _types;
  std::unordered_map<std::string, TypeInfo*> _byName;
  std::unordered_map<std::type_index, TypeInfo*> _byType;
  std::vector<std::unique_ptr<EnumInfo>> _enums;
  std::unordered_map<std::type_index, EnumInfo*> _enumsByType;
  std::unordered_map<std::string, EnumInfo*> _enumsByName;
};

}  // namespace tovel

#include "platform/core/FieldTraits.h"

namespace tovel {

template <class T, class Base>
TypeBuilder<T> Registry::Register(std::string name) {
  static_assert(std::is_base_of_v<Component, T>, "only components are registered");
  static_assert(std::is_base_of_v<Base, T>, "T must derive from its base");
  TypeInfo& info = Add(std::move(name), typeid(T), typeid(Base));
  if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
    info.factory = [] { return std::unique_ptr<Component>(new T()); };
  }
  return TypeBuilder<T>(*this, info);
}

template <class E>
void Registry::RegisterEnum(std::string name, std::vector<std::pair<std::string, E>> values,
                            bool flags) {
  static_assert(std::is_enum_v<E>);
  if (_enumsByType.count(typeid(E)) || _enumsByName.count(name)) {
    Fail("enumeration " + name + " registered twice");
  }
  auto info = std::make_unique<EnumInfo>();
  info->name = name;
  info->flags = flags;
  for (auto& [n, v] : values) info->values.emplace_back(n, static_cast<int>(v));
  _enumsByType[typeid(E)] = info.get();
  _enumsByName[name] = info.get();
  _enums.push_back(std::move(info));
}

template <class T>
template <class C, class M>
TypeBuilder<T>& TypeBuilder<T>::Field(std::string name, M C::*member) {
  static_assert(std::is_base_of_v<C, T>, "the member belongs to another type");
  FieldInfo field;
  field.name = std::move(name);
  field.type = FieldTraits<M>::Type();
  // Reading an enumeration needs its names, so it must be known before any field uses it.
  for (const FieldType* t = &field.type; t; t = t->element.get()) {
    if (t->kind == FieldKind::Enum && !_registry.FindEnum(t->cppType)) {
      Registry::Fail("the enumeration of field " + field.name + " on " + _info.name +
                     " must be registered before it");
    }
  }
  field.read = [member](Component& c, const nlohmann::json& value, ReadContext& ctx) {
    return FieldTraits<M>::Read(value, Self<C>(c).*member, ctx);
  };
  field.copy = [member](const Component& from, Component& to, const IdRemap& remap) {
    FieldTraits<M>::Copy(static_cast<const T&>(from).*member, Self<C>(to).*member, remap);
  };
  field.write = [member](const Component& c, const Registry& registry) {
    return FieldTraits<M>::Write(static_cast<const T&>(c).*member, registry);
  };
  field.same = [member](const Component& a, const Component& b) {
    return FieldTraits<M>::Same(static_cast<const T&>(a).*member, static_cast<const T&>(b).*member);
  };
  _info.fields.push_back(std::move(field));
  return *this;
}

template <class T>
void TypeBuilder<T>::AddOperation(std::string name, ArgKind arg,
                                  std::function<void(Component&, const OpArg&)> call) {
  for (const OperationInfo& op : _info.operations) {
    if (op.name == name && op.arg == arg) {
      Registry::Fail("operation " + name + " registered twice on " + _info.name);
    }
  }
  _info.operations.push_back(OperationInfo{std::move(name), arg, std::move(call)});
}

template <class T>
template <class C, class R>
TypeBuilder<T>& TypeBuilder<T>::Operation(std::string name, R (C::*fn)()) {
  AddOperation(std::move(name), ArgKind::None,
               [fn](Component& c, const OpArg&) { (Self<C>(c).*fn)(); });
  return *this;
}

template <class T>
template <class C, class R>
TypeBuilder<T>& TypeBuilder<T>::Operation(std::string name, R (C::*fn)(std::string)) {
  AddOperation(std::move(name), ArgKind::String,
               [fn](Component& c, const OpArg& a) { (Self<C>(c).*fn)(std::get<std::string>(a)); });
  return *this;
}

template <class T>
template <class C, class R>
TypeBuilder<T>& TypeBuilder<T>::Operation(std::string name, R (C::*fn)(const std::string&)) {
  AddOperation(std::move(name), ArgKind::String,
               [fn](Component& c, const OpArg& a) { (Self<C>(c).*fn)(std::get<std::string>(a)); });
  return *this;
}

template <class T>
template <class C, class R>
TypeBuilder<T>& TypeBuilder<T>::Operation(std::string name, R (C::*fn)(int)) {
  AddOperation(std::move(name), ArgKind::Int,
               [fn](Component& c, const OpArg& a) { (Self<C>(c).*fn)(std::get<int>(a)); });
  return *this;
}

template <class T>
template <class C, class R>
TypeBuilder<T>& TypeBuilder<T>::Operation(std::string name, R (C::*fn)(float)) {
  AddOperation(std::move(name), ArgKind::Float,
               [fn](Component& c, const OpArg& a) { (Self<C>(c).*fn)(std::get<float>(a)); });
  return *this;
}

template <class T>
template <class C, class R>
TypeBuilder<T>& TypeBuilder<T>::Operation(std::string name, R (C::*fn)(Object*)) {
  AddOperation(std::move(name), ArgKind::Object,
               [fn](Component& c, const OpArg& a) { (Self<C>(c).*fn)(std::get<Object*>(a)); });
  return *this;
}

}  // namespace tovel
