/*
 * Gives code that is generic over a field's type one set of static functions, chosen by the C++
 * type at compile time. Read takes a scene value and returns an empty string on success or the
 * error text on failure. Plain values are copied by assignment, references to objects and
 * components go through an IdRemap so that a copy can point at copied targets, and a vector hands
 * each operation on to its elements. Looking up names, objects and assets is left to the registry
 * and the resolver that the ReadContext carries.
 */
#pragma once
// How each registered field type is read from a scene value, copied between components, written
// back as a scene value and compared (the last two for script checks of a field's value).
// Included by Registry.h; not meant to be used on its own.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace tovel {

namespace field_detail {
std::string Show(const nlohmann::json& value);  // a short rendering for error messages
// Read functions return this text as their error, so it must not be empty: an empty string would
// count as success.
std::string Expected(const char* what, const nlohmann::json& value);
// False means the value was refused; the caller then words the error, since only it knows the full
// shape it wanted.
bool ReadFloat(const nlohmann::json& value, float& out);
bool ReadColor(const nlohmann::json& value, Color& out);
// Returns the error text, empty on success, like the Read functions.
std::string ReadEnum(const nlohmann::json& value, std::type_index type, int& out,
                     const Registry& registry);
// The caller allows for null here: the component reader then falls back to a general wording.
const TypeInfo* FindType(const Registry& registry, std::type_index type);
// The value's name; its number when it has none (a combination of flags).
nlohmann::json EnumName(std::type_index type, int value, const Registry& registry);
nlohmann::json ObjectPath(const Object* object);           // its path, or null
nlohmann::json ComponentPath(const Component* component);  // its object's path, or null
// Floats compare within this, on every component: the rounding of a scene value read back.
inline constexpr float kSameWithin = 1e-4f;
// The tolerance is absolute: 1.00005 matches 1.0 and 1.001 does not. From 1024 up, neighbouring
// floats lie further apart than this, so only equal values match. NaN matches nothing, itself
// included.
inline bool Near(float a, float b) { return std::fabs(a - b) <= kSameWithin; }
}  // namespace field_detail

// Base for types whose copy needs no id translated. A specialisation that declares its own Same
// hides the exact comparison given here.
template <class M>
struct FieldTraitsPlain {
  static void Copy(const M& from, M& to, const IdRemap&) { to = from; }
  static bool Same(const M& a, const M& b) { return a == b; }
};

template <>
struct FieldTraits<bool> : FieldTraitsPlain<bool> {
  static FieldType Type() { return {FieldKind::Bool}; }
  static std::string Read(const nlohmann::json& v, bool& out, ReadContext&) {
    // Numbers and strings are refused, so 0, 1 and "true" do not pass as booleans.
    if (!v.is_boolean()) return field_detail::Expected("true or false", v);
    out = v.get<bool>();
    return {};
  }
  static nlohmann::json Write(bool v, const Registry&) { return v; }
};

template <>
struct FieldTraits<std::int32_t> : FieldTraitsPlain<std::int32_t> {
  static FieldType Type() { return {FieldKind::Int}; }
  static std::string Read(const nlohmann::json& v, std::int32_t& out, ReadContext&) {
    // The library counts unsigned values as integers too, so this case must come first. Read as
    // signed, 18446744073709551615 would turn into -1 and pass the range check below.
    if (v.is_number_unsigned()) {
      if (v.get<std::uint64_t>() > std::uint64_t(INT32_MAX))
        return field_detail::Expected("a 32-bit integer", v);
      out = static_cast<std::int32_t>(v.get<std::uint64_t>());
      return {};
    }
    if (v.is_number_integer()) {
      auto wide = v.get<std::int64_t>();
      // The range is checked on the 64-bit value, before narrowing could hide an overflow:
      // -2147483649 is refused, -2147483648 is accepted.
      if (wide < INT32_MIN || wide > INT32_MAX)
        return field_detail::Expected("a 32-bit integer", v);
      out = static_cast<std::int32_t>(wide);
      return {};
    }
    // 3.0 is accepted as 3: designers write both.
    if (v.is_number_float()) {
      double d = v.get<double>();
      // The range test must come before the cast, because converting a double that does not fit is
      // undefined. 3.5 fails the floor test and 3e9 the range test.
      if (std::isfinite(d) && d == std::floor(d) && d >= INT32_MIN && d <= INT32_MAX) {
        out = static_cast<std::int32_t>(d);
        return {};
      }
    }
    return field_detail::Expected("an integer", v);
  }
  static nlohmann::json Write(std::int32_t v, const Registry&) { return v; }
};

template <>
struct FieldTraits<float> : FieldTraitsPlain<float> {
  static FieldType Type() { return {FieldKind::Float}; }
  static std::string Read(const nlohmann::json& v, float& out, ReadContext&) {
    if (!field_detail::ReadFloat(v, out)) return field_detail::Expected("a number", v);
    return {};
  }
  static nlohmann::json Write(float v, const Registry&) { return v; }
  static bool Same(float a, float b) { return field_detail::Near(a, b); }
};

template <>
struct FieldTraits<std::string> : FieldTraitsPlain<std::string> {
  static FieldType Type() { return {FieldKind::String}; }
  static std::string Read(const nlohmann::json& v, std::string& out, ReadContext&) {
    if (!v.is_string()) return field_detail::Expected("a string", v);
    out = v.get<std::string>();
    return {};
  }
  static nlohmann::json Write(const std::string& v, const Registry&) { return v; }
};

template <>
struct FieldTraits<Vec2> : FieldTraitsPlain<Vec2> {
  static FieldType Type() { return {FieldKind::Vec2}; }
  static std::string Read(const nlohmann::json& v, Vec2& out, ReadContext&) {
    // Filled apart from `out`, so a good x followed by a bad y does not leave a half-changed
    // vector. The size is tested before indexing, since a const JSON array does not check its
    // bounds.
    Vec2 r;
    if (!v.is_array() || v.size() != 2 || !field_detail::ReadFloat(v[0], r.x) ||
        !field_detail::ReadFloat(v[1], r.y)) {
      return field_detail::Expected("a vector [x, y]", v);
    }
    out = r;
    return {};
  }
  // The braces make a JSON array of two numbers, the form Read accepts.
  static nlohmann::json Write(Vec2 v, const Registry&) { return {v.x, v.y}; }
  static bool Same(Vec2 a, Vec2 b) {
    return field_detail::Near(a.x, b.x) && field_detail::Near(a.y, b.y);
  }
};

template <>
struct FieldTraits<Vec3> : FieldTraitsPlain<Vec3> {
  static FieldType Type() { return {FieldKind::Vec3}; }
  static std::string Read(const nlohmann::json& v, Vec3& out, ReadContext&) {
    // Read into a local for the same reason as in Vec2: all three parts arrive or none do.
    Vec3 r;
    if (!v.is_array() || v.size() != 3 || !field_detail::ReadFloat(v[0], r.x) ||
        !field_detail::ReadFloat(v[1], r.y) || !field_detail::ReadFloat(v[2], r.z)) {
      return field_detail::Expected("a vector [x, y, z]", v);
    }
    out = r;
    return {};
  }
  static nlohmann::json Write(Vec3 v, const Registry&) { return {v.x, v.y, v.z}; }
  static bool Same(Vec3 a, Vec3 b) {
    return field_detail::Near(a.x, b.x) && field_detail::Near(a.y, b.y) &&
           field_detail::Near(a.z, b.z);
  }
};

template <>
struct FieldTraits<Quat> : FieldTraitsPlain<Quat> {
  static FieldType Type() { return {FieldKind::Rotation}; }
  static std::string Read(const nlohmann::json& v, Quat& out, ReadContext&) {
    float c[4] = {0, 0, 0, 0};
    // The element count chooses the meaning: three numbers are Euler degrees, four are a
    // quaternion with w last. The loop stops at the first element that is not a number.
    bool ok = v.is_array() && (v.size() == 3 || v.size() == 4);
    for (std::size_t i = 0; ok && i < v.size(); ++i) ok = field_detail::ReadFloat(v[i], c[i]);
    if (!ok) {
      return field_detail::Expected("Euler degrees [x, y, z] or a quaternion [x, y, z, w]", v);
    }
    if (v.size() == 3) {
      out = math::Euler(c[0], c[1], c[2]);
      return {};
    }
    Quat q = math::FromXYZW(c[0], c[1], c[2], c[3]);
    float length = glm::length(q);
    // Written as a negation so that a NaN length is refused as well. [0, 0, 0, 0] has no direction
    // to normalise and ends here.
    if (!(length > 1e-6f) || !std::isfinite(length)) {
      return field_detail::Expected("a quaternion of non-zero length", v);
    }
    // Scaled to unit length, so [0, 0, 0, 2] becomes [0, 0, 0, 1]. Same relies on this: its dot
    // product measures an angle only between unit quaternions, and its threshold allows about 0.16
    // degrees.
    out = q / length;
    return {};
  }
  // As Euler degrees, the way designers write rotations.
  static nlohmann::json Write(Quat q, const Registry&) {
    // Three numbers go out, so Read takes them back as Euler degrees and not as a quaternion.
    const Vec3 e = math::ToEuler(q);
    return {e.x, e.y, e.z};
  }
  // The same rotation, whichever of the two quaternions of it each holds.
  static bool Same(Quat a, Quat b) { return std::fabs(glm::dot(a, b)) >= 1.0f - 1e-6f; }
};

template <>
struct FieldTraits<Color> : FieldTraitsPlain<Color> {
  static FieldType Type() { return {FieldKind::Color}; }
  static std::string Read(const nlohmann::json& v, Color& out, ReadContext&) {
    if (!field_detail::ReadColor(v, out)) {
      return field_detail::Expected("a colour [r, g, b], [r, g, b, a] or \"#rrggbb[aa]\"", v);
    }
    return {};
  }
  // Alpha is written in every case, even when the scene gave only three numbers.
  static nlohmann::json Write(Color c, const Registry&) { return {c.r, c.g, c.b, c.a}; }
  static bool Same(Color a, Color b) {
    return field_detail::Near(a.r, b.r) && field_detail::Near(a.g, b.g) &&
           field_detail::Near(a.b, b.b) && field_detail::Near(a.a, b.a);
  }
};

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> : FieldTraitsPlain<E> {
  // The typeid travels with the kind, since the kind alone does not tell one enum from another.
  static FieldType Type() { return {FieldKind::Enum, typeid(E)}; }
  static std::string Read(const nlohmann::json& v, E& out, ReadContext& ctx) {
    // Enum values pass through int when read and when written, so an enumerator must fit in one.
    // `out` changes only if the lookup gave no error.
    int value = 0;
    std::string error = field_detail::ReadEnum(v, typeid(E), value, ctx.registry);
    if (error.empty()) out = static_cast<E>(value);
    return error;
  }
  static nlohmann::json Write(E v, const Registry& registry) {
    return field_detail::EnumName(typeid(E), static_cast<int>(v), registry);
  }
};

// Does not build on FieldTraitsPlain: assigning the id would leave a copied component pointing at
// the original's target.
template <>
struct FieldTraits<Ref<Object>> {
  static FieldType Type() { return {FieldKind::ObjectRef}; }
  static std::string Read(const nlohmann::json& v, Ref<Object>& out, ReadContext& ctx) {
    if (v.is_null()) {
      out = nullptr;
      return {};
    }
    std::string error;
    Object* o = ctx.resolver.ResolveObject(v, error);
    // A resolver may return null without a reason; this supplies one, so that a failed lookup is
    // not taken for success.
    if (!o && error.empty()) error = "the object " + field_detail::Show(v) + " does not exist";
    if (!error.empty()) return error;
    out = o;
    return {};
  }
  static void Copy(const Ref<Object>& from, Ref<Object>& to, const IdRemap& remap) {
    // A reference to none stays 0 without asking the remap. The id is set without a lookup, so the
    // new target need not be live yet.
    to = Ref<Object>::FromId(from.GetId() ? remap(from.GetId()) : 0);
  }
  static nlohmann::json Write(const Ref<Object>& v, const Registry&) {
    // A target that has been destroyed reads as null and is written as null.
    return field_detail::ObjectPath(v.Get());
  }
  static bool Same(const Ref<Object>& a, const Ref<Object>& b) { return a == b; }
};

template <class T>
struct FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static FieldType Type() { return {FieldKind::ComponentRef, typeid(T)}; }
  static std::string Read(const nlohmann::json& v, Ref<T>& out, ReadContext& ctx) {
    if (v.is_null()) {
      out = nullptr;
      return {};
    }
    // May be null; the resolver still gets it, and the message below copes without a name.
    const TypeInfo* type = field_detail::FindType(ctx.registry, typeid(T));
    std::string error;
    Component* c = ctx.resolver.ResolveComponent(v, type, error);
    if (!c && error.empty()) error = "the component " + field_detail::Show(v) + " does not exist";
    if (!error.empty()) return error;
    // This check upholds what Ref<T>::Get depends on: it casts statically, trusting that the id
    // was taken from a T.
    T* typed = dynamic_cast<T*>(c);
    if (!typed) {
      return fmt::format("{} is a {}, not a {}", field_detail::Show(v), ctx.registry.NameOf(*c),
                         type ? type->name : std::string("component of the expected type"));
    }
    out = typed;
    return {};
  }
  static void Copy(const Ref<T>& from, Ref<T>& to, const IdRemap& remap) {
    to = Ref<T>::FromId(from.GetId() ? remap(from.GetId()) : 0);
  }
  static nlohmann::json Write(const Ref<T>& v, const Registry&) {
    return field_detail::ComponentPath(v.Get());
  }
  static bool Same(const Ref<T>& a, const Ref<T>& b) { return a == b; }
};

template <class T>
struct FieldTraits<AssetRef<T>> : FieldTraitsPlain<AssetRef<T>> {
  static FieldType Type() {
    FieldType t{FieldKind::AssetRef};
    t.assetType = T::kAssetType;
    return t;
  }
  static std::string Read(const nlohmann::json& v, AssetRef<T>& out, ReadContext& ctx) {
    if (v.is_null()) {
      out = {};
      return {};
    }
    std::string error;
    std::shared_ptr<const Asset> asset = ctx.resolver.ResolveAsset(v, T::kAssetType, error);
    // Only a null asset counts as failure here; the error text is looked at just to word the
    // message.
    if (!asset)
      return error.empty() ? "the asset " + field_detail::Show(v) + " does not exist" : error;
    auto typed = std::dynamic_pointer_cast<const T>(asset);
    if (!typed) return fmt::format("{} is not a {} asset", field_detail::Show(v), T::kAssetType);
    // The path comes from the loaded asset, not from the scene value. Same and Write look at the
    // path alone, so it must be set together with the asset.
    out.path = asset->GetPath();
    out.asset = std::move(typed);
    return {};
  }
  static nlohmann::json Write(const AssetRef<T>& v, const Registry&) {
    // An empty path becomes null, which Read turns back into an empty reference.
    return v.path.empty() ? nlohmann::json() : nlohmann::json(v.path);
  }
  static bool Same(const AssetRef<T>& a, const AssetRef<T>& b) { return a.path == b.path; }
};

template <class E>
struct FieldTraits<std::vector<E>> {
  static FieldType Type() {
    FieldType t{FieldKind::Array};
    // Describes the element type in turn, so a vector of vectors yields a nested description.
    t.element = std::make_shared<FieldType>(FieldTraits<E>::Type());
    return t;
  }
  static std::string Read(const nlohmann::json& v, std::vector<E>& out, ReadContext& ctx) {
    if (!v.is_array()) return field_detail::Expected("an array", v);
    // Built apart and moved in at the end, so one bad element leaves the old list whole.
    std::vector<E> items(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      // A separate variable, because an element of vector<bool> cannot bind to the bool& that Read
      // takes.
      E item{};
      std::string error = FieldTraits<E>::Read(v[i], item, ctx);
      // The index goes in front of the element's own error; nested lists chain them, as in "[1]:
      // [0]: ...".
      if (!error.empty()) return fmt::format("[{}]: {}", i, error);
      items[i] = std::move(item);
    }
    out = std::move(items);
    return {};
  }
  static void Copy(const std::vector<E>& from, std::vector<E>& to, const IdRemap& remap) {
    if constexpr (std::is_same_v<E, bool>) {
      to = from;  // vector<bool> hands out proxies, and holds no references anyway
    } else {
      to.resize(from.size());
      // Copied one by one so that references inside the list are remapped too.
      for (std::size_t i = 0; i < from.size(); ++i) FieldTraits<E>::Copy(from[i], to[i], remap);
    }
  }
  static nlohmann::json Write(const std::vector<E>& v, const Registry& registry) {
    // Made an array explicitly, so an empty list is written as [] and not as null.
    nlohmann::json out = nlohmann::json::array();
    for (std::size_t i = 0; i < v.size(); ++i) out.push_back(FieldTraits<E>::Write(v[i], registry));
    return out;
  }
  static bool Same(const std::vector<E>& a, const std::vector<E>& b) {
    // Also keeps b[i] in range below.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!FieldTraits<E>::Same(a[i], b[i])) return false;
    }
    return true;
  }
};

}  // namespace tovel
