// Scene files and prefabs: what they build, and the one message a bad file gives.

#include <unistd.h>

#include <set>

#include <gmock/gmock.h>

#include "platform/scene/SceneBuilder.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/SceneTestSupport.h"

namespace tovel::testing {
namespace {

using ::testing::HasSubstr;

// Writes scene and prefab files into a content folder, loads them, and compares either the objects
// built or the error text. Load runs the full path of reading, validating and building, and
// returns the first error. Get then fetches objects by path. Some tests call the stages
// themselves, to compare the messages of validation and building or to make a build fail midway.
// The limit tests generate trees with Chain, because nesting that deep is impractical to write by
// hand.
class SceneFileTest : public SceneTest {
 protected:
  // Reads and builds scenes/<name>.json into the world; returns the error or "".
  std::string Load(const std::string& path) {
    SceneSpec spec;
    std::string error;
    std::vector<Object*> roots;
    // Each stage returns at its first error, so the text always comes from the earliest stage that
    // objects, and the builder sees just specs that have passed validation.
    if (!SceneFile::ReadScene(root.string(), path, registry(), spec, error)) return error;
    if (!SceneBuilder::Validate(spec, registry(), assets.get(), error)) return error;
    if (!SceneBuilder::Build(spec, world(), registry(), assets.get(), roots, error)) return error;
    return "";
  }
  // Splits at the first slash: for \"BlockB/Audio\" the world finds BlockB and its transform then
  // finds Audio below it. Without a slash the whole text is the name of the object.
  Object& Get(const std::string& path) {
    std::size_t slash = path.find('/');
    Object* o = world().Find(path.substr(0, slash));
    if (o && slash != std::string::npos) {
      Transform* t = o->GetTransform().FindPath(path.substr(slash + 1));
      o = t ? &t->GetObject() : nullptr;
    }
    EXPECT_NE(o, nullptr) << path;
    return *o;
  }
};

TEST_F(SceneFileTest, ObjectsTransformsComponentsAndReferencesBuild) {
  // The Probe on Root refers to objects that come later in the file, so a reference cannot be
  // resolved at the point where it is read.
  Write("scenes/a.json", R"({"objects": [
    {"name": "Root", "id": "root", "layer": 3, "position": [1, 2, 3], "rotation": [0, 90, 0],
     "scale": [2, 2, 2],
     "components": [{"type": "Probe", "id": "p", "fields": {
        "_count": 7, "_speed": 2.5, "_label": "hello", "_target": {"ref": "leaf"},
        "_other": {"ref": "other"}}}],
     "children": [
       {"name": "Leaf", "id": "leaf", "active": false, "rotation": [0, 0, 0, 1]}
     ]},
    {"name": "Other", "id": "other", "components": [{"type": "Probe", "enabled": false}]}
  ]})");
  ASSERT_EQ(Load("scenes/a.json"), "");
  Object& rootObject = Get("Root");
  EXPECT_EQ(rootObject.GetLayer(), 3);
  EXPECT_NEAR(glm::distance(rootObject.GetTransform().Position(), Vec3(1, 2, 3)), 0, 1e-5);
  EXPECT_NEAR(math::Angle(rootObject.GetTransform().Rotation(), math::Euler(0, 90, 0)), 0, 1e-3);
  Probe* p = rootObject.GetComponent<Probe>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->_count, 7);
  EXPECT_FLOAT_EQ(p->_speed, 2.5f);
  EXPECT_EQ(p->_label, "hello");
  ASSERT_TRUE(p->_target);
  EXPECT_EQ(p->_target->GetName(), "Leaf");
  EXPECT_FALSE(p->_target->ActiveSelf());
  ASSERT_TRUE(p->_other);
  EXPECT_EQ(p->_other->GetObject().GetName(), "Other") << "an object reference names its Probe";
  EXPECT_FALSE(p->_other->IsEnabled());
  EXPECT_EQ(p->awakes, 0) << "hooks wait for the frame's creation step";
  Step();
  EXPECT_EQ(p->awakes, 1);
}

TEST_F(SceneFileTest, PrefabInstancesTakeOverridesAddedPartsAndReferencesIntoThem) {
  // A block with six sound sources inside it, and a nested prefab for its part.
  Write("prefabs/part.json", R"({"root": {"name": "Part", "id": "part",
    "components": [{"type": "Probe", "fields": {"_label": "part"}}]}})");
  Write("prefabs/block.json", R"({"root": {"name": "Block", "id": "self",
    "components": [{"type": "Probe", "fields": {"_count": 1, "_target": {"ref": "audio"},
        "_sounds": [{"ref": "audio", "component": "Sound", "index": 0},
                    {"ref": "audio", "component": "Sound", "index": 5}]}}],
    "children": [
      {"prefab": "prefabs/part.json", "id": "p1", "position": [0, 0, 1]},
      {"name": "Audio", "id": "audio", "components": [
        {"type": "Sound", "fields": {"_clip": "move"}}, {"type": "Sound"}, {"type": "Sound"},
        {"type": "Sound"}, {"type": "Sound"}, {"type": "Sound", "fields": {"_clip": "invalid"}}]}
    ]}})");
  // BlockA refers to BlockB, which comes after it, and the object added under BlockB refers back
  // to Extra, which exists only because an override of BlockA adds it. References therefore have
  // to be resolved after the overrides are applied and the objects of both instances exist.
  Write("scenes/level.json", R"({"objects": [
    {"prefab": "prefabs/block.json", "id": "a", "name": "BlockA", "position": [1, 0, 0],
     "components": [{"type": "Probe", "fields": {"_other": {"ref": "b"}}}],
     "overrides": [
       {"component": "Probe", "fields": {"_count": 5}},
       {"path": "Part", "name": "Front", "active": false},
       {"path": "Audio", "component": "Sound", "index": 1, "fields": {"_clip": "push"}},
       {"path": "Audio", "addChildren": [{"name": "Extra"}]}
     ]},
    {"prefab": "prefabs/block.json", "id": "b", "name": "BlockB",
     "children": [{"name": "Added", "components": [{"type": "Probe", "fields": {
        "_target": {"ref": "a", "path": "Audio/Extra"}}}]}]}
  ]})");
  ASSERT_EQ(Load("scenes/level.json"), "");
  Object& a = Get("BlockA");
  Object& b = Get("BlockB");
  std::vector<Probe*> probes = a.GetComponents<Probe>();
  // The prefab's own Probe comes first and the one added by the scene second, and the checks below
  // index them in that order. An override without an index went to the first.
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0]->_count, 5) << "override of the prefab's own component";
  EXPECT_EQ(b.GetComponent<Probe>()->_count, 1) << "the other instance keeps the prefab value";
  EXPECT_EQ(probes[1]->_other.Get(), b.GetComponent<Probe>()) << "a link naming another instance";
  // References inside the prefab point into each instance's own subtree.
  EXPECT_EQ(probes[0]->_target.Get(), a.GetTransform().FindChild("Audio")
                                          ? &a.GetTransform().FindChild("Audio")->GetObject()
                                          : nullptr);
  ASSERT_EQ(probes[0]->_sounds.size(), 2u);
  // Index 5 counts from zero, so it is the sixth Sound on the object. The field holds plain
  // component references, hence the cast to reach the clip.
  EXPECT_EQ(static_cast<Sound*>(probes[0]->_sounds[1].Get())->_clip, "invalid");
  EXPECT_EQ(&probes[0]->_sounds[0]->GetObject(), &a.GetTransform().FindChild("Audio")->GetObject());
  // The same prefab text was used for both blocks, yet each has to point at the sounds below
  // itself.
  EXPECT_NE(&b.GetComponent<Probe>()->_sounds[0]->GetObject(), &probes[0]->_sounds[0]->GetObject());
  Object& audio = a.GetTransform().FindChild("Audio")->GetObject();
  EXPECT_EQ(audio.GetComponents<Sound>()[1]->_clip, "push");
  // The second Sound in the prefab has no clip, and the override that set one was written for
  // BlockA.
  EXPECT_EQ(Get("BlockB/Audio").GetComponents<Sound>()[1]->_clip, "");
  EXPECT_TRUE(audio.GetTransform().FindChild("Extra"));
  // The override finds the object by its prefab name, Part, and renames it, so from here on it
  // answers to Front.
  Transform* front = a.GetTransform().FindChild("Front");
  ASSERT_NE(front, nullptr);
  EXPECT_FALSE(front->GetObject().ActiveSelf());
  // The z of 1 comes from the block prefab, where the part is placed, and neither the part's own
  // file nor the override sets a position.
  EXPECT_NEAR(front->LocalPosition().z, 1.0f, 1e-6) << "the nested instance keeps its position";
  EXPECT_EQ(front->GetObject().GetComponent<Probe>()->_label, "part");
  EXPECT_TRUE(b.GetTransform().FindChild("Part")) << "the rename touched only BlockA";
  Probe* added = b.GetTransform().FindChild("Added")->GetObject().GetComponent<Probe>();
  EXPECT_EQ(added->_target->GetName(), "Extra") << "a path into another instance's subtree";
}

TEST_F(SceneFileTest, EveryInstanceOfAPrefabPlacedManyTimesHasItsOwnObjectsAndReferences) {
  // A read of a scene copies a prefab's objects for its later instances instead of reading it
  // again; each copy must still be an instance of its own.
  Write("prefabs/part.json", R"({"root": {"name": "Part", "id": "part",
    "components": [{"type": "Probe", "fields": {"_target": {"ref": "part"}}}]}})");
  // One object goes by two ids here: \"p\" in this file, where the part is placed, and \"part\" in
  // the part's own file. Both references have to end at it, since each file resolves its own ids.
  Write("prefabs/block.json", R"({"root": {"name": "Block", "id": "self",
    "components": [{"type": "Probe", "fields": {"_target": {"ref": "p"}, "_other": {"ref": "self"}}}],
    "children": [{"prefab": "prefabs/part.json", "id": "p"}]}})");
  // B3 carries the overrides, so if its copy shared data with the others they would show the new
  // name or count. Finder checks that an id given to one instance leads to that instance.
  Write("scenes/many.json", R"({"objects": [
    {"prefab": "prefabs/block.json", "name": "B0"},
    {"prefab": "prefabs/block.json", "name": "B1"},
    {"prefab": "prefabs/block.json", "name": "B2", "id": "b2"},
    {"prefab": "prefabs/block.json", "name": "B3", "overrides": [
      {"path": "Part", "name": "Front"}, {"component": "Probe", "fields": {"_count": 9}}]},
    {"name": "Finder", "components": [{"type": "Probe", "fields": {
      "_target": {"ref": "b2", "path": "Part"}}}]}
  ]})");
  ASSERT_EQ(Load("scenes/many.json"), "");
  std::vector<const Object*> parts;
  for (const char* name : {"B0", "B1", "B2", "B3"}) {
    SCOPED_TRACE(name);
    Object& block = Get(name);
    Probe* probe = block.GetComponent<Probe>();
    ASSERT_EQ(block.GetTransform().ChildCount(), 1u);
    Object& part = block.GetTransform().GetChild(0).GetObject();
    EXPECT_EQ(part.GetName(), std::string(name) == "B3" ? "Front" : "Part");
    // The reference set in the block prefab and the one set in the part prefab must both reach
    // this instance's part, not the one that was read first.
    EXPECT_EQ(probe->_target.Get(), &part);
    // The id \"self\" names the object, and because the field takes a Probe, the reference becomes
    // the Probe on that object.
    EXPECT_EQ(probe->_other.Get(), probe);
    EXPECT_EQ(part.GetComponent<Probe>()->_target.Get(), &part);
    EXPECT_EQ(probe->_count, std::string(name) == "B3" ? 9 : 0);
    parts.push_back(&part);
  }
  // A set drops duplicates, so a size of 4 means that no two blocks share a part.
  EXPECT_EQ(std::set<const Object*>(parts.begin(), parts.end()).size(), 4u);
  // The parts were collected in the order of the names, so position 2 belongs to B2.
  EXPECT_EQ(Get("Finder").GetComponent<Probe>()->_target.Get(), parts[2]);
}

// One row of the error tables in the tests below. It holds bare character pointers, so text put
// together at run time has to live in a variable that outlasts the table.
struct BadFile {
  const char* what;
  const char* scene;
  const char* message;  // a part of the one message
};

// Loads each bad scene through all three stages and checks the message, that it is a single line,
// and that the number of objects in the world is unchanged.
TEST_F(SceneFileTest, ABadFileGivesOneMessageAndCreatesNothing) {
  // The prefab holds an instance of itself. It would expand without end, so reading has to notice
  // that the file is already being read.
  Write("prefabs/loop.json",
        R"({"root": {"name": "L", "children": [{"prefab": "prefabs/loop.json"}]}})");
  Write("prefabs/ok.json", R"({"root": {"name": "Ok", "children": [{"name": "In"}]}})");
  // Placed twice below: a prefab is parsed once per read, and each instance's message is still
  // its own.
  Write("prefabs/probe.json", R"({"root": {"name": "P", "components": [{"type": "Probe"}]}})");
  // The misspelt field is inside the prefab, so the message has to name the prefab's file and its
  // own path, B/In, although the scene calls the instances One and Two.
  Write("prefabs/badfield.json", R"({"root": {"name": "B", "children": [{"name": "In",
    "components": [{"type": "Probe", "fields": {"_speeed": 1}}]}]}})");
  // Each row checks a single piece of text, which is why the same malformed scene appears twice:
  // once for the file's name and once for the line. Rows whose text starts with the file also fix
  // the order of the parts: file, object path, then the cause.
  const BadFile cases[] = {
      {"malformed JSON", "{\"objects\": [\n  {\"name\": \"A\",}\n]}", "content/scenes/bad.json"},
      {"malformed JSON position", "{\"objects\": [\n  {\"name\": \"A\",}\n]}", "line 2"},
      {"unknown type", R"({"objects": [{"name": "A", "components": [{"type": "Probee"}]}]})",
       "content/scenes/bad.json: A: unknown component type \"Probee\""},
      {"unknown field", R"({"objects": [{"name": "A", "children": [{"name": "B",
         "components": [{"type": "Probe", "fields": {"_speeed": 1}}]}]}]})",
       "content/scenes/bad.json: A/B: unknown field \"_speeed\" on Probe"},
      {"wrong type", R"({"objects": [{"name": "A", "components": [{"type": "Probe",
         "fields": {"_speed": "fast"}}]}]})",
       "content/scenes/bad.json: A: field \"_speed\" of Probe (float): expects a number, got "
       "\"fast\""},
      {"missing reference", R"({"objects": [{"name": "A", "components": [{"type": "Probe",
         "fields": {"_target": {"ref": "nowhere"}}}]}]})",
       "A: field \"_target\" of Probe (object reference): no object or component has the id "
       "\"nowhere\""},
      {"reference of the wrong component type", R"({"objects": [
         {"name": "A", "components": [{"type": "Probe", "fields": {"_other": {"ref": "s"}}}]},
         {"name": "S", "components": [{"type": "Sound", "id": "s"}]}]})",
       "is a Sound, not a Probe"},
      {"bad rotation", R"({"objects": [{"name": "A", "rotation": [0, 0]}]})",
       "content/scenes/bad.json: A: \"rotation\" expects"},
      {"unknown key", R"({"objects": [{"name": "A", "positon": [0, 0, 0]}]})",
       "content/scenes/bad.json: A: unknown key \"positon\""},
      {"duplicate id", R"({"objects": [{"name": "A", "id": "x"}, {"name": "B", "id": "x"}]})",
       "B: the id \"x\" is used twice"},
      {"missing prefab", R"({"objects": [{"prefab": "prefabs/none.json"}]})", "prefabs/none.json"},
      {"prefab outside the content folder", R"({"objects": [{"prefab": "../secret.json"}]})",
       "../secret.json"},
      {"prefab cycle", R"({"objects": [{"prefab": "prefabs/loop.json"}]})", "prefab cycle"},
      {"override of a missing path", R"({"objects": [{"prefab": "prefabs/ok.json",
         "overrides": [{"path": "Nope", "active": false}]}]})",
       "Ok/Nope: the prefab content/prefabs/ok.json has no object at \"Nope\""},
      {"bad override on a prefab's second instance", R"({"objects": [
         {"prefab": "prefabs/probe.json", "name": "First"},
         {"prefab": "prefabs/probe.json", "name": "Second", "overrides": [
           {"component": "Probe", "fields": {"_speed": "fast"}}]}]})",
       "content/scenes/bad.json: Second: field \"_speed\" of Probe (float): expects a number"},
      {"bad field inside a prefab placed twice", R"({"objects": [
         {"prefab": "prefabs/ok.json", "name": "Fine"},
         {"prefab": "prefabs/badfield.json", "name": "One"},
         {"prefab": "prefabs/badfield.json", "name": "Two"}]})",
       "content/prefabs/badfield.json: B/In: unknown field \"_speeed\" on Probe"},
      {"bad value late in the file", R"({"objects": [{"name": "Fine", "id": "fine",
         "components": [{"type": "Probe"}]}, {"name": "Late", "components": [{"type": "Probe",
         "fields": {"_sounds": [{"ref": "fine"}, 3]}}]}]})",
       "Late: field \"_sounds\" of Probe (array of component reference): [1]"},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.what);
    Write("scenes/bad.json", c.scene);
    // Counted before each load and compared afterwards, so objects left behind are blamed on the
    // row that left them.
    std::size_t before = world().ObjectCount();
    std::string error = Load("scenes/bad.json");
    EXPECT_THAT(error, HasSubstr(c.message));
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    EXPECT_EQ(world().ObjectCount(), before);
  }
}

// Validation reads the specs without building anything; it must refuse exactly what a build
// would, with the build's own message.
TEST_F(SceneFileTest, ValidationRefusesWhatABuildRefusesWithTheSameMessage) {
  // The object has two Sound components, numbered 0 and 1, so the index 2 used below is the first
  // number past the end.
  Write("prefabs/holder.json", R"({"root": {"name": "H", "id": "h", "children": [
    {"name": "Audio", "id": "audio", "components": [{"type": "Sound"}, {"type": "Sound"}]}]}})");
  // These scenes are well formed and have known types and fields. What is wrong is a value or a
  // reference, found only when the spec is checked as a whole. One row shows that ids inside a
  // prefab are private to it: the scene cannot name \"h\", although an instance containing it is
  // present.
  const BadFile cases[] = {
      {"wrong value type", R"({"objects": [{"name": "A", "components": [{"type": "Probe",
         "fields": {"_count": "many"}}]}]})",
       "A: field \"_count\" of Probe"},
      {"reference to nothing", R"({"objects": [{"name": "A", "components": [{"type": "Probe",
         "fields": {"_other": {"ref": "none"}}}]}]})",
       "no object or component has the id \"none\""},
      {"component reference of the wrong type", R"({"objects": [
         {"name": "A", "components": [{"type": "Probe", "fields": {"_other": {"ref": "s"}}}]},
         {"name": "S", "components": [{"type": "Sound", "id": "s"}]}]})",
       "is a Sound, not a Probe"},
      {"object without a component of the field's type", R"({"objects": [
         {"name": "A", "components": [{"type": "Probe", "fields": {"_other": {"ref": "b"}}}]},
         {"name": "B", "id": "b"}]})",
       "has no Probe component"},
      {"path to no object", R"({"objects": [{"prefab": "prefabs/holder.json", "id": "i"},
         {"name": "A", "components": [{"type": "Probe", "fields": {
           "_target": {"ref": "i", "path": "Audio/Missing"}}}]}]})",
       "\"i\" has no object at \"Audio/Missing\""},
      {"an id inside a prefab, from the scene", R"({"objects": [
         {"prefab": "prefabs/holder.json"},
         {"name": "A", "components": [{"type": "Probe", "fields": {"_target": {"ref": "h"}}}]}]})",
       "no object or component has the id \"h\""},
      {"unknown component type in a reference", R"({"objects": [{"name": "A", "id": "a",
         "components": [{"type": "Probe", "fields": {
           "_sounds": [{"ref": "a", "component": "Nope"}]}}]}]})",
       "unknown component type \"Nope\" in a reference"},
      {"component number past the last", R"({"objects": [
         {"prefab": "prefabs/holder.json", "id": "i"},
         {"name": "A", "components": [{"type": "Probe", "fields": {
           "_sounds": [{"ref": "i", "path": "Audio", "component": "Sound", "index": 2}]}}]}]})",
       "\"Audio\" has no Sound component number 2"},
      {"narrowing a component", R"({"objects": [{"name": "A", "components": [
         {"type": "Sound", "id": "s"},
         {"type": "Probe", "fields": {"_target": {"ref": "s", "path": "X"}}}]}]})",
       "\"s\" is a component; \"path\" and \"component\" apply to objects"},
      {"unknown key in a reference", R"({"objects": [{"name": "A", "id": "a", "components": [
         {"type": "Probe", "fields": {"_target": {"ref": "a", "indx": 1}}}]}]})",
       "unknown key \"indx\" in the reference"},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.what);
    Write("scenes/bad.json", c.scene);
    SceneSpec spec;
    std::string readError;
    // Reading has to succeed, because a failure here would mean that the two stages under
    // comparison were never reached.
    ASSERT_TRUE(SceneFile::ReadScene(root.string(), "scenes/bad.json", registry(), spec, readError))
        << readError;
    std::string checked;
    EXPECT_FALSE(SceneBuilder::Validate(spec, registry(), assets.get(), checked));
    EXPECT_THAT(checked, HasSubstr(c.message));
    std::string built;
    std::vector<Object*> roots;
    EXPECT_FALSE(SceneBuilder::Build(spec, world(), registry(), assets.get(), roots, built));
    // The full texts are compared, not just the listed part, so a change to the wording in one
    // stage has to be made in the other as well.
    EXPECT_EQ(checked, built);
    EXPECT_EQ(world().ObjectCount(), 0u) << "validation builds nothing, a failed build leaves "
                                            "nothing";
  }
}

// One message a person can read: no control character, nothing long.
void ExpectOneShortLine(const std::string& message) {
  // The limit is in bytes and covers the whole message, including the file and the object path.
  EXPECT_LT(message.size(), 400u) << message;
  for (char c : message) {
    // A plain char may be signed. The bytes of a non-ASCII UTF-8 character would then be negative
    // and fail the comparison with 0x20, though they are no control characters.
    const auto byte = static_cast<unsigned char>(c);
    ASSERT_TRUE(byte >= 0x20 && byte != 0x7F) << "byte " << int(byte) << " in " << message;
  }
}

TEST_F(SceneFileTest, NamesKeysAndValuesFromTheFileAreShownEscapedAndCut) {
  // Kept in a variable of its own because the table row stores just the pointer from c_str(),
  // which is valid as long as this string is.
  const std::string longField =
      R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"_)" +
      std::string(5000, 'x') + R"(": 1}}]}]})";
  // The scenes are raw strings, so \\n in them is a JSON escape that the parser turns into a real
  // line break. The expected texts are ordinary strings where a doubled backslash stands for one,
  // so they ask for a visible backslash followed by the letter.
  const BadFile cases[] = {
      {"a key with a line break", R"({"objects": [{"name": "A", "posi\ntion": [0, 0, 0]}]})",
       "content/scenes/bad.json: A: unknown key \"posi\\ntion\""},
      {"an object name with a NUL and an escape",
       R"({"objects": [{"name": "Lamp\u0000\u001b[1m", "children": [{"name": "B", "x": 1}]}]})",
       "content/scenes/bad.json: Lamp\\x00\\x1B[1m/B: unknown key \"x\""},
      {"a type with a line separator",
       R"({"objects": [{"name": "A", "components": [{"type": "Pro\u2028be"}]}]})",
       "unknown component type \"Pro\\u2028be\""},
      {"a reference id with a tab", R"({"objects": [{"name": "A", "components": [{"type": "Probe",
         "fields": {"_target": {"ref": "no\twhere"}}}]}]})",
       "no object or component has the id \"no\\twhere\""},
      {"a field name five thousand long", longField.c_str(), "A: unknown field \"_xxxxxxxxxx"},
      {"an override path with a line break", R"({"objects": [{"prefab": "prefabs/ok.json",
         "overrides": [{"path": "In\nside", "active": false}]}]})",
       "has no object at \"In\\nside\""},
  };
  Write("prefabs/ok.json", R"({"root": {"name": "Ok", "children": [{"name": "In"}]}})");
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.what);
    Write("scenes/bad.json", c.scene);
    const std::string error = Load("scenes/bad.json");
    EXPECT_THAT(error, HasSubstr(c.message));
    // For the field name of five thousand letters the row checks just the beginning, and it is
    // this size limit that proves the rest was cut.
    ExpectOneShortLine(error);
  }
}

// `depth` objects named `name`, each the only child of the one before, with `inside` (JSON
// members) on the innermost.
std::string Chain(int depth, const std::string& name, const std::string& inside) {
  std::string text;
  for (int i = 0; i < depth; ++i) {
    text += R"({"name": ")" + name + "\"";
    // Each object but the last opens a children array for the next one, and the last takes the
    // extra members instead. A depth of 2 with the name P and nothing inside gives {\"name\":
    // \"P\", \"children\": [{\"name\": \"P\"}]}.
    text += i + 1 < depth ? R"(, "children": [)" : inside;
  }
  // The innermost object needs its brace alone. Those around it first close the array they opened.
  for (int i = 0; i < depth; ++i) text += i == 0 ? "}" : "]}";
  return text;
}

TEST_F(SceneFileTest, TreesPastTheLimitsAreRefusedWithTheFileAndThePath) {
  // With the limit of 64 that the messages report, half is 32. The tall prefab is then 33 levels,
  // making 65 when placed below 32 objects, and the fitting one is 32, making exactly 64.
  const int half = kMaxObjectDepth / 2;
  // A prefab tall enough that an instance of it deep in a scene passes the limit by one.
  Write("prefabs/tall.json", "{\"root\": " + Chain(kMaxObjectDepth - half + 1, "P", "") + "}");
  Write("prefabs/fits.json", "{\"root\": " + Chain(kMaxObjectDepth - half, "P", "") + "}");
  // Prefabs that each only wrap the next: the objects get no deeper, the reading does.
  const int chain = kMaxObjectDepth + 2;
  for (int i = 0; i < chain; ++i) {
    Write("prefabs/wrap" + std::to_string(i) + ".json",
          R"({"root": {"prefab": "prefabs/wrap)" + std::to_string(i + 1) + R"(.json"}})");
  }
  // The chain ends in a plain object, so no file repeats and the refusal comes from the depth of
  // the instances, not from the check for cycles.
  Write("prefabs/wrap" + std::to_string(chain) + ".json", R"({"root": {"name": "End"}})");
  // The opening part of the innermost object's members. Each use appends a file name and closes
  // the string, the object and the array.
  const std::string instance = R"(, "children": [{"prefab": "prefabs/)";

  struct Case {
    const char* what;
    std::string scene;
    std::vector<std::string> message;  // parts of it; none when the scene loads
  };
  // Two limits are at work. Raw JSON nesting is refused while parsing, so those rows report a line
  // and column. Objects nested too deep through prefabs are found later and report an object path.
  // In the third row the first two instances stand at the top and fit, so the depth has to be
  // judged anew where the last one is placed, even if its contents are copied.
  const std::vector<Case> cases = {
      {"ten thousand objects deep in one file",
       "{\"objects\": [" + Chain(10000, "O", "") + "]}",
       {"content/scenes/deep.json: line 1, column ", "arrays and objects nest deeper than 128"}},
      {"past the limit through a prefab instance",
       "{\"objects\": [" + Chain(half, "S", instance + "tall.json\"}]") + "]}",
       {"content/prefabs/tall.json: P/P/P/", "objects nest deeper than 64 levels"}},
      {"past the limit through a prefab placed twice before, higher up",
       R"({"objects": [{"prefab": "prefabs/tall.json"}, {"prefab": "prefabs/tall.json"}, )" +
           Chain(half, "S", instance + "tall.json\"}]") + "]}",
       {"content/prefabs/tall.json: P/P/P/", "objects nest deeper than 64 levels"}},
      {"exactly at the limit through a prefab instance",
       "{\"objects\": [" + Chain(half, "S", instance + "fits.json\"}]") + "]}",
       {}},
      {"a chain of prefabs",
       R"({"objects": [{"prefab": "prefabs/wrap0.json"}]})",
       {"prefab instances nest deeper than 64 levels"}},
      {"a field value a hundred thousand deep",
       R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"_label": )" +
           std::string(100000, '[') + std::string(100000, ']') + "}}]}]}",
       {"content/scenes/deep.json: line 1, column ", "arrays and objects nest deeper than 128"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("scenes/deep.json", c.scene);
    // Taken again for each row, because the row that loads leaves its objects in the world.
    const std::size_t before = world().ObjectCount();
    const std::string error = Load("scenes/deep.json");
    // The row at exactly the limit expects no message. It shows that the limit itself is allowed
    // and the refusal starts one level above it.
    if (c.message.empty()) {
      EXPECT_EQ(error, "");
      continue;
    }
    for (const std::string& part : c.message) EXPECT_THAT(error, HasSubstr(part));
    ExpectOneShortLine(error);
    EXPECT_EQ(world().ObjectCount(), before);
  }
}

// Fills a spec by hand, which bypasses the reader and its depth check, so the refusal must come
// from the builder.
TEST_F(SceneFileTest, TheBuilderHoldsTreesMadeInCodeToTheLimitToo) {
  SceneSpec spec;
  spec.file = "made.json";
  spec.roots.emplace_back();
  // Points at the object being filled in and moves down with each level. This is valid because
  // each list of children gets a single element and is not touched again once the pointer has
  // moved on.
  ObjectSpec* at = &spec.roots.back();
  // Goes five levels past the limit and leaves one more child without a name below them. The
  // builder has to stop well before reaching it.
  for (int depth = 1; depth <= kMaxObjectDepth + 5; ++depth) {
    at->name = "N";
    at->file = spec.file;
    at->children.emplace_back();
    at = &at->children.back();
  }
  std::vector<Object*> roots;
  std::string error;
  EXPECT_FALSE(SceneBuilder::Build(spec, world(), registry(), assets.get(), roots, error));
  // The path between the file and the cause is very long here, so just the two ends of the message
  // are checked.
  EXPECT_THAT(error, ::testing::StartsWith("made.json: N/N/N/"));
  EXPECT_THAT(error, ::testing::EndsWith(": objects nest deeper than 64 levels"));
  EXPECT_EQ(world().ObjectCount(), 0u);
}

TEST_F(SceneFileTest, ABuildThatFailsHalfWayRemovesWhatItMadeWithoutHooks) {
  // Read without validation, so the build itself meets the bad value after creating objects.
  Write("scenes/half.json", R"({"objects": [{"name": "First", "components": [{"type": "Probe"}]},
    {"name": "Second", "components": [{"type": "Probe", "fields": {"_count": "x"}}]}]})");
  SceneSpec spec;
  std::string error;
  ASSERT_TRUE(SceneFile::ReadScene(root.string(), "scenes/half.json", registry(), spec, error));
  std::vector<Object*> roots;
  // The first object is valid and has been created when the second one's text is refused for an
  // integer field, so the builder has to take back its own work.
  EXPECT_FALSE(SceneBuilder::Build(spec, world(), registry(), assets.get(), roots, error));
  EXPECT_THAT(error, HasSubstr("Second: field \"_count\""));
  EXPECT_EQ(world().ObjectCount(), 0u);
  // A frame is run after the failure because new objects get their hooks in a frame's creation
  // step. An object that was still waiting there would come to light now.
  Step();
  EXPECT_EQ(world().Find("First"), nullptr);
}

}  // namespace
}  // namespace tovel::testing
