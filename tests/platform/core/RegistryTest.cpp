// The component registry: scene values read into fields, the base chain, operations called by
// name, creation by type name, and copying fields with references remapped.

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "platform/core/Registry.h"
#include "platform/math/Math.h"
#include "support/Harness.h"

namespace tovel {
namespace {

using nlohmann::json;
using namespace nlohmann::literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Registers a small family of components, then drives them purely by name: JSON values are set
// into fields, operations are called, components are created and fields are copied. Set hands a
// value to Registry::SetField, which uses FakeResolver to turn references and asset paths into
// live targets and returns an error text that is empty on success. Shape and its derived Box carry
// the fields and operations, and the calls they record and the strings that print their state show
// what changed. Registration order matters: an enumeration comes before the fields using it, and a
// base before its derived type.
enum class Mode { Idle = 0, Spin = 1, Slide = 5, Off = -1 };
// Bit 4 has no name, so the tests can tell a mix of known bits, such as 1 | 8, from a value
// holding an unknown one.
enum class Layers { None = 0, Front = 1, Back = 2, Side = 8 };  // registered as flags

// Only the registry's field templates read the kinds, which clang's unused check misses.
struct Texture : Asset {
  // The text is passed to the resolver as the wanted type and appears in messages, as in "texture
  // asset".
  [[maybe_unused]] static constexpr const char* kAssetType = "texture";
};
// A second kind of asset, which a field for textures has to refuse.
struct Sound : Asset {
  [[maybe_unused]] static constexpr const char* kAssetType = "sound";
};

// Shape holds a reference to Box while Box derives from Shape, so one of them has to be declared
// ahead.
class Box;

// Every field kind the registry knows, plus operations of each argument kind.
class Shape : public Component {
 public:
  bool visible = true;
  std::int32_t count = 0;
  float weight = 0;
  std::string label;
  Vec3 size{1, 1, 1};
  Vec2 corner{0, 0};
  Quat spin = math::Identity();
  Color tint;
  Mode mode = Mode::Idle;
  Layers layers = Layers::None;
  Ref<Object> target;
  Ref<Shape> partner;
  // Refers to a type derived from the one that holds it, so a plain Shape is not good enough as a
  // target.
  Ref<Box> box;
  AssetRef<Texture> skin;
  std::vector<bool> toggles;
  std::vector<std::int32_t> counts;
  std::vector<float> weights;
  std::vector<std::string> labels;
  std::vector<Vec3> points;
  std::vector<Quat> spins;
  std::vector<Color> palette;
  std::vector<Mode> modes;
  std::vector<Ref<Object>> targets;
  std::vector<Ref<Shape>> partners;
  std::vector<AssetRef<Texture>> skins;

  // What the operations were called with; `journal`, when set, is shared between components.
  std::vector<std::string> calls;
  // Not owned: the list belongs to the test and has to outlive the calls. Several components
  // writing to one list reveal the order between them.
  std::vector<std::string>* journal = nullptr;
  // Put in front of each journal entry, so entries from different components can be told apart.
  std::string tag;
  // Lets a test change the world in the middle of a call, for example by destroying a component
  // whose turn is still to come.
  std::function<void(Shape&)> onPing;

  // Records before running the callback, so the journal shows the call ahead of anything the
  // callback causes.
  void Ping() {
    Record("Ping");
    if (onPing) onPing(*this);
  }
  // Registered as "Grow" together with GrowFloat. Each writes to a different member and records a
  // different text, so a wrong choice of overload shows in both.
  void GrowInt(int n) {
    count += n;
    Record(fmt::format("Grow({})", n));
  }
  void GrowFloat(float f) {
    weight += f;
    // The trailing f tells this overload apart in the record: 1.5f gives "Grow(1.5f)".
    Record(fmt::format("Grow({}f)", f));
  }
  // Takes its string by reference, while Say takes one by value; both forms have to work as
  // operations with a string argument.
  void Rename(const std::string& name) {
    label = name;
    Record("Rename(" + name + ")");
  }
  void Say(std::string words) { Record("Say(" + words + ")"); }
  // A null object is a valid argument and is recorded as "none", so the test can see that the call
  // took place.
  void Follow(Object* o) { Record("Follow(" + (o ? o->GetName() : std::string("none")) + ")"); }
  // Not virtual, so Box hides it without overriding it. Reaching Box's version through a Component
  // reference depends on the registry looking up the operation by registered type.
  void Describe() { Record("Shape.Describe"); }
  // Returns a value, unlike the others, to show that such a member can be registered too. Invoke
  // gives back only an error text, not this result.
  int Poke() {
    Record("Poke");
    return count;
  }

 protected:
  // Writes the bare text to the component's own list and the tagged text, such as "s1:Ping", to
  // the shared one.
  void Record(const std::string& what) {
    calls.push_back(what);
    if (journal) journal->push_back(tag + ":" + what);
  }
};

// Hides Shape's "size" with a field of another type, and "Describe" with its own.
class Box : public Shape {
 public:
  float size = 0;
  std::int32_t depth = 0;
  void Describe() { Record("Box.Describe"); }
  // Exists only on Box, so calling it on a Shape must be reported as unknown.
  void Stack(int n) { Record(fmt::format("Stack({})", n)); }
};

// Shares nothing with Shape, which makes it the wrong target for a Shape reference.
class Plain : public Component {
 public:
  std::string note;
};

// The pure virtual member means no instance can be made, so the type can be registered but not
// created by name.
class Abstract : public Component {
 public:
  virtual void Shout() = 0;
};

// Has no default constructor, the second reason a registered type cannot be created by name.
class NeedsArg : public Component {
 public:
  explicit NeedsArg(int v) : value(v) {}
  int value;
};

class Bystander : public Component {};  // never registered

// ShowAll picks one of these overloads by element type. One for a type from another namespace has
// to stand above that template, or the template will not find it.
std::string Show(Vec3 v) { return fmt::format("({} {} {})", v.x, v.y, v.z); }
std::string Show(Quat q) { return fmt::format("(x{} y{} z{} w{})", q.x, q.y, q.z, q.w); }
std::string Show(const Color& c) { return fmt::format("(r{} g{} b{} a{})", c.r, c.g, c.b, c.a); }
template <class T>
std::string Show(const AssetRef<T>& a) {
  // Includes the address of the loaded asset, so two references with the same path but different
  // assets print differently.
  return fmt::format("{}@{}", a.path, fmt::ptr(a.asset.get()));
}
template <class T>
std::string ShowAll(const std::vector<T>& items) {
  std::string out = "[";
  for (const T& item : items) out += Show(item) + " ";
  return out + "]";
}
// Prints identities and does not resolve the targets, so the text stays the same whether or not a
// target is alive.
template <class T>
std::string Ids(const std::vector<Ref<T>>& refs) {
  std::string out = "[";
  for (const Ref<T>& r : refs) out += fmt::format("{} ", r.GetId());
  return out + "]";
}

// Every plain-value field of a Shape (and of a Box), one line each, for comparing whole states.
std::string ValueFields(const Shape& s) {
  std::string out = fmt::format(
      "visible={} count={} weight={} label={} size={} spin={} tint={} mode={} layers={} "
      "skin={}\n",
      s.visible, s.count, s.weight, s.label, Show(s.size), Show(s.spin), Show(s.tint),
      static_cast<int>(s.mode), static_cast<int>(s.layers), Show(s.skin));
  out += "toggles=";
  // Written digit by digit, because the elements of a vector of bool are proxies and not plain
  // references.
  for (bool b : s.toggles) out += b ? "1" : "0";
  out += fmt::format(" counts={} weights={} labels={}\n", fmt::join(s.counts, ","),
                     fmt::join(s.weights, ","), fmt::join(s.labels, ","));
  out += fmt::format("points={} spins={} palette={} skins={}\n", ShowAll(s.points),
                     ShowAll(s.spins), ShowAll(s.palette), ShowAll(s.skins));
  out += "modes=";
  for (Mode m : s.modes) out += fmt::format("{},", static_cast<int>(m));
  // Through a Shape reference, s.size above is the vector. Box's own size and depth need the cast,
  // or a copy that lost them would go unnoticed.
  if (const auto* b = dynamic_cast<const Box*>(&s)) {
    out += fmt::format("\nbox.size={} box.depth={}", b->size, b->depth);
  }
  return out;
}

// Kept apart from ValueFields because a remapped copy has equal values but different identities;
// comparisons without remapping can use the full text.
std::string AllFields(const Shape& s) {
  return ValueFields(s) + fmt::format("\ntarget={} partner={} box={} targets={} partners={}",
                                      s.target.GetId(), s.partner.GetId(), s.box.GetId(),
                                      Ids(s.targets), Ids(s.partners));
}

// A quaternion and its negative are the same rotation, hence the outer absolute value. Only unit
// quaternions pass: one of length 2 against the identity gives 2, not 1.
bool SameRotation(Quat a, Quat b) { return std::fabs(std::fabs(math::Dot(a, b)) - 1.0f) < 1e-5f; }

// Reads {"ref": name} (optionally with "index" of the component) as an object found by name,
// and a string as an asset path. A value of any other shape is unknown, with no explanation.
class FakeResolver : public ReferenceResolver {
 public:
  explicit FakeResolver(World& world) : _world(world) {}

  // Maps a path to a loaded asset of either kind; a test reads it to compare pointers.
  std::map<std::string, std::shared_ptr<const Asset>> assets;
  // These two keep what the registry last asked for, so a test can check that the field's declared
  // type was passed along.
  const TypeInfo* askedComponentType = nullptr;
  std::string askedAssetType;

  Object* ResolveObject(const json& value, std::string& error) override {
    // Null with an empty error leaves the wording to the registry, which then says that the target
    // does not exist.
    if (!value.is_object() || !value.contains("ref")) return nullptr;
    const std::string name = value["ref"].get<std::string>();
    Object* o = _world.Find(name);
    // An error text set here is carried into the registry's message in place of its own wording.
    if (!o) error = "no object named " + name;
    return o;
  }
  Component* ResolveComponent(const json& value, const TypeInfo* type,
                              std::string& error) override {
    // The type is noted but not enforced, so a component of the wrong type goes back to the
    // registry and its own check gets tested.
    askedComponentType = type;
    Object* o = ResolveObject(value, error);
    if (!o) return nullptr;
    // The index defaults to the first component. A negative number turns into a huge one in the
    // cast and fails the range check below.
    auto index = static_cast<std::size_t>(value.value("index", 0));
    if (index >= o->ComponentCount()) {
      error = fmt::format("{} has no component {}", o->GetName(), index);
      return nullptr;
    }
    return &o->GetComponentAt(index);
  }
  std::shared_ptr<const Asset> ResolveAsset(const json& value, std::string_view assetType,
                                            std::string& error) override {
    askedAssetType = std::string(assetType);
    if (!value.is_string()) {
      error = "asset paths are strings";
      return nullptr;
    }
    auto it = assets.find(value.get<std::string>());
    // An asset of the wrong kind is returned as found, and an unknown path gives null without an
    // error, so both messages have to come from the registry.
    return it == assets.end() ? nullptr : it->second;
  }

 private:
  World& _world;
};

// Returns a pointer to the base type, so the registry has to find out for itself whether the asset
// fits the field. The path is set first because the result is const.
template <class T>
std::shared_ptr<const Asset> MakeAsset(std::string path) {
  auto asset = std::make_shared<T>();
  asset->SetPath(std::move(path));
  return asset;
}

class RegistryTest : public testing::RuntimeTest {
 protected:
  // The harness base is constructed first, so the world already exists when the resolver takes its
  // reference.
  RegistryTest() : resolver(world()) {
    Registry& r = registry();
    // Both enumerations have to be registered before Shape, since registering a field of an
    // unknown one aborts.
    r.RegisterEnum<Mode>(
        "Mode",
        {{"Idle", Mode::Idle}, {"Spin", Mode::Spin}, {"Slide", Mode::Slide}, {"Off", Mode::Off}});
    // Marked as flags, so a number made of several registered bits is accepted, not just the
    // listed values.
    r.RegisterEnum<Layers>("Layers",
                           {{"None", Layers::None},
                            {"Front", Layers::Front},
                            {"Back", Layers::Back},
                            {"Side", Layers::Side}},
                           /*flags=*/true);
    // The reference to Box is registered before Box itself, which is allowed for references though
    // not for enumerations. "Grow" may appear twice because its two members take different kinds
    // of argument.
    r.Register<Shape>("Shape")
        .Field("visible", &Shape::visible)
        .Field("count", &Shape::count)
        .Field("weight", &Shape::weight)
        .Field("label", &Shape::label)
        .Field("size", &Shape::size)
        .Field("corner", &Shape::corner)
        .Field("spin", &Shape::spin)
        .Field("tint", &Shape::tint)
        .Field("mode", &Shape::mode)
        .Field("layers", &Shape::layers)
        .Field("target", &Shape::target)
        .Field("partner", &Shape::partner)
        .Field("box", &Shape::box)
        .Field("skin", &Shape::skin)
        .Field("toggles", &Shape::toggles)
        .Field("counts", &Shape::counts)
        .Field("weights", &Shape::weights)
        .Field("labels", &Shape::labels)
        .Field("points", &Shape::points)
        .Field("spins", &Shape::spins)
        .Field("palette", &Shape::palette)
        .Field("modes", &Shape::modes)
        .Field("targets", &Shape::targets)
        .Field("partners", &Shape::partners)
        .Field("skins", &Shape::skins)
        .Operation("Ping", &Shape::Ping)
        .Operation("Grow", &Shape::GrowInt)
        .Operation("Grow", &Shape::GrowFloat)
        .Operation("Rename", &Shape::Rename)
        .Operation("Say", &Shape::Say)
        .Operation("Follow", &Shape::Follow)
        .Operation("Describe", &Shape::Describe)
        .Operation("Poke", &Shape::Poke);
    // Naming Shape as the base links the two entries, so lookups on Box go on to Shape's fields
    // and operations. Reusing "size" and "Describe" is no clash, because they belong to different
    // types.
    r.Register<Box, Shape>("Box")
        .Field("size", &Box::size)
        .Field("depth", &Box::depth)
        .Operation("Describe", &Box::Describe)
        .Operation("Stack", &Box::Stack);
    r.Register<Plain>("Plain").Field("note", &Plain::note);
    // Registering a type that cannot be created is fine; the refusal comes only when Create is
    // called.
    r.Register<Abstract>("Abstract");
    r.Register<NeedsArg>("NeedsArg");

    resolver.assets["wood.png"] = MakeAsset<Texture>("wood.png");
    resolver.assets["stone.png"] = MakeAsset<Texture>("stone.png");
    resolver.assets["beep.wav"] = MakeAsset<Sound>("beep.wav");
  }

  // Gives every field a value no case below writes, so a change is always visible.
  void Fill(Shape& s) {
    // Each call adds another object named "old", so two filled shapes have equal plain values but
    // different references.
    Object& old = Make("old");
    Shape& oldShape = old.AddComponent<Shape>();
    Box& oldBox = old.AddComponent<Box>();
    s.visible = false;
    s.count = 7;
    s.weight = 0.25f;
    s.label = "old";
    s.size = Vec3(9, 9, 9);
    s.spin = math::Euler(0, 45, 0);
    s.tint = Color{0.5f, 0.5f, 0.5f, 0.5f};
    s.mode = Mode::Slide;
    s.layers = Layers::Back;
    s.target = &old;
    s.partner = &oldShape;
    s.box = &oldBox;
    s.skin.path = "stone.png";
    // The map holds base pointers, so the asset has to be cast back to the type of the field.
    s.skin.asset = std::dynamic_pointer_cast<const Texture>(resolver.assets["stone.png"]);
    s.toggles = {false};
    s.counts = {7};
    s.weights = {0.25f};
    s.labels = {"old"};
    s.points = {Vec3(9, 9, 9)};
    s.spins = {math::Euler(0, 45, 0)};
    s.palette = {Color{0.5f, 0.5f, 0.5f, 0.5f}};
    s.modes = {Mode::Slide};
    s.targets = {&old};
    s.partners = {&oldShape};
    s.skins = {s.skin};
  }

  // Returns the registry's error text, which is empty when the value was written.
  std::string Set(Component& c, std::string_view field, const json& value) {
    return registry().SetField(c, field, value, resolver);
  }

  FakeResolver resolver;
};

// ---- fields --------------------------------------------------------------------------------

// Objects the reference cases point at: "a" holds a Shape, "b" a Box, "c" a Plain.
class RegistryFieldTest : public RegistryTest {
 protected:
  // The base constructor has already registered the types and prepared the resolver. The object
  // names matter, since the JSON cases look them up as "ref".
  RegistryFieldTest() {
    a = &Make("a");
    aShape = &a->AddComponent<Shape>();
    b = &Make("b");
    bBox = &b->AddComponent<Box>();
    c = &Make("c");
    c->AddComponent<Plain>();
    host = &Make("host").AddComponent<Shape>();
  }

  struct Accepted {
    std::string field;
    json value;
    // Runs right after the set and sees the component that was written to.
    std::function<void(const Shape&)> expect;
  };
  struct Rejected {
    std::string field;
    json value;
    std::vector<std::string> mentions;  // besides the field, which every message names
  };

  void CheckAccepted(const std::vector<Accepted>& cases) {
    for (const Accepted& item : cases) {
      SCOPED_TRACE(item.field + " = " + item.value.dump());
      // Refilling before each case keeps an earlier result from making a later one pass, and means
      // even an empty or null value is a visible change.
      Fill(*host);
      EXPECT_EQ(Set(*host, item.field, item.value), "");
      item.expect(*host);
    }
  }

  void CheckRejected(const std::vector<Rejected>& cases) {
    for (const Rejected& item : cases) {
      SCOPED_TRACE(item.field + " = " + item.value.dump());
      Fill(*host);
      const std::string before = AllFields(*host);
      const std::string error = Set(*host, item.field, item.value);
      // A whole message reads like: field "count" of Shape (integer): expects an integer, got 3.5.
      EXPECT_THAT(error, HasSubstr("field \"" + item.field + "\" of Shape"));
      for (const std::string& m : item.mentions) EXPECT_THAT(error, HasSubstr(m));
      // The state is compared as a whole, so a failure that writes to some other field or to half
      // an array is noticed too.
      EXPECT_EQ(AllFields(*host), before) << "a failed set changed the component";
    }
  }

  Object* a = nullptr;
  Shape* aShape = nullptr;
  Object* b = nullptr;
  Box* bBox = nullptr;
  Object* c = nullptr;
  Shape* host = nullptr;
};

TEST_F(RegistryFieldTest, ScalarsAndStrings) {
  // A number with a zero fraction, such as 3.0, counts as an integer, and an integer is accepted
  // for a float. Both ends of the 32-bit range are included.
  CheckAccepted({
      {"visible", true, [](const Shape& s) { EXPECT_TRUE(s.visible); }},
      {"count", 42, [](const Shape& s) { EXPECT_EQ(s.count, 42); }},
      {"count", -5, [](const Shape& s) { EXPECT_EQ(s.count, -5); }},
      {"count", 2147483647, [](const Shape& s) { EXPECT_EQ(s.count, INT32_MAX); }},
      {"count", -2147483648LL, [](const Shape& s) { EXPECT_EQ(s.count, INT32_MIN); }},
      {"count", 3.0, [](const Shape& s) { EXPECT_EQ(s.count, 3); }},
      {"count", -2.0, [](const Shape& s) { EXPECT_EQ(s.count, -2); }},
      {"weight", 1.5, [](const Shape& s) { EXPECT_FLOAT_EQ(s.weight, 1.5f); }},
      {"weight", 3, [](const Shape& s) { EXPECT_FLOAT_EQ(s.weight, 3.0f); }},
      {"weight", -0.001, [](const Shape& s) { EXPECT_FLOAT_EQ(s.weight, -0.001f); }},
      {"label", "hello", [](const Shape& s) { EXPECT_EQ(s.label, "hello"); }},
      {"label", "", [](const Shape& s) { EXPECT_EQ(s.label, ""); }},
  });
  // Values just outside the range must be refused, not wrapped: 4294967296 cut to 32 bits would be
  // 0. Likewise 1e39 is beyond the largest float and would become infinity.
  CheckRejected({
      {"visible", 1, {"(bool)", "expects true or false, got 1"}},
      {"visible", "true", {"got \"true\""}},
      {"visible", nullptr, {"got null"}},
      {"count", 2147483648LL, {"(integer)", "expects a 32-bit integer, got 2147483648"}},
      {"count", -2147483649LL, {"32-bit", "-2147483649"}},
      {"count", 4294967296ULL, {"32-bit"}},
      {"count", 3.5, {"expects an integer, got 3.5"}},
      {"count", 1e10, {"expects an integer"}},
      {"count", "3", {"expects an integer, got \"3\""}},
      {"count", true, {"got true"}},
      {"weight", "fast", {"(float)", "expects a number, got \"fast\""}},
      {"weight", 1e39, {"expects a number"}},
      {"weight", false, {"got false"}},
      {"label", 5, {"(string)", "expects a string, got 5"}},
      {"label", json::array({"a"}), {"got [\"a\"]"}},
      {"label", nullptr, {"got null"}},
  });
}

TEST_F(RegistryFieldTest, VectorsAndRotations) {
  // The braced numbers become JSON arrays, and their count decides how a rotation is read: three
  // or four.
  CheckAccepted({
      {"size", {1, 2, 3}, [](const Shape& s) { EXPECT_EQ(s.size, Vec3(1, 2, 3)); }},
      {"size", {0.5, -1, 2e3}, [](const Shape& s) { EXPECT_EQ(s.size, Vec3(0.5f, -1, 2000)); }},
      {"corner", {0.25, -3}, [](const Shape& s) { EXPECT_EQ(s.corner, Vec2(0.25f, -3)); }},
      // Three numbers are Euler degrees, in the order x, y, z.
      {"spin",
       {10, 20, 30},
       [](const Shape& s) { EXPECT_TRUE(SameRotation(s.spin, math::Euler(10, 20, 30))); }},
      {"spin",
       {90, 0, 0},
       [](const Shape& s) { EXPECT_TRUE(SameRotation(s.spin, math::Euler(90, 0, 0))); }},
      // Four numbers are a quaternion written x, y, z, w.
      {"spin",
       {1, 0, 0, 0},
       [](const Shape& s) {
         // Tells the two common orders apart: read with w first, these numbers would be the
         // identity and not a half turn about X.
         EXPECT_TRUE(SameRotation(s.spin, math::FromXYZW(1, 0, 0, 0))) << Show(s.spin);
       }},
      {"spin",
       {0, 0.7071068, 0, 0.7071068},
       [](const Shape& s) {
         // Half of 90 degrees has a sine and cosine of 0.7071068, so y and w carry the same
         // number.
         EXPECT_TRUE(SameRotation(s.spin, math::AngleAxis(90, math::Up()))) << Show(s.spin);
       }},
      // A quaternion of any length is normalised.
      {"spin",
       {0, 0, 0, 2},
       [](const Shape& s) {
         EXPECT_TRUE(SameRotation(s.spin, math::Identity()));
         // Checked separately so that a failure shows the length itself: 2 on input, 1 once
         // stored.
         EXPECT_NEAR(glm::length(s.spin), 1.0f, 1e-6f);
       }},
      {"spin",
       {0, 3, 0, 3},
       [](const Shape& s) {
         // The length is the root of 18, about 4.243, and 3 / 4.243 is 0.7071, which is again a
         // quarter turn about the up axis.
         EXPECT_TRUE(SameRotation(s.spin, math::AngleAxis(90, math::Up())));
         EXPECT_NEAR(glm::length(s.spin), 1.0f, 1e-6f);
       }},
  });
  // Four zeros get a message of their own, because dividing by a length of zero gives no rotation.
  // Vectors need their exact number of elements, so a longer list is not cut down to fit.
  CheckRejected({
      {"size", {1, 2}, {"(vector)", "expects a vector [x, y, z], got [1,2]"}},
      {"size", {1, 2, 3, 4}, {"got [1,2,3,4]"}},
      {"size", {1, "x", 3}, {"expects a vector"}},
      {"size", "1,2,3", {"expects a vector"}},
      {"size", json::object(), {"got {}"}},
      {"corner", {1, 2, 3}, {"(2D vector)", "expects a vector [x, y], got [1,2,3]"}},
      {"corner", {1, "y"}, {"expects a vector [x, y]"}},
      {"spin", {0, 0, 0, 0}, {"(rotation)", "non-zero length", "got [0,0,0,0]"}},
      {"spin", {1, 2}, {"Euler degrees [x, y, z] or a quaternion [x, y, z, w]"}},
      {"spin", {1, 2, 3, 4, 5}, {"Euler degrees"}},
      {"spin", {1, 2, 3, "w"}, {"Euler degrees"}},
      {"spin", "identity", {"got \"identity\""}},
  });
}

TEST_F(RegistryFieldTest, Colours) {
  // Builds a checker that holds its own copy of the expected colour, so the rows can stay short.
  auto is = [](Color want) {
    return [want](const Shape& s) {
      EXPECT_FLOAT_EQ(s.tint.r, want.r);
      EXPECT_FLOAT_EQ(s.tint.g, want.g);
      EXPECT_FLOAT_EQ(s.tint.b, want.b);
      EXPECT_FLOAT_EQ(s.tint.a, want.a);
    };
  };
  // Three numbers leave alpha at 1. In the text form each pair of hex digits is divided by 255, so
  // "80" is 128 / 255, and a fourth pair sets alpha.
  CheckAccepted({
      {"tint", {1, 0, 0}, is({1, 0, 0, 1})},
      {"tint", {0.1, 0.2, 0.3, 0.4}, is({0.1f, 0.2f, 0.3f, 0.4f})},
      {"tint", "#ff8000", is({1, 128 / 255.0f, 0, 1})},
      {"tint", "#FF000080", is({1, 0, 0, 128 / 255.0f})},
      {"tint", "#0a0B0c0D", is({10 / 255.0f, 11 / 255.0f, 12 / 255.0f, 13 / 255.0f})},
  });
  // The text form needs the hash and then six or eight hex digits. "#ff 000" has the right length
  // but a space among the digits, and a bare number is refused even when written as hex.
  CheckRejected({
      {"tint", "ff0000", {"(colour)", "expects a colour", "got \"ff0000\""}},
      {"tint", "#ff00", {"got \"#ff00\""}},
      {"tint", "#ff0000f", {"expects a colour"}},
      {"tint", "#gg0000", {"expects a colour"}},
      {"tint", "#ff 000", {"expects a colour"}},
      {"tint", "red", {"expects a colour"}},
      {"tint", {1, 0}, {"got [1,0]"}},
      {"tint", {1, 0, 0, 1, 1}, {"expects a colour"}},
      {"tint", {1, "x", 0}, {"expects a colour"}},
      {"tint", 0xff0000, {"expects a colour"}},
  });
}

TEST_F(RegistryFieldTest, Enumerations) {
  auto mode = [](Mode want) { return [want](const Shape& s) { EXPECT_EQ(s.mode, want); }; };
  // Compares numbers, because a mix such as 9 has no name in the enumeration.
  auto layers = [](int want) {
    return [want](const Shape& s) { EXPECT_EQ(static_cast<int>(s.layers), want); };
  };
  // Names and numbers are both accepted. 1 | 8 passes for the flags because both bits are
  // registered.
  CheckAccepted({
      {"mode", "Spin", mode(Mode::Spin)},
      {"mode", "Off", mode(Mode::Off)},
      {"mode", 0, mode(Mode::Idle)},
      {"mode", -1, mode(Mode::Off)},
      {"layers", "Front", layers(1)},
      {"layers", 0, layers(0)},
      {"layers", 1 | 8, layers(9)},
      {"layers", 1 | 2 | 8, layers(11)},
  });
  // For the flags, one unknown bit spoils the whole value: 17 contains the known bit 1 but also
  // 16. A plain enumeration takes only listed numbers, and names must match in case and stand
  // alone.
  CheckRejected({
      {"mode", "Fast", {"(Mode)", "Mode has no value \"Fast\" (one of: Idle, Spin, Slide, Off)"}},
      {"mode", "spin", {"has no value \"spin\""}},
      {"mode", 3, {"Mode has no value 3 (one of: Idle, Spin, Slide, Off)"}},
      // Too wide for an int: must not wrap round to -1 (Off).
      {"mode", 18446744073709551615ULL, {"has no value 18446744073709551615"}},
      {"mode", 4294967295ULL, {"has no value 4294967295"}},
      {"mode", 1.5, {"expects a Mode name or value, got 1.5"}},
      {"mode", true, {"expects a Mode name or value"}},
      {"layers", 4, {"(Layers)", "Layers has no value 4 (one of: None, Front, Back, Side)"}},
      {"layers", 16 | 1, {"has no value 17"}},
      {"layers", -1, {"has no value -1"}},
      {"layers", "Front|Back", {"has no value \"Front|Back\""}},
  });
}

TEST_F(RegistryFieldTest, ObjectAndComponentReferences) {
  CheckAccepted({
      {"target", R"({"ref": "a"})"_json, [this](const Shape& s) { EXPECT_EQ(s.target.Get(), a); }},
      {"target", nullptr, [](const Shape& s) { EXPECT_EQ(s.target.GetId(), 0u); }},
      {"partner", R"({"ref": "a"})"_json,
       [this](const Shape& s) {
         EXPECT_EQ(s.partner.Get(), aShape);
         // The resolver has to be given the type the field declares, since the reference itself
         // does not mention one.
         EXPECT_EQ(resolver.askedComponentType, registry().Find("Shape"));
       }},
      // A derived component fits a reference to its base.
      {"partner", R"({"ref": "b"})"_json,
       [this](const Shape& s) { EXPECT_EQ(s.partner.Get(), bBox); }},
      {"partner", nullptr, [](const Shape& s) { EXPECT_EQ(s.partner.GetId(), 0u); }},
      {"box", R"({"ref": "b"})"_json,
       [this](const Shape& s) {
         EXPECT_EQ(s.box.Get(), bBox);
         // For this field the wanted type is Box, so the request follows the field and not the
         // component that holds it.
         EXPECT_EQ(resolver.askedComponentType, registry().Find("Box"));
       }},
  });
  CheckRejected({
      {"target", R"({"ref": "ghost"})"_json, {"(object reference)", "no object named ghost"}},
      {"target", "a", {"the object \"a\" does not exist"}},
      {"partner", R"({"ref": "c"})"_json, {"(Shape reference)", "is a Plain, not a Shape"}},
      {"partner", R"({"ref": "a", "index": 3})"_json, {"a has no component 3"}},
      {"partner", 12, {"the component 12 does not exist"}},
      {"box", R"({"ref": "a"})"_json, {"(Box reference)", "is a Shape, not a Box"}},
  });
}

TEST_F(RegistryFieldTest, AssetReferences) {
  CheckAccepted({
      {"skin", "wood.png",
       [this](const Shape& s) {
         EXPECT_EQ(s.skin.path, "wood.png");
         // Path and asset are set together, and the asset is the very one the resolver returned,
         // not a copy.
         EXPECT_EQ(s.skin.Get(), resolver.assets["wood.png"].get());
         EXPECT_EQ(resolver.askedAssetType, "texture");
       }},
      {"skin", nullptr,
       [](const Shape& s) {
         // Null has to clear both parts, or an old path would remain beside an empty asset.
         EXPECT_EQ(s.skin.path, "");
         EXPECT_FALSE(s.skin);
       }},
  });
  // "beep.wav" does resolve, but to a Sound, so it gets the message about the wrong kind and not
  // the one about a missing asset.
  CheckRejected({
      {"skin", "beep.wav", {"(texture asset)", "\"beep.wav\" is not a texture asset"}},
      {"skin", "missing.png", {"the asset \"missing.png\" does not exist"}},
      {"skin", 5, {"asset paths are strings"}},
  });
}

TEST_F(RegistryFieldTest, ArraysOfEveryKind) {
  // Setting an array replaces it: Fill leaves one element in each, and none of them may remain in
  // the results. Elements follow the same rules as single values, so 2.0 is a valid integer here
  // too.
  CheckAccepted({
      {"toggles",
       {true, false, true},
       [](const Shape& s) { EXPECT_THAT(s.toggles, ElementsAre(true, false, true)); }},
      {"counts",
       {1, 2.0, -3},
       [](const Shape& s) { EXPECT_THAT(s.counts, ElementsAre(1, 2, -3)); }},
      {"counts", json::array(), [](const Shape& s) { EXPECT_THAT(s.counts, IsEmpty()); }},
      {"weights",
       {0.5, 2},
       [](const Shape& s) { EXPECT_THAT(s.weights, ElementsAre(0.5f, 2.0f)); }},
      {"labels", {"x", "y"}, [](const Shape& s) { EXPECT_THAT(s.labels, ElementsAre("x", "y")); }},
      {"points",
       {{1, 2, 3}, {4, 5, 6}},
       [](const Shape& s) { EXPECT_THAT(s.points, ElementsAre(Vec3(1, 2, 3), Vec3(4, 5, 6))); }},
      {"spins",
       {{0, 90, 0}, {0, 0, 1, 0}},
       [](const Shape& s) {
         // Stops the test when the size is wrong, since the indexing below would then run past the
         // end.
         ASSERT_EQ(s.spins.size(), 2u);
         EXPECT_TRUE(SameRotation(s.spins[0], math::Euler(0, 90, 0)));
         EXPECT_TRUE(SameRotation(s.spins[1], math::FromXYZW(0, 0, 1, 0)));
       }},
      {"palette",
       {"#ff0000", {0, 1, 0, 0.5}},
       [](const Shape& s) {
         EXPECT_THAT(s.palette, ElementsAre(Color{1, 0, 0, 1}, Color{0, 1, 0, 0.5f}));
       }},
      {"modes",
       {"Spin", 5},
       [](const Shape& s) { EXPECT_THAT(s.modes, ElementsAre(Mode::Spin, Mode::Slide)); }},
      {"targets", R"([{"ref": "a"}, null, {"ref": "b"}])"_json,
       [this](const Shape& s) {
         ASSERT_EQ(s.targets.size(), 3u);
         EXPECT_EQ(s.targets[0].Get(), a);
         // A null element keeps its place as an empty reference, so the positions of the others do
         // not shift.
         EXPECT_EQ(s.targets[1].GetId(), 0u);
         EXPECT_EQ(s.targets[2].Get(), b);
       }},
      {"partners", R"([{"ref": "b"}, {"ref": "a"}])"_json,
       [this](const Shape& s) {
         ASSERT_EQ(s.partners.size(), 2u);
         EXPECT_EQ(s.partners[0].Get(), bBox);
         EXPECT_EQ(s.partners[1].Get(), aShape);
       }},
      {"skins",
       {"wood.png", nullptr},
       [this](const Shape& s) {
         ASSERT_EQ(s.skins.size(), 2u);
         EXPECT_EQ(s.skins[0].Get(), resolver.assets["wood.png"].get());
         // An empty entry is allowed among assets too.
         EXPECT_FALSE(s.skins[1]);
       }},
  });
  // The element's error, prefixed with its index.
  CheckRejected({
      {"counts", 5, {"(array of integer)", "expects an array, got 5"}},
      {"counts", {1, 2, 3.5}, {"[2]: expects an integer, got 3.5"}},
      {"toggles", {true, 1}, {"(array of bool)", "[1]: expects true or false"}},
      {"weights", {"x"}, {"[0]: expects a number"}},
      {"labels", {"x", 2}, {"[1]: expects a string"}},
      {"points", {{1, 2, 3}, {1, 2}}, {"(array of vector)", "[1]: expects a vector"}},
      {"spins", {{0, 0, 0, 0}}, {"(array of rotation)", "[0]: expects a quaternion of non-zero"}},
      {"palette", {{1, 0, 0}, "#zz0000"}, {"(array of colour)", "[1]: expects a colour"}},
      {"modes", {"Spin", "Fast"}, {"(array of Mode)", "[1]: Mode has no value \"Fast\""}},
      {"targets",
       R"([{"ref": "a"}, {"ref": "ghost"}])"_json,
       {"(array of object reference)", "[1]: no object named ghost"}},
      {"partners",
       R"([{"ref": "c"}])"_json,
       {"(array of Shape reference)", "[0]: {\"ref\":\"c\"} is a Plain, not a Shape"}},
      {"skins", {"wood.png", "beep.wav"}, {"(array of texture asset)", "[1]: \"beep.wav\" is not"}},
  });
}

// ---- the base chain ------------------------------------------------------------------------

using RegistryInheritanceTest = RegistryTest;

TEST_F(RegistryInheritanceTest, TypeInfoFollowsTheBaseChain) {
  const TypeInfo* shape = registry().Find("Shape");
  const TypeInfo* box = registry().Find("Box");
  const TypeInfo* plain = registry().Find("Plain");
  ASSERT_TRUE(shape && box && plain);
  // The base link points to Shape's registered entry itself, so base entries can be compared by
  // address.
  EXPECT_EQ(box->base, shape);
  EXPECT_EQ(shape->base, nullptr);
  // Looking up by C++ type and by name must lead to the same entry.
  EXPECT_EQ(registry().Find<Box>(), box);

  struct Case {
    const TypeInfo* type;
    const TypeInfo* other;
    bool isA;
  };
  // IsA holds for a type and itself and upwards along the base chain, but not downwards and not
  // between unrelated types.
  for (const Case& item : std::vector<Case>{{box, shape, true},
                                            {box, box, true},
                                            {shape, shape, true},
                                            {shape, box, false},
                                            {plain, shape, false},
                                            {box, plain, false}}) {
    SCOPED_TRACE(item.type->name + " is a " + item.other->name);
    EXPECT_EQ(item.type->IsA(*item.other), item.isA);
  }

  // The most derived field of a name is found first.
  ASSERT_TRUE(box->FindField("size") && shape->FindField("size") && box->FindField("label"));
  // The search begins at the type itself and climbs only if the name is not found there, so each
  // type sees its own "size".
  EXPECT_EQ(box->FindField("size")->type.kind, FieldKind::Float);
  EXPECT_EQ(shape->FindField("size")->type.kind, FieldKind::Vec3);
  // An inherited field is the base's entry, not a copy made for the derived type.
  EXPECT_EQ(box->FindField("label"), shape->FindField("label"));
  // The search never goes down from a base to its derived types.
  EXPECT_EQ(shape->FindField("depth"), nullptr);
}

TEST_F(RegistryInheritanceTest, DerivedTypeSetsBaseFieldsAndItsOwnWin) {
  Box& box = Make("b").AddComponent<Box>();
  EXPECT_EQ(Set(box, "label", "crate"), "");
  EXPECT_EQ(Set(box, "mode", "Spin"), "");
  EXPECT_EQ(Set(box, "depth", 4), "");
  EXPECT_EQ(box.label, "crate");
  EXPECT_EQ(box.mode, Mode::Spin);
  EXPECT_EQ(box.depth, 4);

  // "size" is the Box's float; the Shape's vector of the same name is out of reach.
  EXPECT_EQ(Set(box, "size", 2.5), "");
  EXPECT_FLOAT_EQ(box.size, 2.5f);
  // The qualified name reaches the hidden vector, which must still have its default.
  EXPECT_EQ(box.Shape::size, Vec3(1, 1, 1));
  // A list that would suit the hidden vector is refused: the registry does not try the base's
  // field when the value does not fit the nearest one. The message names Box, the type the field
  // belongs to.
  EXPECT_THAT(Set(box, "size", json{1, 2, 3}),
              HasSubstr("field \"size\" of Box (float): expects a number"));

  Shape& shape = Make("s").AddComponent<Shape>();
  EXPECT_EQ(Set(shape, "size", json{1, 2, 3}), "");
  EXPECT_EQ(shape.size, Vec3(1, 2, 3));
  // Field and type are still named when nothing of that name exists, but there is no kind to
  // report.
  EXPECT_EQ(Set(shape, "depth", 1), "unknown field \"depth\" on Shape");
}

TEST_F(RegistryInheritanceTest, DerivedTypeCallsBaseOperationsAndItsOwnWin) {
  Box& box = Make("b").AddComponent<Box>();
  Shape& shape = Make("s").AddComponent<Shape>();
  EXPECT_EQ(registry().Invoke(box, "Describe", {}), "");
  EXPECT_EQ(registry().Invoke(box, "Ping", {}), "");
  EXPECT_EQ(registry().Invoke(box, "Grow", 2), "");
  EXPECT_EQ(registry().Invoke(box, "Stack", 3), "");
  // Describe comes from Box, while Ping and Grow are found on Shape, and all of them act on the
  // same component.
  EXPECT_THAT(box.calls, ElementsAre("Box.Describe", "Ping", "Grow(2)", "Stack(3)"));

  EXPECT_EQ(registry().Invoke(shape, "Describe", {}), "");
  EXPECT_THAT(shape.calls, ElementsAre("Shape.Describe"));
  // An operation of a derived type is unknown on the base.
  EXPECT_EQ(registry().Invoke(shape, "Stack", 3), "unknown operation \"Stack\" on Shape");
}

// Registration mistakes abort; each runs in a fresh registry.
TEST(RegistryDeathTest, RegistrationMistakesAbortWithAMessage) {
  // Other suites may leave threads behind; a re-executed child does not inherit them.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    std::function<void(Registry&)> mistake;
    // Because of this, a message with plus signs has to escape them.
    const char* message;  // a regular expression
  };
  // Each mistake registers just enough to trigger its own check. In the two enumeration rows Shape
  // is registered without Mode, once for a single field and once for an array of it.
  const std::vector<Case> cases = {
      {"base registered after its user", [](Registry& r) { r.Register<Box, Shape>("Box"); },
       "component registry: the base of Box must be registered before it"},
      {"type name twice",
       [](Registry& r) {
         r.Register<Plain>("Thing");
         r.Register<Shape>("Thing");
       },
       "type Thing registered twice"},
      {"C++ type twice",
       [](Registry& r) {
         // The names differ here and the C++ type is the same, the reverse of the case before it.
         r.Register<Plain>("Plain");
         r.Register<Plain>("Other");
       },
       "the C\\+\\+ type of Other is already registered"},
      {"enumeration twice",
       [](Registry& r) {
         r.RegisterEnum<Mode>("Mode", {{"Idle", Mode::Idle}});
         r.RegisterEnum<Layers>("Mode", {{"None", Layers::None}});
       },
       "enumeration Mode registered twice"},
      {"enumeration registered after its user",
       [](Registry& r) { r.Register<Shape>("Shape").Field("mode", &Shape::mode); },
       "the enumeration of field mode on Shape must be registered before it"},
      {"enumeration of an array registered after its user",
       [](Registry& r) { r.Register<Shape>("Shape").Field("modes", &Shape::modes); },
       "the enumeration of field modes on Shape must be registered before it"},
      {"operation of the same argument kind twice",
       [](Registry& r) {
         // Ping and Poke both take no argument, so they collide. Their different return types do
         // not make them separate overloads.
         r.Register<Shape>("Shape").Operation("Ping", &Shape::Ping).Operation("Ping", &Shape::Poke);
       },
       "operation Ping registered twice on Shape"},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    // The statement runs in a child process and the message is matched against what that process
    // writes before it dies, so the test itself carries on with the next mistake.
    EXPECT_DEATH(
        {
          Registry r;
          item.mistake(r);
        },
        item.message);
  }
}

// ---- operations ----------------------------------------------------------------------------

using RegistryOperationTest = RegistryTest;

TEST_F(RegistryOperationTest, CallsTheOverloadOfTheArgumentKind) {
  Object& other = Make("other");
  struct Case {
    const char* op;
    OpArg arg;
    std::string call;
  };
  // A null Object pointer is still an argument of the object kind, unlike {}, which means no
  // argument at all.
  const std::vector<Case> cases = {
      {"Ping", {}, "Ping"},
      {"Grow", 3, "Grow(3)"},
      {"Grow", 1.5f, "Grow(1.5f)"},
      {"Rename", std::string("Bob"), "Rename(Bob)"},
      {"Say", std::string("hi"), "Say(hi)"},
      {"Follow", &other, "Follow(other)"},
      {"Follow", static_cast<Object*>(nullptr), "Follow(none)"},
      {"Poke", {}, "Poke"},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.call);
    // A fresh component for each case, so its list holds exactly the one call.
    Shape& s = Make("s").AddComponent<Shape>();
    EXPECT_EQ(registry().Invoke(s, item.op, item.arg), "");
    EXPECT_THAT(s.calls, ElementsAre(item.call));
  }

  // The argument reaches the member.
  Shape& s = Make("s").AddComponent<Shape>();
  registry().Invoke(s, "Grow", 2);
  registry().Invoke(s, "Grow", 0.5f);
  registry().Invoke(s, "Rename", std::string("Ann"));
  // The two calls to "Grow" ended in different members, 2 in count and 0.5 in weight, so the
  // choice followed the argument's kind.
  EXPECT_EQ(s.count, 2);
  EXPECT_FLOAT_EQ(s.weight, 0.5f);
  EXPECT_EQ(s.label, "Ann");
}

TEST_F(RegistryOperationTest, WrongArgumentKindOrNameIsReportedAndCallsNothing) {
  Object& other = Make("other");
  struct Case {
    const char* op;
    OpArg arg;
    std::string error;
  };
  // A known name with the wrong kind of argument and an unknown name give different messages.
  // Names are case-sensitive, and control characters in them are escaped so that the message stays
  // on one line.
  const std::vector<Case> cases = {
      {"Ping", 3, "operation \"Ping\" of Shape does not take an integer"},
      {"Grow", std::string("x"), "operation \"Grow\" of Shape does not take a string"},
      {"Grow", {}, "operation \"Grow\" of Shape does not take no argument"},
      {"Follow", 1.0f, "operation \"Follow\" of Shape does not take a float"},
      {"Say", &other, "operation \"Say\" of Shape does not take an object"},
      {"Nope", {}, "unknown operation \"Nope\" on Shape"},
      {"ping", {}, "unknown operation \"ping\" on Shape"},
      {"No\npe", {}, "unknown operation \"No\\npe\" on Shape"},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.error);
    Shape& s = Make("s").AddComponent<Shape>();
    EXPECT_EQ(registry().Invoke(s, item.op, item.arg), item.error);
    // An error must mean that no member ran, not that one ran with a default argument.
    EXPECT_THAT(s.calls, IsEmpty());
  }

  Bystander& stranger = Make("x").AddComponent<Bystander>();
  // Without an entry for the type there is nothing to search, so this is reported ahead of any
  // question about the operation.
  EXPECT_THAT(registry().Invoke(stranger, "Ping", {}), HasSubstr("is not registered"));
}

TEST_F(RegistryOperationTest, InvokeOnObjectCallsEveryComponentThatHasIt) {
  std::vector<std::string> journal;
  Object& o = Make("o");
  // Generic, so the same helper can label a Shape as well as a Box.
  auto add = [&](auto& component, const char* tag) {
    component.journal = &journal;
    component.tag = tag;
  };
  add(o.AddComponent<Shape>(), "s1");
  // Types without the operation, registered or not, stand between the others to show that they are
  // passed over without ending the loop.
  o.AddComponent<Bystander>();
  add(o.AddComponent<Box>(), "b1");
  o.AddComponent<Plain>();
  add(o.AddComponent<Shape>(), "s2");

  // The result counts the components that were called: three of the five on the object, in the
  // order they were added.
  EXPECT_EQ(registry().InvokeOnObject(o, "Ping", {}), 3);
  EXPECT_THAT(journal, ElementsAre("s1:Ping", "b1:Ping", "s2:Ping"));

  journal.clear();
  EXPECT_EQ(registry().InvokeOnObject(o, "Describe", {}), 3);
  // The lookup starts from each component's own type, so the Box in the middle answers with its
  // own version.
  EXPECT_THAT(journal, ElementsAre("s1:Shape.Describe", "b1:Box.Describe", "s2:Shape.Describe"));

  journal.clear();
  EXPECT_EQ(registry().InvokeOnObject(o, "Stack", 1), 1);
  EXPECT_THAT(journal, ElementsAre("b1:Stack(1)"));

  // Only the overload of the argument's kind counts.
  journal.clear();
  // A mismatch is not an error here, as it is with Invoke; it just means no component was called,
  // hence 0.
  EXPECT_EQ(registry().InvokeOnObject(o, "Grow", std::string("x")), 0);
  EXPECT_EQ(registry().InvokeOnObject(o, "Nope", {}), 0);
  EXPECT_EQ(registry().InvokeOnObject(Make("empty"), "Ping", {}), 0);
  EXPECT_THAT(journal, IsEmpty());
}

TEST_F(RegistryOperationTest, InvokeOnObjectSkipsWhatTheCallsDestroyAndAdds) {
  std::vector<std::string> journal;
  Object& o = Make("o");
  Shape& first = o.AddComponent<Shape>();
  Shape& second = o.AddComponent<Shape>();
  Shape& third = o.AddComponent<Shape>();
  for (auto [s, tag] : std::vector<std::pair<Shape*, const char*>>{
           {&first, "first"}, {&second, "second"}, {&third, "third"}}) {
    s->journal = &journal;
    s->tag = tag;
  }
  // Runs during the first component's call. Second is destroyed before its turn, and late is given
  // the journal so that a call to it would show.
  first.onPing = [&](Shape& self) {
    self.GetObject().GetWorld().Destroy(second);
    Shape& late = self.GetObject().AddComponent<Shape>();
    late.journal = &journal;
    late.tag = "late";
  };

  // Only first and third count. The set of components to call is fixed when the call begins, and
  // each one is checked again before its turn.
  EXPECT_EQ(registry().InvokeOnObject(o, "Ping", {}), 2);
  EXPECT_THAT(journal, ElementsAre("first:Ping", "third:Ping"));
}

// ---- creation and unknown names ------------------------------------------------------------

using RegistryLookupTest = RegistryTest;

TEST_F(RegistryLookupTest, CreateMakesDetachedComponentsOfKnownTypes) {
  for (const char* name : {"Shape", "Box", "Plain"}) {
    SCOPED_TRACE(name);
    std::string error;
    std::unique_ptr<Component> made = registry().Create(name, error);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(error, "");
    // The entry has to be found from the instance alone, since the pointer has the base type.
    EXPECT_EQ(registry().NameOf(*made), name);
    // An identity is given out only when a component joins an object, so a detached one still has
    // none.
    EXPECT_EQ(made->GetId(), 0u);
  }

  struct Case {
    const char* name;
    std::string error;
  };
  // Names must match exactly, including case. A type that is registered but cannot be constructed
  // without help gets its own message, so it is not mistaken for a misspelling.
  for (const Case& item : std::vector<Case>{
           {"Nope", "unknown component type \"Nope\""},
           {"shape", "unknown component type \"shape\""},
           {"", "unknown component type \"\""},
           {"Abstract", "component type \"Abstract\" cannot be created on its own"},
           {"NeedsArg", "component type \"NeedsArg\" cannot be created on its own"},
       }) {
    SCOPED_TRACE(item.name);
    std::string error;
    EXPECT_EQ(registry().Create(item.name, error), nullptr);
    EXPECT_EQ(error, item.error);
  }
}

TEST_F(RegistryLookupTest, UnknownFieldsAndUnregisteredTypesAreReported) {
  Shape& shape = Make("s").AddComponent<Shape>();
  Plain& plain = Make("p").AddComponent<Plain>();
  Bystander& stranger = Make("x").AddComponent<Bystander>();
  EXPECT_EQ(Set(shape, "speed", 1), "unknown field \"speed\" on Shape");
  EXPECT_EQ(Set(shape, "Label", "x"), "unknown field \"Label\" on Shape");
  // Plain does not derive from Shape, so Shape's label is out of its reach.
  EXPECT_EQ(Set(plain, "label", "x"), "unknown field \"label\" on Plain");
  EXPECT_EQ(Set(shape, "la\x1b\nbel", "x"), "unknown field \"la\\x1B\\nbel\" on Shape");
  // None of the failed attempts above may have touched the field whose name they nearly match.
  EXPECT_EQ(shape.label, "");
  EXPECT_THAT(Set(stranger, "label", "x"), HasSubstr("is not registered"));

  EXPECT_EQ(Set(plain, "note", "hi"), "");
  EXPECT_EQ(plain.note, "hi");
}

// ---- copying -------------------------------------------------------------------------------

using RegistryCopyTest = RegistryTest;

TEST_F(RegistryCopyTest, CopiesEveryFieldAndRemapsReferences) {
  // "original" and its child "part" are being copied to "copy" and "copy part"; "outside" is not.
  Object& original = Make("original");
  // The child is part of what is copied, so references to it have to move to its counterpart.
  Object& part = Make("part", &original);
  Object& copy = Make("copy");
  Object& copyPart = Make("copy part", &copy);
  Object& outside = Make("outside");
  Box& from = original.AddComponent<Box>();
  Shape& partShape = part.AddComponent<Shape>();
  Box& to = copy.AddComponent<Box>();
  Shape& copyPartShape = copyPart.AddComponent<Shape>();
  Box& outsideBox = outside.AddComponent<Box>();

  // Gives all the fields other than the defaults, so a field that was not copied shows up. The
  // lines below then replace the references with a mix of inside, outside and none.
  Fill(from);
  from.size = 3.5f;
  from.depth = 6;
  from.toggles = {true, false, true};
  // The second entry is an empty asset reference, which has to survive the copy as an empty one.
  from.skins = {from.skin, {}};
  from.target = &part;
  from.partner = &partShape;
  from.box = &outsideBox;
  from.targets = {&original, &outside, nullptr};
  // Contains a reference to the component being copied, which must end up pointing at the copy.
  from.partners = {&from, nullptr, &partShape};

  // Objects and components share one map, which works because their identities never overlap.
  std::map<Id, Id> inside = {{original.GetId(), copy.GetId()},
                             {part.GetId(), copyPart.GetId()},
                             {from.GetId(), to.GetId()},
                             {partShape.GetId(), copyPartShape.GetId()}};
  // The function decides for each identity: one inside the copied tree is exchanged, any other is
  // returned as it came, so links to the outside stay intact.
  registry().CopyFields(from, to, [&inside](Id id) {
    auto it = inside.find(id);
    return it == inside.end() ? id : it->second;
  });

  // References are left out of this comparison, because they are meant to differ.
  EXPECT_EQ(ValueFields(to), ValueFields(from));
  // The loaded asset is shared between source and copy, not loaded or duplicated again.
  EXPECT_EQ(to.skin.Get(), from.skin.Get());
  EXPECT_EQ(to.target.Get(), &copyPart);
  EXPECT_EQ(to.partner.Get(), &copyPartShape);
  EXPECT_EQ(to.box.Get(), &outsideBox);
  ASSERT_EQ(to.targets.size(), 3u);
  EXPECT_EQ(to.targets[0].Get(), &copy);
  EXPECT_EQ(to.targets[1].Get(), &outside);
  EXPECT_EQ(to.targets[2].GetId(), 0u);
  ASSERT_EQ(to.partners.size(), 3u);
  // The reference to itself now leads to the copy; without remapping, the copy would hold on to
  // the original.
  EXPECT_EQ(to.partners[0].Get(), &to);
  // An empty reference stays empty and keeps its place in the array.
  EXPECT_EQ(to.partners[1].GetId(), 0u);
  EXPECT_EQ(to.partners[2].Get(), &copyPartShape);
  // The source keeps its own references.
  EXPECT_EQ(from.target.Get(), &part);
  EXPECT_EQ(from.partners[0].Get(), &from);
}

TEST_F(RegistryCopyTest, CopyShrinksArraysAndClearsReferencesTheSourceLacks) {
  Shape& from = Make("from").AddComponent<Shape>();
  Shape& to = Make("to").AddComponent<Shape>();
  Fill(to);
  // The source has an empty array here, so the copy has to drop three elements and not just
  // overwrite a few.
  to.counts = {1, 2, 3};
  // Returning each identity unchanged makes this a plain copy.
  registry().CopyFields(from, to, [](Id id) { return id; });
  // Comparing the identities too proves that the target's references to "old" were cleared.
  EXPECT_EQ(AllFields(to), AllFields(from));
}

TEST_F(RegistryCopyTest, ComponentsOfDifferentTypesAreLeftAlone) {
  Shape& shape = Make("s").AddComponent<Shape>();
  Box& box = Make("b").AddComponent<Box>();
  Fill(shape);
  const std::string boxBefore = AllFields(box);
  // Box has every field of Shape, yet nothing is copied: the two types have to be the same, and
  // being related is not enough.
  registry().CopyFields(shape, box, [](Id id) { return id; });
  EXPECT_EQ(AllFields(box), boxBefore);

  // Both components now hold the same plain values, but each Fill made its own "old" object, so a
  // wrong copy would show in the references that AllFields prints.
  Fill(box);
  const std::string shapeBefore = AllFields(shape);
  registry().CopyFields(box, shape, [](Id id) { return id; });
  EXPECT_EQ(AllFields(shape), shapeBefore);
}

}  // namespace
}  // namespace tovel
