/*
 * Looks up component types, enumerations, fields and operations, and uses the result to create
 * components, set and copy their fields and call their operations. Each TypeInfo points at its
 * base, so a base has to be added before the types derived from it, and field and operation
 * lookups climb that chain. SetField hands a scene value to the field's own read function and puts
 * the field and type names in front of an error it returns. Bad scene data comes back as a
 * message, while a registration mistake ends the process.
 */
#include "platform/core/Registry.h"

#include <cxxabi.h>
#include <cstdio>
#include <cstdlib>

#include "platform/core/MessageText.h"
#include "platform/core/Object.h"

namespace tovel {

// ---- enumerations and types --------------------------------------------------------------

const int* EnumInfo::ValueOf(std::string_view valueName) const {
  // The match is exact, case included. The result points into `values`, so it holds only while
  // that vector is unchanged.
  for (const auto& [n, v] : values) {
    if (n == valueName) return &v;
  }
  return nullptr;
}

const std::string* EnumInfo::NameOf(int value) const {
  // When two names share a value, the one listed first is returned.
  for (const auto& [n, v] : values) {
    if (v == value) return &n;
  }
  return nullptr;
}

bool EnumInfo::IsValid(int value) const {
  if (!flags) return NameOf(value) != nullptr;
  // With flag values 1, 2 and 4 the mask is 7: 5 passes, 8 has a bit outside the mask and fails. 0
  // passes even when no name stands for it.
  int all = 0;
  for (const auto& entry : values) all |= entry.second;
  return (value & ~all) == 0;
}

bool TypeInfo::IsA(const TypeInfo& other) const {
  // Compares addresses, which works because the registry keeps one TypeInfo per C++ type. The walk
  // starts at this type, so a type is also an A of itself.
  for (const TypeInfo* t = this; t; t = t->base) {
    if (t == &other) return true;
  }
  return false;
}

const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
  // A field of a derived type hides one of the same name further up the chain.
  for (const TypeInfo* t = this; t; t = t->base) {
    for (const FieldInfo& f : t->fields) {
      if (f.name == fieldName) return &f;
    }
  }
  return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view opName, ArgKind arg) const {
  for (const TypeInfo* t = this; t; t = t->base) {
    for (const OperationInfo& op : t->operations) {
      // Name and argument kind must both match, so a derived type's operation taking an integer
      // does not hide a base operation of the same name taking a string.
      if (op.name == opName && op.arg == arg) return &op;
    }
  }
  return nullptr;
}

// Ignores the argument kind, which lets Invoke tell a wrong argument from an unknown name.
bool TypeInfo::HasOperationNamed(std::string_view opName) const {
  for (const TypeInfo* t = this; t; t = t->base) {
    for (const OperationInfo& op : t->operations) {
      if (op.name == opName) return true;
    }
  }
  return false;
}

ArgKind KindOf(const OpArg& arg) {
  // The case numbers are positions in the OpArg variant, so reordering its alternatives means
  // changing them too. Index 0, the monostate, falls to the default.
  switch (arg.index()) {
    case 1:
      return ArgKind::String;
    case 2:
      return ArgKind::Int;
    case 3:
      return ArgKind::Float;
    case 4:
      return ArgKind::Object;
    default:
      return ArgKind::None;
  }
}

const char* ArgKindName(ArgKind kind) {
  switch (kind) {
    case ArgKind::None:
      return "no argument";
    case ArgKind::String:
      return "a string";
    case ArgKind::Int:
      return "an integer";
    case ArgKind::Float:
      return "a float";
    case ArgKind::Object:
      return "an object";
  }
  return "?";
}

std::string DescribeFieldType(const FieldType& type, const Registry& registry) {
  switch (type.kind) {
    case FieldKind::Bool:
      return "bool";
    case FieldKind::Int:
      return "integer";
    case FieldKind::Float:
      return "float";
    case FieldKind::String:
      return "string";
    case FieldKind::Vec2:
      return "2D vector";
    case FieldKind::Vec3:
      return "vector";
    case FieldKind::Rotation:
      return "rotation";
    case FieldKind::Color:
      return "colour";
    case FieldKind::Enum: {
      const EnumInfo* e = registry.FindEnum(type.cppType);
      // An unregistered type still gets a general word, since this text goes into error messages.
      return e ? e->name : std::string("enumeration");
    }
    case FieldKind::ObjectRef:
      return "object reference";
    case FieldKind::ComponentRef: {
      const TypeInfo* t = registry.Find(type.cppType);
      return (t ? t->name : std::string("component")) + " reference";
    }
    case FieldKind::AssetRef:
      return type.assetType + " asset";
    case FieldKind::Array:
      // Recurses into the element type: a vector of floats gives "array of float".
      return "array of " + (type.element ? DescribeFieldType(*type.element, registry) : "?");
    case FieldKind::Call:
      return "operation call";
  }
  return "?";
}

// ---- reading scene values ----------------------------------------------------------------

namespace field_detail {

std::string Show(const nlohmann::json& value) { return ShowValue(value); }

std::string Expected(const char* what, const nlohmann::json& value) {
  // Only the end of a message; SetField adds which field and type it is about.
  return fmt::format("expects {}, got {}", what, Show(value));
}

bool ReadFloat(const nlohmann::json& value, float& out) {
  if (!value.is_number()) return false;
  double d = value.get<double>();
  // Checked before the cast, because converting a double beyond float's range is undefined. 1e39
  // is refused here, and `out` keeps its old value.
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
  out = static_cast<float>(d);
  return true;
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool ReadColor(const nlohmann::json& value, Color& out) {
  if (value.is_string()) {
    const std::string s = value.get<std::string>();
    // The length test comes first, so an empty string never reaches s[0] and the loop below always
    // finds two digits per channel.
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    // Alpha starts at 1 and stays there when the text has only six digits.
    float channels[4] = {1, 1, 1, 1};
    // `i` is the position of a pair's first digit, `k` the channel it fills. "#ff8000" has pairs
    // at 1, 3 and 5, worth 255, 128 and 0, which gives about (1, 0.502, 0, 1).
    for (std::size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
      int hi = HexDigit(s[i]);
      int lo = HexDigit(s[i + 1]);
      if (hi < 0 || lo < 0) return false;
      channels[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = Color{channels[0], channels[1], channels[2], channels[3]};
    return true;
  }
  if (!value.is_array() || (value.size() != 3 && value.size() != 4)) return false;
  // Array channels are taken as written, neither divided by 255 nor clamped. They are collected
  // here first so that a bad one leaves `out` untouched.
  float channels[4] = {1, 1, 1, 1};
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (!ReadFloat(value[i], channels[i])) return false;
  }
  out = Color{channels[0], channels[1], channels[2], channels[3]};
  return true;
}

std::string ReadEnum(const nlohmann::json& value, std::type_index type, int& out,
                     const Registry& registry) {
  const EnumInfo* info = registry.FindEnum(type);
  if (!info) return "the field's enumeration is not registered";
  // A lambda, so the list of names is built only when a message needs it.
  auto choices = [info] {
    std::string list;
    for (const auto& entry : info->values) {
      if (!list.empty()) list += ", ";
      list += entry.first;
    }
    return list;
  };
  if (value.is_string()) {
    const int* v = info->ValueOf(value.get<std::string>());
    if (!v)
      return fmt::format("{} has no value {} (one of: {})", info->name, Show(value), choices());
    out = *v;
    return {};
  }
  // True for signed and unsigned integers alike; a number written as 1.0 is neither and gets the
  // last message.
  if (value.is_number_integer()) {
    auto wide = value.get<std::int64_t>();
    // Read as signed, a value above INT64_MAX would wrap round to a negative one.
    bool fits = value.is_number_unsigned() ? value.get<std::uint64_t>() <= std::uint64_t(INT32_MAX)
                                           : wide >= INT32_MIN && wide <= INT32_MAX;
    // `fits` has to be tested before the cast: 4294967297 cut down to 32 bits would be 1 and could
    // pass as a valid value.
    if (fits && info->IsValid(static_cast<int>(wide))) {
      out = static_cast<int>(wide);
      return {};
    }
    return fmt::format("{} has no value {} (one of: {})", info->name, Show(value), choices());
  }
  return fmt::format("expects a {} name or value, got {}", info->name, Show(value));
}

const TypeInfo* FindType(const Registry& registry, std::type_index type) {
  return registry.Find(type);
}

nlohmann::json EnumName(std::type_index type, int value, const Registry& registry) {
  const EnumInfo* info = registry.FindEnum(type);
  const std::string* name = info ? info->NameOf(value) : nullptr;
  // A combination of flags often has no name of its own, so the plain number is written, a form
  // ReadEnum also accepts.
  return name ? nlohmann::json(*name) : nlohmann::json(value);
}

nlohmann::json ObjectPath(const Object* object) {
  // No object becomes a JSON null, the scene form of a none reference.
  return object ? nlohmann::json(object->Path()) : nlohmann::json();
}

nlohmann::json ComponentPath(const Component* component) {
  return component ? ObjectPath(&component->GetObject()) : nlohmann::json();
}

}  // namespace field_detail

// ---- the registry ------------------------------------------------------------------------

void Registry::Fail(const std::string& message) {
  std::fprintf(stderr, "component registry: %s\n", message.c_str());
  std::abort();
}

TypeInfo& Registry::Add(std::string name, std::type_index type, std::type_index base) {
  // Both keys are checked before anything is stored, as a type can be found by either.
  if (_byName.count(name)) Fail("type " + name + " registered twice");
  if (_byType.count(type)) Fail("the C++ type of " + name + " is already registered");
  const TypeInfo* baseInfo = nullptr;
  // Component itself is not looked up: a type directly below it gets a null base, which is where
  // the chain walks end.
  if (base != std::type_index(typeid(Component))) {
    auto it = _byType.find(base);
    if (it == _byType.end()) Fail("the base of " + name + " must be registered before it");
    baseInfo = it->second;
  }
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  info->base = baseInfo;
  info->cppType = type;
  TypeInfo& ref = *info;
  // The maps hold plain pointers while `_types` owns the entries. Each TypeInfo has its own
  // allocation, so these pointers, the base links and the returned reference stay valid as
  // `_types` grows.
  _byName[name] = info.get();
  _byType[type] = info.get();
  _types.push_back(std::move(info));
  return ref;
}

const TypeInfo* Registry::Find(std::string_view name) const {
  auto it = _byName.find(std::string(name));
  return it == _byName.end() ? nullptr : it->second;
}

const TypeInfo* Registry::Find(std::type_index type) const {
  auto it = _byType.find(type);
  return it == _byType.end() ? nullptr : it->second;
}

const TypeInfo* Registry::TypeOf(const Component& component) const {
  // typeid gives the component's actual class, and the match is exact: an unregistered class
  // derived from a registered one yields null, not its base.
  return Find(std::type_index(typeid(component)));
}

const EnumInfo* Registry::FindEnum(std::type_index type) const {
  auto it = _enumsByType.find(type);
  return it == _enumsByType.end() ? nullptr : it->second;
}

const EnumInfo* Registry::FindEnum(std::string_view name) const {
  auto it = _enumsByName.find(std::string(name));
  return it == _enumsByName.end() ? nullptr : it->second;
}

std::string Registry::TypeNameOf(const Component& component) {
  const char* raw = typeid(component).name();
  int status = 0;
  // The demangler allocates its result with malloc, so it is copied into `name` and then freed. On
  // failure the raw name is used, and freeing null does nothing.
  char* demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : raw;
  std::free(demangled);
  return name;
}

std::string Registry::NameOf(const Component& component) const {
  const TypeInfo* t = TypeOf(component);
  return t ? t->name : TypeNameOf(component);
}

std::unique_ptr<Component> Registry::Create(std::string_view typeName, std::string& error) const {
  const TypeInfo* t = Find(typeName);
  if (!t) {
    error = fmt::format("unknown component type {}", QuoteText(typeName));
    return nullptr;
  }
  // Register sets no factory for a type that is abstract or has no default constructor.
  if (!t->factory) {
    error = fmt::format("component type {} cannot be created on its own", QuoteText(typeName));
    return nullptr;
  }
  return t->factory();
}

std::string Registry::SetField(Component& component, std::string_view fieldName,
                               const nlohmann::json& value, ReferenceResolver& resolver) const {
  const TypeInfo* t = TypeOf(component);
  if (!t) return fmt::format("component type {} is not registered", TypeNameOf(component));
  const FieldInfo* f = t->FindField(fieldName);
  if (!f) return fmt::format("unknown field {} on {}", QuoteText(fieldName), t->name);
  ReadContext ctx{*this, resolver};
  std::string error = f->read(component, value, ctx);
  // Read functions report success with an empty string. Otherwise the field's name and type go in
  // front: "expects a float" from a float field ends up after "(float): ".
  if (error.empty()) return error;
  return fmt::format("field {} of {} ({}): {}", QuoteText(fieldName), t->name,
                     DescribeFieldType(f->type, *this), error);
}

void Registry::CopyFields(const Component& from, Component& to, const IdRemap& remap) const {
  const TypeInfo* t = TypeOf(from);
  // Differing or unregistered types copy nothing and report nothing. Comparing pointers is enough,
  // as each type has one TypeInfo.
  if (!t || t != TypeOf(to)) return;
  // Each level lists only the fields registered on that type, so inherited ones are reached
  // through the bases.
  for (const TypeInfo* level = t; level; level = level->base) {
    for (const FieldInfo& f : level->fields) f.copy(from, to, remap);
  }
}

std::string Registry::Invoke(Component& component, std::string_view opName,
                             const OpArg& arg) const {
  const TypeInfo* t = TypeOf(component);
  if (!t) return fmt::format("component type {} is not registered", TypeNameOf(component));
  ArgKind kind = KindOf(arg);
  // Kinds are not converted: an int argument does not reach an operation that takes a float.
  if (const OperationInfo* op = t->FindOperation(opName, kind)) {
    op->call(component, arg);
    return {};
  }
  if (t->HasOperationNamed(opName)) {
    return fmt::format("operation {} of {} does not take {}", QuoteText(opName), t->name,
                       ArgKindName(kind));
  }
  return fmt::format("unknown operation {} on {}", QuoteText(opName), t->name);
}

int Registry::InvokeOnObject(Object& object, std::string_view opName, const OpArg& arg) const {
  ArgKind kind = KindOf(arg);
  // The list is taken first: an operation may add or destroy components.
  std::vector<Ref<Component>> targets;
  for (std::size_t i = 0; i < object.ComponentCount(); ++i) {
    targets.emplace_back(&object.GetComponentAt(i));
  }
  int called = 0;
  for (const Ref<Component>& ref : targets) {
    Component* c = ref.Get();
    // An operation called earlier in this loop may have destroyed this component. Ones added
    // meanwhile are not in the list and are not called.
    if (!c) continue;
    const TypeInfo* t = TypeOf(*c);
    const OperationInfo* op = t ? t->FindOperation(opName, kind) : nullptr;
    // Components without the operation, or of unregistered types, are passed over without an
    // error; a result of 0 tells the caller that nothing was called.
    if (!op) continue;
    op->call(*c, arg);
    ++called;
  }
  return called;
}

std::vector<const TypeInfo*> Registry::Types() const {
  std::vector<const TypeInfo*> out;
  // In registration order, so a base comes before the types derived from it. The registry still
  // owns the entries.
  for (const auto& t : _types) out.push_back(t.get());
  return out;
}

}  // namespace tovel
