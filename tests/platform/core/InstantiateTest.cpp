// Copying a template object: the copied subtree, its field values, references remapped into
// the copy, the copy's hooks, and the refusal to copy what the registry cannot make.

#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include <gmock/gmock.h>

#include "support/Harness.h"

namespace tovel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Events = std::vector<std::string>;

// Hooks reach the current test through this pointer because a copy gets nothing but its registered
// fields. The fixture aims it at its own list while it lives, and template and copy both write
// there, so a test has to clear the list before it can tell their hooks apart.
Events* events = nullptr;  // where the components below record their hooks

enum class Kind { Plain, Fancy };

// Records its hooks as "label.Hook"; the label is a registered field, so a copy records under
// the label it was given, which also shows the fields were copied before its first hook.
class Tag : public Component {
 public:
  std::string label;
  std::int32_t value = 0;

  void Awake() override { Record("Awake"); }
  void OnEnable() override { Record("OnEnable"); }
  void Start() override { Record("Start"); }
  void OnDisable() override { Record("OnDisable"); }

 private:
  // The label is read when the hook runs, so a hook that ran before the label was set would record
  // as ".Awake".
  void Record(const char* hook) {
    if (events) events->push_back(label + "." + hook);
  }
};

// A Tag with references and plain fields of every kind; registered as derived from Tag, so the
// base's fields must come along too.
class Link : public Tag {
 public:
  // Three static types of reference: an object, a component by its own type, and a component
  // through the base class. Each has to be remapped, or left alone, in the same way.
  Ref<Object> target;
  Ref<Tag> tag;
  Ref<Component> anyComponent;
  std::vector<Ref<Object>> list;
  float speed = 0;
  Vec3 offset{0, 0, 0};
  Quat turn = math::Identity();
  bool flag = false;
  Kind kind = Kind::Plain;
  Color tint;
  std::vector<std::int32_t> numbers;
  int scratch = 0;  // not registered: a copy starts from the default

  // What the references read when Awake ran.
  Object* awakeTarget = nullptr;
  Tag* awakeTag = nullptr;

  // The base call keeps the Awake event in the list. The two reads after it must happen here and
  // not in the test body: once Instantiate has returned, a test could no longer tell whether the
  // references were remapped before or after Awake.
  void Awake() override {
    Tag::Awake();
    awakeTarget = target.Get();
    awakeTag = tag.Get();
  }
};

// Left out of the fixture's registrations on purpose: adding it to an object works, but
// Instantiate then refuses any subtree that holds it.
class Unregistered : public Component {};

class InstantiateTest : public testing::RuntimeTest {
 protected:
  // Fields named here are the ones a copy carries. Link's scratch, awakeTarget and awakeTag are
  // absent, so a copy's Awake snapshot is its own and cannot be one taken over from the template.
  InstantiateTest() {
    registry().Register<Tag>("Tag").Field("label", &Tag::label).Field("value", &Tag::value);
    registry().RegisterEnum<Kind>("Kind", {{"Plain", Kind::Plain}, {"Fancy", Kind::Fancy}});
    // Naming Tag as the second type brings label and value along, which is why the list below does
    // not repeat them.
    registry()
        .Register<Link, Tag>("Link")
        .Field("target", &Link::target)
        .Field("tag", &Link::tag)
        .Field("anyComponent", &Link::anyComponent)
        .Field("list", &Link::list)
        .Field("speed", &Link::speed)
        .Field("offset", &Link::offset)
        .Field("turn", &Link::turn)
        .Field("flag", &Link::flag)
        .Field("kind", &Link::kind)
        .Field("tint", &Link::tint)
        .Field("numbers", &Link::numbers);
    events = &recorded;
  }
  // Derived members are destroyed before the RuntimeTest base, so a hook that fires while the base
  // goes down would write into a dead list. With the pointer null, Record skips it.
  ~InstantiateTest() override { events = nullptr; }

  // The label is assigned after AddComponent returns. Hooks that run inside that call see an empty
  // label, which does no harm in BuildTemplate since it clears the list at the end.
  Tag& AddTag(Object& o, std::string label) {
    Tag& t = o.AddComponent<Tag>();
    t.label = std::move(label);
    return t;
  }

  // The template: Crate(Link "crate") > Lid(Tag "lid", Tag "lidOff" disabled),
  //                                     Inside [inactive] > Bolt(Tag "bolt")
  // plus Shelf(Tag "shelf") outside it. Built and started, then the events are cleared.
  void BuildTemplate() {
    // The order of these calls fixes the indices used throughout: under Crate, Lid is child 0 and
    // Inside is child 1; among the roots, Shelf follows Crate.
    crate = &Make("Crate");
    lid = &Make("Lid", crate);
    inside = &Make("Inside", crate);
    bolt = &Make("Bolt", inside);
    shelf = &Make("Shelf");
    // Parent and child get different layers, so a copy that handed the root's layer down to its
    // children would be caught.
    crate->SetLayer(3);
    lid->SetLayer(9);
    // Crate is moved, turned and scaled so that Lid's local and world values differ; mixing the
    // two up in a copy then shows in ExpectSameShape.
    crate->GetTransform().SetLocalPosition({1, 2, 3});
    crate->GetTransform().SetLocalEulerAngles({0, 90, 0});
    crate->GetTransform().SetLocalScale({2, 2, 2});
    lid->GetTransform().SetLocalPosition({0, 1, 0});
    lid->GetTransform().SetLocalEulerAngles({10, 20, 30});
    lid->GetTransform().SetLocalScale({1, 0.5f, 3});
    link = &crate->AddComponent<Link>();
    link->label = "crate";
    lidTag = &AddTag(*lid, "lid");
    // A second Tag on the same object, switched off: it checks that the enabled flag is copied per
    // component, and that a disabled component still wakes.
    AddTag(*lid, "lidOff").SetEnabled(false);
    boltTag = &AddTag(*bolt, "bolt");
    shelfTag = &AddTag(*shelf, "shelf");
    // Bolt keeps its own active flag and is inactive through Inside alone, so activating Inside is
    // enough to wake it.
    inside->SetActive(false);
    // Running a frame uses up the template's own Start hooks. Without it, a later Step would
    // record "crate.Start" for the template as well as for the copy, under the same label.
    Step();
    recorded.clear();
  }

  // With no parent the copy becomes a root. The result is null when Instantiate refuses, so tests
  // assert on it before using it.
  Object* Copy(Object* parent = nullptr) { return world().Instantiate(*crate, parent); }

  // Children are reached by index, so Child(Child(*copy, 1), 0) goes through Inside to the copied
  // Bolt.
  static Object& Child(Object& o, std::size_t i) {
    return o.GetTransform().GetChild(i).GetObject();
  }

  Events recorded;
  Object *crate = nullptr, *lid = nullptr, *inside = nullptr, *bolt = nullptr, *shelf = nullptr;
  Link* link = nullptr;
  Tag *lidTag = nullptr, *boltTag = nullptr, *shelfTag = nullptr;
};

// Names, flags, layers, local values and components match the original, node for node.
void ExpectSameShape(const Object& original, const Object& copy) {
  // The trace stays in scope during the recursion, so a failure at Bolt is reported with the whole
  // path: Bolt, Inside, Crate.
  SCOPED_TRACE("at " + original.GetName());
  EXPECT_NE(copy.GetId(), original.GetId());
  EXPECT_EQ(copy.GetName(), original.GetName());
  EXPECT_EQ(copy.GetLayer(), original.GetLayer());
  EXPECT_EQ(copy.ActiveSelf(), original.ActiveSelf());
  const Transform& a = original.GetTransform();
  const Transform& b = copy.GetTransform();
  // Compared exactly, not nearly: local values are expected to be carried over as they are, and a
  // detour through world space could round them.
  EXPECT_EQ(b.LocalPosition(), a.LocalPosition());
  EXPECT_EQ(b.LocalRotation(), a.LocalRotation());
  EXPECT_EQ(b.LocalScale(), a.LocalScale());
  // The loop below indexes the copy by the original's count, so a mismatch has to stop here.
  // ASSERT leaves just this call; the calling test carries on.
  ASSERT_EQ(copy.ComponentCount(), original.ComponentCount());
  for (std::size_t i = 0; i < original.ComponentCount(); ++i) {
    const Component& from = original.GetComponentAt(i);
    const Component& to = copy.GetComponentAt(i);
    EXPECT_NE(&to, &from);
    EXPECT_NE(to.GetId(), from.GetId());
    EXPECT_EQ(&to.GetObject(), &copy);
    // On polymorphic references typeid gives the dynamic type, so a Link that came back as a plain
    // Tag would fail.
    EXPECT_EQ(typeid(to), typeid(from));
    EXPECT_EQ(to.IsEnabled(), from.IsEnabled()) << "component " << i;
  }
  ASSERT_EQ(b.ChildCount(), a.ChildCount());
  for (std::size_t i = 0; i < a.ChildCount(); ++i) {
    // Children are paired by index, which checks sibling order along with content.
    ExpectSameShape(a.GetChild(i).GetObject(), b.GetChild(i).GetObject());
  }
}

TEST_F(InstantiateTest, CopiesTheWholeSubtreeAsARootAfterTheOthers) {
  BuildTemplate();
  Object* copy = Copy();
  ASSERT_NE(copy, nullptr);
  ExpectSameShape(*crate, *copy);
  EXPECT_EQ(copy->GetTransform().GetParent(), nullptr);
  // Crate and Shelf are roots already, so the new one has to come after both.
  EXPECT_EQ(world().Roots().back(), copy);
  EXPECT_EQ(crate->GetTransform().ChildCount(), 2u) << "the original is left as it was";
  // The casts rely on BuildTemplate's order: component 0 of Lid is the Tag "lid", and component 0
  // of Bolt is its one Tag.
  EXPECT_EQ(static_cast<Tag&>(Child(*copy, 0).GetComponentAt(0)).label, "lid");
  EXPECT_EQ(static_cast<Tag&>(Child(Child(*copy, 1), 0).GetComponentAt(0)).label, "bolt");
  // Inside is off by its own copied flag, Bolt by inheritance from it.
  EXPECT_FALSE(Child(*copy, 1).ActiveInHierarchy());
  EXPECT_FALSE(Child(Child(*copy, 1), 0).ActiveInHierarchy());
}

TEST_F(InstantiateTest, ReferencesIntoTheSubtreePointAtTheCopiesAndOthersStay) {
  BuildTemplate();
  Object& gone = Make("Gone");
  link->target = lid;
  link->tag = boltTag;
  link->anyComponent = shelfTag;
  // One entry for each situation: a child, an object outside, null, the copied root itself, a
  // deeper descendant, and an object that will be dead by the time of the copy.
  link->list = {lid, shelf, nullptr, crate, bolt, &gone};
  // Destroyed before the copy is made, so its entry must read null while still holding its place;
  // the list keeps six entries.
  world().Destroy(gone);

  Object* copy = Copy();
  ASSERT_NE(copy, nullptr);
  Object& copyLid = Child(*copy, 0);
  Object& copyBolt = Child(Child(*copy, 1), 0);
  auto* copyLink = copy->GetComponent<Link>();
  ASSERT_NE(copyLink, nullptr);

  EXPECT_EQ(copyLink->target.Get(), &copyLid);
  EXPECT_EQ(copyLink->tag.Get(), copyBolt.GetComponent<Tag>());
  EXPECT_EQ(copyLink->anyComponent.Get(), shelfTag) << "outside the subtree: unchanged";
  const std::vector<Object*> expected = {&copyLid, shelf, nullptr, copy, &copyBolt, nullptr};
  // The sizes must agree before the loop indexes both lists. Dropping the null or dead entry would
  // shift the later ones.
  ASSERT_EQ(copyLink->list.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(copyLink->list[i].Get(), expected[i]) << "list[" << i << "]";
  }
  // The original's own references are untouched.
  EXPECT_EQ(link->target.Get(), lid);
  // A remap that wrote into the template instead of the copy would show up in these checks.
  EXPECT_EQ(link->tag.Get(), boltTag);
  EXPECT_EQ(link->list[3].Get(), crate);

  // The copy does not lean on the original: with it gone, its inside references still hold.
  world().Destroy(*crate);
  EXPECT_EQ(copyLink->target.Get(), &copyLid);
  EXPECT_EQ(copyLink->tag.Get(), copyBolt.GetComponent<Tag>());
  EXPECT_EQ(copyLink->list[0].Get(), &copyLid);
  EXPECT_EQ(copyLink->list[3].Get(), copy);
  EXPECT_EQ(copyLink->list[1].Get(), shelf);
}

TEST_F(InstantiateTest, RegisteredFieldsAreCopiedAndUnregisteredOnesAreNot) {
  BuildTemplate();
  // The values set here differ from the defaults declared in Tag and Link, so a field that was
  // skipped cannot pass by accident.
  link->value = 42;  // registered on the base type
  link->speed = 2.5f;
  link->offset = {1, -2, 3};
  link->turn = math::Euler(10, 20, 30);
  link->flag = true;
  link->kind = Kind::Fancy;
  link->tint = Color{0.1f, 0.2f, 0.3f, 0.4f};
  link->numbers = {3, 1, 4};
  link->scratch = 7;

  Object* copy = Copy();
  ASSERT_NE(copy, nullptr);
  const Link& c = *copy->GetComponent<Link>();
  EXPECT_EQ(c.label, "crate");
  EXPECT_EQ(c.value, 42);
  EXPECT_EQ(c.speed, 2.5f);
  EXPECT_EQ(c.offset, Vec3(1, -2, 3));
  EXPECT_EQ(c.turn, link->turn);
  EXPECT_TRUE(c.flag);
  EXPECT_EQ(c.kind, Kind::Fancy);
  EXPECT_EQ(c.tint, link->tint);
  EXPECT_THAT(c.numbers, ElementsAre(3, 1, 4));
  // The original holds 7. Reading 0 shows that the copy was built fresh and then filled field by
  // field, not cloned as a whole.
  EXPECT_EQ(c.scratch, 0);
}

TEST_F(InstantiateTest, ACopyOutsideASceneWakesAndEnablesAtOnceAndStartsNextFrame) {
  BuildTemplate();
  link->target = lid;
  link->tag = lidTag;
  Object* copy = Copy();
  ASSERT_NE(copy, nullptr);
  // Every creation hook before any enable hook; the disabled one wakes but is not enabled; the
  // inactive branch gets nothing.
  EXPECT_THAT(recorded, ElementsAre("crate.Awake", "lid.Awake", "lidOff.Awake", "crate.OnEnable",
                                    "lid.OnEnable"));
  const Link& copyLink = *copy->GetComponent<Link>();
  EXPECT_EQ(copyLink.awakeTarget, &Child(*copy, 0)) << "Awake already sees the remapped target";
  // Lid carries two Tags; GetComponent has to return the first, "lid", which is the one the
  // template refers to.
  EXPECT_EQ(copyLink.awakeTag, Child(*copy, 0).GetComponent<Tag>());

  recorded.clear();
  Step();
  // "lidOff" woke with the others but is disabled, so no Start is due for it.
  EXPECT_THAT(recorded, ElementsAre("crate.Start", "lid.Start"));
  recorded.clear();
  // A further frame shows that Start is not repeated.
  Step();
  EXPECT_THAT(recorded, IsEmpty());

  // The copied Bolt gets its first Awake here, inside SetActive and without a frame. Its Start
  // would need another Step.
  Child(*copy, 1).SetActive(true);
  EXPECT_THAT(recorded, ElementsAre("bolt.Awake", "bolt.OnEnable"));
}

TEST_F(InstantiateTest, ACopyMadeInASceneBatchWaitsForTheCreationStep) {
  BuildTemplate();
  Object* copy = nullptr;
  // Instantiate hands back the finished copy while the batch is still open; what waits is its
  // hooks, not its creation.
  BuildScene([&] { copy = Copy(); });
  ASSERT_NE(copy, nullptr);
  EXPECT_THAT(recorded, IsEmpty());
  // One frame runs all three stages in turn, each across the whole copy before the next begins.
  Step();
  EXPECT_THAT(recorded, ElementsAre("crate.Awake", "lid.Awake", "lidOff.Awake", "crate.OnEnable",
                                    "lid.OnEnable", "crate.Start", "lid.Start"));
}

TEST_F(InstantiateTest, ACopyUnderAParentKeepsItsLocalValuesAndFollowsTheParentsActivity) {
  for (bool parentActive : {true, false}) {
    SCOPED_TRACE(parentActive ? "active parent" : "inactive parent");
    BuildTemplate();
    Object& holder = Make("Holder");
    // Takes sibling index 0, so that appending can be told apart from inserting at the front.
    Make("Existing", &holder);
    holder.GetTransform().SetLocalPosition({10, 0, 0});
    holder.SetActive(parentActive);

    Object* copy = Copy(&holder);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetTransform().GetParent(), &holder.GetTransform());
    EXPECT_EQ(copy->GetTransform().GetSiblingIndex(), 1u) << "appended after the other child";
    EXPECT_EQ(copy->GetTransform().LocalPosition(), crate->GetTransform().LocalPosition());
    // Holder is neither turned nor scaled, so world position is a plain sum: (10, 0, 0) + (1, 2,
    // 3) = (11, 2, 3).
    EXPECT_EQ(copy->GetTransform().Position(), Vec3(11, 2, 3));
    EXPECT_TRUE(copy->ActiveSelf());
    // The copy's own flag is true in both passes; the hierarchy state also needs the parent to be
    // active.
    EXPECT_EQ(copy->ActiveInHierarchy(), parentActive);
    EXPECT_EQ(Child(*copy, 0).ActiveInHierarchy(), parentActive);
    if (parentActive) {
      EXPECT_THAT(recorded, ElementsAre("crate.Awake", "lid.Awake", "lidOff.Awake",
                                        "crate.OnEnable", "lid.OnEnable"));
    } else {
      EXPECT_THAT(recorded, IsEmpty()) << "nothing wakes under an inactive parent";
      holder.SetActive(true);
      EXPECT_THAT(recorded, ElementsAre("crate.Awake", "lid.Awake", "lidOff.Awake",
                                        "crate.OnEnable", "lid.OnEnable"));
    }
    // Empties the world for the second pass. The fixture's pointers are stale from here until
    // BuildTemplate assigns them again, and that call also clears the disable events recorded by
    // this teardown.
    world().DestroyAll();
    world().ReleaseGarbage();
  }
}

TEST_F(InstantiateTest, AnInactiveTemplateGivesAnInactiveCopyThatWakesWhenActivated) {
  BuildTemplate();
  crate->SetActive(false);
  // Switching the template off recorded OnDisable for its enabled Tags; they are dropped so that
  // the list shows the copy alone.
  recorded.clear();
  Object* copy = Copy();
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->ActiveSelf());
  EXPECT_THAT(recorded, IsEmpty());
  copy->SetActive(true);
  EXPECT_THAT(recorded, ElementsAre("crate.Awake", "lid.Awake", "lidOff.Awake", "crate.OnEnable",
                                    "lid.OnEnable"));
  EXPECT_FALSE(crate->ActiveSelf()) << "the template stays as it was";
}

// Copying a template under itself (or under one of its own objects) copies the subtree as it
// was before the copy joined it.
TEST_F(InstantiateTest, ACopyPlacedInsideItsOwnTemplateCopiesTheTemplateAsItWas) {
  // Names, not pointers, because crate and lid are assigned anew by BuildTemplate in each pass.
  const char* parents[] = {"Crate", "Lid"};
  for (const char* parentName : parents) {
    SCOPED_TRACE(parentName);
    BuildTemplate();
    link->target = lid;
    Object* parent = std::string(parentName) == "Crate" ? crate : lid;
    // 2 for Crate and 0 for Lid. As the copy is appended, this number is also the index at which
    // it must appear.
    std::size_t childrenBefore = parent->GetTransform().ChildCount();

    Object* copy = Copy(parent);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetTransform().GetParent(), &parent->GetTransform());
    ASSERT_EQ(parent->GetTransform().ChildCount(), childrenBefore + 1);
    EXPECT_EQ(&Child(*parent, childrenBefore), copy);
    // The copy holds Lid and Inside, and nothing more: no copy of itself.
    ASSERT_EQ(copy->GetTransform().ChildCount(), 2u);
    EXPECT_EQ(Child(*copy, 0).GetName(), "Lid");
    // Matters when Lid is the parent: the template's Lid has just gained the copy as a child, but
    // the copied Lid must have none.
    EXPECT_EQ(Child(*copy, 0).GetTransform().ChildCount(), 0u);
    EXPECT_EQ(Child(*copy, 1).GetName(), "Inside");
    EXPECT_EQ(copy->GetComponent<Link>()->target.Get(), &Child(*copy, 0));
    EXPECT_THAT(recorded, ElementsAre("crate.Awake", "lid.Awake", "lidOff.Awake", "crate.OnEnable",
                                      "lid.OnEnable"));
    world().DestroyAll();
    world().ReleaseGarbage();
    recorded.clear();
  }
}

TEST_F(InstantiateTest, AnUnregisteredComponentMakesTheCopyFailWithoutCreatingAnything) {
  struct Case {
    const char* where;  // the object that gets the unregistered component
    bool underParent;
  };
  // The root, the object reached last inside the inactive branch, and a child with a parent given.
  // With Bolt the trouble lies deepest, so copying step by step would already have made Crate, Lid
  // and Inside.
  const Case cases[] = {{"Crate", false}, {"Bolt", false}, {"Lid", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    BuildTemplate();
    Object& holder = Make("Holder");
    Object* target = std::string(c.where) == "Crate"  ? crate
                     : std::string(c.where) == "Bolt" ? bolt
                                                      : lid;
    target->AddComponent<Unregistered>();
    recorded.clear();
    // Without this, the message from an earlier pass would satisfy the "not registered" check in a
    // later one.
    ClearLog();
    // Taken after Holder and the extra component are in place, so that any difference afterwards
    // comes from the refused copy.
    std::vector<Object*> orderBefore = world().HierarchyOrder();
    std::size_t countBefore = world().ObjectCount();

    Object* copy = Copy(c.underParent ? &holder : nullptr);
    EXPECT_EQ(copy, nullptr);
    EXPECT_TRUE(LogContains("not registered")) << "the refusal is logged";
    // The name expected is that of the object holding the component, not of the subtree's root:
    // copying Crate must report "Bolt" in the second case.
    EXPECT_TRUE(LogContains(std::string("\"") + c.where + "\"")) << "naming the object";
    EXPECT_EQ(world().ObjectCount(), countBefore);
    EXPECT_EQ(world().HierarchyOrder(), orderBefore);
    EXPECT_EQ(holder.GetTransform().ChildCount(), 0u);
    EXPECT_THAT(recorded, IsEmpty()) << "no hooks for a half-made copy";
    // The template's Start hooks are already spent, so anything recorded in this frame would come
    // from a leftover of the copy waiting for the creation step.
    Step();
    EXPECT_THAT(recorded, IsEmpty()) << "nor later";
    world().DestroyAll();
    world().ReleaseGarbage();
  }
}

}  // namespace
}  // namespace tovel
