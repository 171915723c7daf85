// Scene objects as the game sees them: identities, live handles, the active flags, hierarchy
// order, the queries by name and by component type, transform maths, reparenting and
// survival across scene changes.

#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "support/Harness.h"

namespace tovel {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Builds small object trees in the harness's world and checks what game code would observe of
// them. A test makes objects, attaches the component types declared here, changes something, and
// reads the outcome through lookups, handles, hook counters or the list of names in hierarchy
// order. Destruction has two phases that the tests depend on: Destroy takes effect on handles and
// queries at once, while the memory stays readable until ReleaseGarbage. Transform results are
// compared within the tolerance below because rotations bring rounding.
constexpr float kTol = 1e-5f;

// Checks each axis on its own, so a failure names the axis next to the caller's label.
void ExpectVecNear(Vec3 expected, Vec3 actual, const char* what = "") {
  EXPECT_NEAR(expected.x, actual.x, kTol) << what << " x";
  EXPECT_NEAR(expected.y, actual.y, kTol) << what << " y";
  EXPECT_NEAR(expected.z, actual.z, kTol) << what << " z";
}

// Components for the type queries: Shape <- Cube, and an unrelated Marker.
class Shape : public Component {};
// Being a Shape too, a Cube must answer queries for either type.
class Cube : public Shape {};
class Marker : public Component {};

// Counts its hooks so destruction and activation can be seen from outside.
class Hooks : public Component {
 public:
  void Awake() override { ++awake; }
  void OnEnable() override { ++enabled; }
  void OnDisable() override { ++disabled; }
  void OnDestroy() override { ++destroyed; }
  // Tests read these on destroyed components as well, which works only until ReleaseGarbage frees
  // them.
  int awake = 0, enabled = 0, disabled = 0, destroyed = 0;
};

class ObjectTest : public testing::RuntimeTest {
 protected:
  // Flattens the whole hierarchy into names, so one matcher can check both the order and that
  // nothing is missing or listed twice.
  std::vector<std::string> OrderNames() {
    std::vector<std::string> out;
    for (Object* o : world().HierarchyOrder()) out.push_back(o->GetName());
    return out;
  }
};

// ---- identities and handles --------------------------------------------------------------

TEST_F(ObjectTest, IdentitiesAreUniqueAcrossObjectsAndComponentsAndNeverReused) {
  // Object and component identities go into the same set, so a clash between the two kinds fails
  // as well.
  std::set<Id> seen;
  std::vector<Object*> made;
  for (int i = 0; i < 4; ++i) {
    // Each object becomes the child of the one before, which makes a single chain of four.
    Object& o = Make("O" + std::to_string(i), made.empty() ? nullptr : made.back());
    made.push_back(&o);
    Component& a = o.AddComponent<Marker>();
    Component& b = o.AddComponent<Shape>();
    for (Id id : {o.GetId(), a.GetId(), b.GetId()}) {
      // Zero stands for no target in a handle, so it may not be given to anything real.
      EXPECT_NE(id, 0u);
      EXPECT_TRUE(seen.insert(id).second) << "identity " << id << " handed out twice";
    }
    EXPECT_EQ(world().FindObject(o.GetId()), &o);
    EXPECT_EQ(world().FindComponent(a.GetId()), &a);
    // An object's identity never resolves as a component, nor the other way round.
    EXPECT_EQ(world().FindComponent(o.GetId()), nullptr);
    // Without this separation, a handle to a component could resolve to an object that happened to
    // carry the same number.
    EXPECT_EQ(world().FindObject(a.GetId()), nullptr);
  }

  // The front is the root of the chain, so this one call takes all four objects and their eight
  // components.
  world().Destroy(*made.front());
  // Releasing first lets the new objects land in the freed memory, which would expose identities
  // derived from an address or a slot.
  world().ReleaseGarbage();
  for (int i = 0; i < 4; ++i) {
    Object& o = Make("New");
    Component& c = o.AddComponent<Marker>();
    EXPECT_EQ(seen.count(o.GetId()), 0u) << "a destroyed object's identity came back";
    EXPECT_EQ(seen.count(c.GetId()), 0u) << "a destroyed component's identity came back";
    // The new identities join the set, so later rounds are checked against them too.
    seen.insert(o.GetId());
    seen.insert(c.GetId());
  }
}

// Which handles read none after each kind of destruction, on Root(root comp) > Child(child comp).
TEST_F(ObjectTest, HandlesReadNoneOnceTheirTargetIsDestroyed) {
  enum Target { kRootObject, kRootComponent, kChildObject, kChildComponent };
  struct Case {
    const char* name;
    Target destroy;
    bool rootObject, rootComponent, childObject, childComponent;  // still live afterwards
  };
  // Destroying an object reaches down to its components and children; destroying a component
  // touches nothing else, so the row for the root component leaves the child and its component
  // live.
  const Case cases[] = {
      {"root object takes its child along", kRootObject, false, false, false, false},
      {"child object leaves the root", kChildObject, true, true, false, false},
      {"root component only", kRootComponent, true, false, true, true},
      {"child component only", kChildComponent, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Object& root = Make("Root");
    Object& child = Make("Child", &root);
    Hooks& rootHooks = root.AddComponent<Hooks>();
    Hooks& childHooks = child.AddComponent<Hooks>();
    Ref<Object> rootRef(&root), childRef(&child);
    Ref<Hooks> rootCompRef(&rootHooks), childCompRef(&childHooks);
    // Reading through the base type must give the same answer as childCompRef in each case.
    Ref<Component> childAsBase = childCompRef;  // the upcast keeps the identity
    ASSERT_TRUE(rootRef && childRef && rootCompRef && childCompRef && childAsBase);

    switch (c.destroy) {
      case kRootObject:
        world().Destroy(root);
        break;
      case kRootComponent:
        world().Destroy(rootHooks);
        break;
      case kChildObject:
        world().Destroy(child);
        break;
      case kChildComponent:
        world().Destroy(childHooks);
        break;
    }
    // At once, before the frame ends and before memory goes.
    EXPECT_EQ(static_cast<bool>(rootRef), c.rootObject);
    EXPECT_EQ(static_cast<bool>(rootCompRef), c.rootComponent);
    EXPECT_EQ(static_cast<bool>(childRef), c.childObject);
    EXPECT_EQ(static_cast<bool>(childCompRef), c.childComponent);
    EXPECT_EQ(static_cast<bool>(childAsBase), c.childComponent);
    // The destroy hook ran exactly for what went.
    EXPECT_EQ(rootHooks.destroyed, c.rootComponent ? 0 : 1);
    EXPECT_EQ(childHooks.destroyed, c.childComponent ? 0 : 1);

    world().ReleaseGarbage();
    // The new component may take over memory just freed, and the old handles must not mistake it
    // for their target.
    Make("Later").AddComponent<Hooks>();
    EXPECT_EQ(static_cast<bool>(rootRef), c.rootObject);
    EXPECT_EQ(static_cast<bool>(childCompRef), c.childComponent);
    // Clears the survivors and "Later", so the next case starts from an empty world.
    world().DestroyAll();
    world().ReleaseGarbage();
  }
}

TEST_F(ObjectTest, AComponentDestroyedAloneLeavesTheOthersInOrder) {
  Object& o = Make("O");
  Marker& first = o.AddComponent<Marker>();
  Shape& middle = o.AddComponent<Shape>();
  Cube& last = o.AddComponent<Cube>();
  world().Destroy(middle);
  // The count drops at once, without waiting for ReleaseGarbage.
  ASSERT_EQ(o.ComponentCount(), 2u);
  EXPECT_EQ(&o.GetComponentAt(0), &first);
  EXPECT_EQ(&o.GetComponentAt(1), &last);
  // The plain Shape stood before the Cube and would have been the answer; with it gone the search
  // goes on to the Cube, which is a Shape as well.
  EXPECT_EQ(o.GetComponent<Shape>(), &last) << "the destroyed Shape no longer answers";
}

TEST_F(ObjectTest, EmptyAndDeadHandlesReadNoneAndCompareEqual) {
  Ref<Object> empty;
  Ref<Object> null = nullptr;
  // The cast passes a typed null pointer, the form a failed lookup would hand over.
  Ref<Object> fromNullPointer(static_cast<Object*>(nullptr));
  EXPECT_FALSE(empty);
  EXPECT_FALSE(null);
  EXPECT_FALSE(fromNullPointer);
  EXPECT_EQ(empty.Get(), nullptr);

  Object& a = Make("A");
  Object& b = Make("B");
  Ref<Object> ra(&a), rb(&b);
  EXPECT_FALSE(ra == rb);
  EXPECT_TRUE(ra == Ref<Object>(&a));
  world().Destroy(a);
  world().Destroy(b);
  // Equality goes by what the handles resolve to, not by identity: a and b had different
  // identities, yet two dead handles are equal.
  EXPECT_TRUE(ra == rb) << "both read none";
  EXPECT_TRUE(ra == nullptr);
  // A non-zero identity therefore does not show that the target is alive; only resolving the
  // handle does.
  EXPECT_NE(ra.GetId(), 0u) << "the identity itself is kept";
}

// A component added to an object after it was destroyed must not outlive the object's memory.
TEST_F(ObjectTest, AComponentAddedToADestroyedObjectReadsNone) {
  Object& o = Make("Gone");
  world().Destroy(o);
  // The call still returns a usable reference, but the component is already destroyed when it
  // arrives, so no lookup or handle can reach it.
  Hooks& late = o.AddComponent<Hooks>();
  Ref<Hooks> ref(&late);
  // Copied now because late dangles after ReleaseGarbage, while the lookup below still needs the
  // number.
  Id id = late.GetId();
  EXPECT_EQ(late.awake, 0) << "no hooks on a destroyed object";
  EXPECT_FALSE(ref);
  EXPECT_TRUE(late.IsDestroyed());
  world().ReleaseGarbage();
  EXPECT_EQ(world().FindComponent(id), nullptr);
  EXPECT_FALSE(ref);
}

// A scene object destroyed before the frame's creation step, with memory released meanwhile.
TEST_F(ObjectTest, ASceneObjectDestroyedBeforeItsCreationStepNeverComesAlive) {
  Hooks* hooks = nullptr;
  Object* doomed = nullptr;
  Hooks* keptHooks = nullptr;
  // Objects made inside BuildScene wait for the next Step before their hooks run, whereas
  // elsewhere in these tests the hooks have run by the time AddComponent returns.
  BuildScene([&] {
    doomed = &Make("Doomed");
    hooks = &doomed->AddComponent<Hooks>();
    keptHooks = &Make("Kept").AddComponent<Hooks>();
  });
  EXPECT_EQ(hooks->awake, 0);
  world().Destroy(*doomed);
  // The destroy hook pairs with Awake: a component that never saw the first does not see the
  // second.
  EXPECT_EQ(hooks->destroyed, 0) << "it never woke, so it gets no destroy hook";
  world().ReleaseGarbage();
  // Doomed's memory is gone by now, so the creation step must have dropped it from its pending
  // work. From here on hooks and doomed may not be read.
  Step();
  // Shows that the step did run and that removing a neighbour did not make it skip this object.
  EXPECT_EQ(keptHooks->awake, 1);
  EXPECT_EQ(keptHooks->enabled, 1);
  EXPECT_EQ(world().Find("Doomed"), nullptr);
}

// ---- flags -------------------------------------------------------------------------------

TEST_F(ObjectTest, LayersAreClampedIntoZeroToThirtyOne) {
  // A value out of range goes to the nearer end: 32 becomes 31 and -1 becomes 0. Wrapping would
  // have given 0 and 31 instead.
  const struct {
    int set, expected;
  } cases[] = {{0, 0}, {7, 7}, {31, 31}, {32, 31}, {1000, 31}, {-1, 0}, {-1000, 0}};
  Object& o = Make("O");
  for (const auto& c : cases) {
    o.SetLayer(c.set);
    EXPECT_EQ(o.GetLayer(), c.expected) << "set " << c.set;
  }
}

TEST_F(ObjectTest, ActiveInHierarchyNeedsTheOwnFlagAndEveryAncestors) {
  struct Case {
    bool self[3];      // root, middle, leaf
    bool expected[3];  // active in hierarchy
  };
  // In the row {true, false, true} the leaf's own flag is on, but the middle switches it off, so
  // only the root is active in the hierarchy.
  const Case cases[] = {
      {{true, true, true}, {true, true, true}},       {{false, true, true}, {false, false, false}},
      {{true, false, true}, {true, false, false}},    {{true, true, false}, {true, true, false}},
      {{false, false, false}, {false, false, false}}, {{true, false, false}, {true, false, false}},
  };
  // The same three objects serve all rows, so each row also tests the change from the flags the
  // previous one left behind.
  Object& root = Make("Root");
  Object& middle = Make("Middle", &root);
  Object& leaf = Make("Leaf", &middle);
  Object* chain[3] = {&root, &middle, &leaf};
  Hooks& leafHooks = leaf.AddComponent<Hooks>();
  for (const Case& c : cases) {
    // Set leaf first, then upwards, so each flag is applied under a changing ancestry.
    for (int i = 2; i >= 0; --i) chain[i]->SetActive(c.self[i]);
    for (int i = 0; i < 3; ++i) {
      // The own flag must read back as set even when an ancestor makes the object inactive.
      EXPECT_EQ(chain[i]->ActiveSelf(), c.self[i]);
      EXPECT_EQ(chain[i]->ActiveInHierarchy(), c.expected[i])
          << chain[i]->GetName() << " with flags " << c.self[0] << c.self[1] << c.self[2];
    }
    // The component itself is never disabled here, so its state follows the leaf's alone.
    EXPECT_EQ(leafHooks.IsActiveAndEnabled(), c.expected[2]);
  }
  // Every switch of the leaf's effective state ran exactly one enable or disable hook.
  EXPECT_EQ(leafHooks.awake, 1);
  // Enable and disable hooks have to alternate, beginning with an enable, so the counts differ by
  // one while the leaf is active and by none otherwise. The last row leaves it inactive, which
  // gives 0.
  EXPECT_EQ(leafHooks.enabled - leafHooks.disabled, leaf.ActiveInHierarchy() ? 1 : 0);
}

// ---- hierarchy order ---------------------------------------------------------------------

TEST_F(ObjectTest, HierarchyOrderIsPreOrderWithPersistentRootsLast) {
  Object& keep = Make("Keep");  // created first, but it survives scene changes
  Object& keepChild = Make("KeepChild", &keep);
  Object& a = Make("A");
  Object& a1 = Make("A1", &a);
  Make("A1a", &a1);
  Make("A2", &a);
  Make("B");
  keepChild.MarkPersistent();  // marks its root
  // Each object is followed by its whole subtree before its next sibling. Keep was made first but
  // moves behind B, and its child moves with it.
  EXPECT_THAT(OrderNames(), ElementsAre("A", "A1", "A1a", "A2", "B", "Keep", "KeepChild"));

  // New roots and roots moved to the top level still come before persistent ones.
  Make("C");
  a1.GetTransform().SetParent(nullptr);
  // A1 joins the scene roots at their end, behind C, and brings A1a along.
  EXPECT_THAT(OrderNames(), ElementsAre("A", "A2", "B", "C", "A1", "A1a", "Keep", "KeepChild"));
  EXPECT_EQ(world().Roots().back(), &keep);
}

// ---- queries -----------------------------------------------------------------------------

TEST_F(ObjectTest, FindReturnsTheFirstActiveObjectInHierarchyOrder) {
  Object& persistentRoot = Make("Target");  // the earliest created of all
  persistentRoot.MarkPersistent();
  Object& inactiveRoot = Make("Target");
  // This root stands first in hierarchy order, so it would be the answer to each search if
  // inactive objects were not skipped.
  inactiveRoot.SetActive(false);
  Object& holder = Make("Holder");
  // Its own flag stays on; only Holder, switched off next, hides it.
  Object& underInactive = Make("Target", &holder);
  holder.SetActive(false);
  Object& other = Make("Other");
  Object& nested = Make("Target", &other);
  Object& laterRoot = Make("Target");

  struct Change {
    const char* what;
    Object* deactivate;
    Object* expected;
  };
  // The steps build on each other: each one switches off the previous winner, or the winner's
  // parent, so the next candidate in order comes to light. Reordering the rows would change the
  // expected answers.
  const Change steps[] = {
      {"nested under an earlier root wins over a later root", nullptr, &nested},
      {"then the later scene root", &other, &laterRoot},
      {"a persistent root comes after every scene root", &laterRoot, &persistentRoot},
      {"none left active", &persistentRoot, nullptr},
  };
  for (const Change& s : steps) {
    if (s.deactivate) s.deactivate->SetActive(false);
    EXPECT_EQ(world().Find("Target"), s.expected) << s.what;
  }
  // The other objects named "Target" are still inactive from the steps above, so the one under
  // Holder is the only candidate.
  holder.SetActive(true);
  EXPECT_EQ(world().Find("Target"), &underInactive) << "an ancestor reactivated";
  world().Destroy(underInactive);
  EXPECT_EQ(world().Find("Target"), nullptr) << "a destroyed object is never found";
  EXPECT_EQ(world().Find("Nobody"), nullptr);
  EXPECT_EQ(world().Find("Holder"), &holder);
  (void)inactiveRoot;
}

TEST_F(ObjectTest, FindChildLooksAtDirectChildrenActiveOrNot) {
  Object& root = Make("Root");
  Object& body = Make("Body", &root);
  Object& hidden = Make("Hidden", &root);
  Object& part = Make("Part", &body);
  // Comes after the first Body and has no children, so a lookup that picked it would also fail to
  // find "Body/Part".
  Object& secondBody = Make("Body", &root);
  hidden.SetActive(false);
  body.SetActive(false);
  const struct {
    const char* path;
    Object* expected;
  } cases[] = {
      {"Body", &body},                         // the first of two with that name, though inactive
      {"Hidden", &hidden}, {"Part", nullptr},  // a grandchild is not a direct child
      {"Root", nullptr},   {"", nullptr},
  };
  for (const auto& c : cases) {
    // Null means not found, and an empty name matches nothing.
    Transform* found = root.GetTransform().FindChild(c.path);
    EXPECT_EQ(found ? &found->GetObject() : nullptr, c.expected)
        << "FindChild \"" << c.path << "\"";
  }
  // FindPath takes one child name per slash and steps through the inactive Body without objection.
  // Unlike FindChild, it answers an empty path with the transform it was asked on.
  const struct {
    const char* path;
    Object* expected;
  } paths[] = {
      {"Body/Part", &part},
      {"Body/Missing", nullptr},
      {"Missing/Part", nullptr},
      {"", &root},
  };
  for (const auto& c : paths) {
    Transform* found = root.GetTransform().FindPath(c.path);
    EXPECT_EQ(found ? &found->GetObject() : nullptr, c.expected) << "FindPath \"" << c.path << "\"";
  }
  (void)secondBody;
}

TEST_F(ObjectTest, GetComponentFindsTheFirstOfTheTypeOrADerivedType) {
  Object& o = Make("O");
  // The order of adding is the order of searching, so the marker comes first, then the cube, then
  // the shape.
  Marker& marker = o.AddComponent<Marker>();
  Cube& cube = o.AddComponent<Cube>();
  Shape& shape = o.AddComponent<Shape>();
  EXPECT_EQ(o.GetComponent<Shape>(), &cube) << "a Cube is a Shape and comes first";
  EXPECT_EQ(o.GetComponent<Cube>(), &cube);
  EXPECT_EQ(o.GetComponent<Marker>(), &marker);
  // Each component is a Component, so the first one added answers.
  EXPECT_EQ(o.GetComponent<Component>(), &marker);
  EXPECT_EQ(o.GetComponent<Hooks>(), nullptr);
  // A query for several returns derived types along with exact ones, in the order they were added.
  EXPECT_THAT(o.GetComponents<Shape>(), ElementsAre(&cube, &shape));
  EXPECT_THAT(o.GetComponents<Cube>(), ElementsAre(&cube));
  EXPECT_THAT(o.GetComponents<Hooks>(), IsEmpty());
  EXPECT_EQ(shape.GetComponent<Marker>(), &marker) << "the shorthand asks the same object";
}

TEST_F(ObjectTest, GetComponentInParentStartsAtTheObjectAndClimbsThroughInactiveAncestors) {
  Object& root = Make("Root");
  Object& middle = Make("Middle", &root);
  Object& leaf = Make("Leaf", &middle);
  Shape& rootShape = root.AddComponent<Shape>();
  Cube& middleCube = middle.AddComponent<Cube>();
  Marker& leafMarker = leaf.AddComponent<Marker>();
  // Despite this, the search below still reaches rootShape: active state plays no part when
  // climbing.
  root.SetActive(false);  // nothing below is active in hierarchy now
  // From the leaf, a Shape is found one level up: the leaf holds only a Marker, and the middle's
  // Cube counts as a Shape, so the root's own Shape is never reached. From the root the Cube is
  // null, because the search does not go down.
  const struct {
    Object* from;
    Component* shape;
    Component* cube;
    Component* marker;
  } cases[] = {
      {&leaf, &middleCube, &middleCube, &leafMarker},
      {&middle, &middleCube, &middleCube, nullptr},
      {&root, &rootShape, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from->GetName());
    EXPECT_EQ(c.from->GetComponentInParent<Shape>(), c.shape);
    EXPECT_EQ(c.from->GetComponentInParent<Cube>(), c.cube);
    EXPECT_EQ(c.from->GetComponentInParent<Marker>(), c.marker);
  }
}

TEST_F(ObjectTest, GetComponentsInChildrenSkipsInactiveSubtreesInHierarchyOrder) {
  Object& root = Make("Root");
  Object& a = Make("A", &root);
  Object& a1 = Make("A1", &a);
  Object& a1x = Make("A1x", &a1);
  Object& b = Make("B", &root);
  Object& b1 = Make("B1", &b);
  Object& c = Make("C", &root);
  Shape& rootShape = root.AddComponent<Shape>();
  Cube& aCube = a.AddComponent<Cube>();
  Shape& aShape = a.AddComponent<Shape>();
  a1.AddComponent<Shape>();
  // Its own flag is on, so leaving it out of the result shows that the walk stops at the inactive
  // A1 and does not test objects one by one.
  a1x.AddComponent<Shape>();  // active itself, under an inactive parent
  Shape& b1Shape = b1.AddComponent<Shape>();
  c.AddComponent<Cube>();
  a1.SetActive(false);
  c.SetActive(false);
  b1Shape.SetEnabled(false);  // a disabled component on an active object still counts

  // The object's own components come first, then each active child with its subtree. A1, A1x and C
  // drop out, which leaves four of the seven.
  EXPECT_THAT(root.GetComponentsInChildren<Shape>(),
              ElementsAre(&rootShape, &aCube, &aShape, &b1Shape));
  EXPECT_THAT(root.GetComponentsInChildren<Cube>(), ElementsAre(&aCube));
  EXPECT_THAT(b.GetComponentsInChildren<Shape>(), ElementsAre(&b1Shape));
  // Even its own Shape is left out, since the starting object has to pass the same test as its
  // children.
  EXPECT_THAT(a1.GetComponentsInChildren<Shape>(), IsEmpty()) << "asked from an inactive object";
  EXPECT_THAT(a1x.GetComponentsInChildren<Shape>(), IsEmpty());

  // One flag brings back both A1 and the A1x beneath it, listed after A's own two components.
  a1.SetActive(true);
  EXPECT_THAT(a.GetComponentsInChildren<Shape>(),
              ElementsAre(&aCube, &aShape, a1.GetComponent<Shape>(), a1x.GetComponent<Shape>()));
}

// ---- transform maths ---------------------------------------------------------------------

struct Trs {
  // The defaults make an identity transform, so a row may leave out trailing members: {{1, 0, 0}}
  // is a position without turn or scaling.
  Vec3 position{0, 0, 0};
  Vec3 euler{0, 0, 0};
  Vec3 scale{1, 1, 1};
};

// Expected values are worked out by hand: +90 about Y takes +Z to +X and +X to -Z; +90 about X
// takes +Y to +Z and +Z to -Y.
TEST_F(ObjectTest, WorldValuesApplyEveryLocalTransformUpTheChain) {
  struct Case {
    const char* name;
    std::vector<Trs> chain;  // root first; the last is the object checked
    Vec3 position, forward, up, lossyScale;
  };
  const Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
  // A parent scales a child's position first, then turns it, then adds its own position. In the
  // uneven X row, (1, 0, 0) becomes (2, 0, 0), the turn makes it (0, 0, -2), and adding (1, 2, 3)
  // gives (1, 2, 1). In the three-level row the leaf sits at (0, 1, 2) under the root, which turns
  // to (0, -2, 1) and lands at (0, -2, 11).
  const std::vector<Case> cases = {
      {"translated parent", {{{1, 2, 3}}, {{1, 0, 0}}}, {2, 2, 3}, z, y, {1, 1, 1}},
      {"parent turned about Y", {{{0, 0, 0}, {0, 90, 0}}, {{0, 0, 1}}}, {1, 0, 0}, x, y, {1, 1, 1}},
      {"scaled unevenly, turned, moved: X axis",
       {{{1, 2, 3}, {0, 90, 0}, {2, 1, 3}}, {{1, 0, 0}, {0, 0, 0}, {1, 2, 1}}},
       {1, 2, 1},
       x,
       y,
       {2, 2, 3}},
      {"scaled unevenly, turned, moved: Z axis",
       {{{1, 2, 3}, {0, 90, 0}, {2, 1, 3}}, {{0, 0, 1}}},
       {4, 2, 3},
       x,
       y,
       {2, 1, 3}},
      {"child turn is applied before the parent's",
       {{{0, 0, 0}, {0, 90, 0}}, {{0, 0, 0}, {90, 0, 0}}},
       {0, 0, 0},
       -y,
       x,
       {1, 1, 1}},
      {"three levels",
       {{{0, 0, 10}, {90, 0, 0}},
        {{0, 1, 0}, {0, 0, 0}, {1, 1, 2}},
        {{0, 0, 1}, {0, 0, 0}, {3, 1, 1}}},
       {0, -2, 11},
       -y,
       z,
       {3, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Object* parent = nullptr;
    // Each new object hangs under the previous one, so parent ends up pointing at the deepest
    // level, the one that is checked.
    for (const Trs& level : c.chain) {
      Object& o = Make("Level", parent);
      o.GetTransform().SetLocalPosition(level.position);
      o.GetTransform().SetLocalEulerAngles(level.euler);
      o.GetTransform().SetLocalScale(level.scale);
      parent = &o;
    }
    const Transform& t = parent->GetTransform();
    ExpectVecNear(c.position, t.Position(), "position");
    // The local origin must map to the object's own position, which ties TransformPoint to
    // Position.
    ExpectVecNear(c.position, t.TransformPoint({0, 0, 0}), "origin");
    ExpectVecNear(c.forward, t.Forward(), "forward");
    ExpectVecNear(c.up, t.Up(), "up");
    // Here scales multiply axis by axis along the chain: (2, 1, 3) above (1, 2, 1) gives (2, 2,
    // 3).
    ExpectVecNear(c.lossyScale, t.LossyScale(), "lossy scale");
    // Back again: the inverse maps undo the forward ones through the whole chain.
    const Vec3 p{0.5f, -2.0f, 3.0f};
    // The three coordinates differ in size and sign, so a swapped or mirrored axis cannot pass by
    // chance.
    ExpectVecNear(p, t.InverseTransformPoint(t.TransformPoint(p)), "point round trip");
    ExpectVecNear(p, t.InverseTransformDirection(t.TransformDirection(p)), "direction round trip");
    // Chains of earlier cases must not pile up in the world, since every level has the same name.
    world().DestroyAll();
  }
}

TEST_F(ObjectTest, SettingWorldValuesUnderAScaledTurnedParentLandsExactlyThere) {
  Object& parent = Make("Parent");
  parent.GetTransform().SetLocalPosition({1, 2, 3});
  parent.GetTransform().SetLocalEulerAngles({30, 45, 10});
  // Uneven scaling together with a turn about all three axes means the setters must undo each part
  // in the right order; a plain parent would hide a mistake.
  parent.GetTransform().SetLocalScale({2, 0.5f, 3});
  Object& child = Make("Child", &parent);
  Transform& t = child.GetTransform();

  t.SetPosition({-4, 5, 6});
  ExpectVecNear({-4, 5, 6}, t.Position(), "position");
  const Quat wanted = math::Euler(10, 200, -30);
  t.SetRotation(wanted);
  // Two perpendicular axes fix a rotation completely, and comparing them avoids the two signs a
  // quaternion can have for the same turn.
  ExpectVecNear(wanted * Vec3(0, 0, 1), t.Forward(), "forward");
  ExpectVecNear(wanted * Vec3(0, 1, 0), t.Up(), "up");
  ExpectVecNear({-4, 5, 6}, t.Position(), "the turn left the position alone");

  // A change up the chain is seen at once, nothing is cached.
  parent.GetTransform().SetLocalPosition({0, 0, 0});
  // The child's local values did not change, so the parent's shift carries over unscaled: -4 - 1,
  // 5 - 2 and 6 - 3.
  ExpectVecNear({-5, 3, 3}, t.Position(), "after moving the parent by (-1, -2, -3)");
}

TEST_F(ObjectTest, ReparentingKeepsEitherTheWorldPoseOrTheLocalValues) {
  // New parent at (1, 2, 3), turned +90 about Y, scaled by 2; the child starts as a root at
  // (5, 0, 0) facing +Z.
  const struct {
    bool keepWorldPose;
    // Keeping the pose: (5, 0, 0) less the parent's position is (4, -2, -3), turning back gives
    // (3, -2, 4), and halving gives (1.5, -1, 2). Keeping local values: (5, 0, 0) doubles to (10,
    // 0, 0), turns to (0, 0, -10) and lands at (1, 2, -7).
    Vec3 local, world, forward;
  } cases[] = {
      {true, {1.5f, -1, 2}, {5, 0, 0}, {0, 0, 1}},
      {false, {5, 0, 0}, {1, 2, -7}, {1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keepWorldPose ? "keeping the world pose" : "keeping local values");
    Object& parent = Make("Parent");
    parent.GetTransform().SetLocalPosition({1, 2, 3});
    parent.GetTransform().SetLocalEulerAngles({0, 90, 0});
    parent.GetTransform().SetLocalScale({2, 2, 2});
    Object& child = Make("Child");
    child.GetTransform().SetLocalPosition({5, 0, 0});
    // A refused move would leave the child a root and make the checks below meaningless, so the
    // test stops here in that case.
    ASSERT_TRUE(child.GetTransform().SetParent(&parent.GetTransform(), c.keepWorldPose));
    EXPECT_EQ(child.GetTransform().GetParent(), &parent.GetTransform());
    ExpectVecNear(c.local, child.GetTransform().LocalPosition(), "local");
    ExpectVecNear(c.world, child.GetTransform().Position(), "world");
    ExpectVecNear(c.forward, child.GetTransform().Forward(), "forward");
    world().DestroyAll();
  }
}

TEST_F(ObjectTest, SetParentRefusesCyclesAndLeavesTheTreeAsItWas) {
  Object& root = Make("Root");
  Object& child = Make("Child", &root);
  Object& grandchild = Make("Grandchild", &child);
  Object& sibling = Make("Sibling", &root);
  const struct {
    const char* what;
    Transform* target;
  } refused[] = {
      {"itself", &root.GetTransform()},
      {"its child", &child.GetTransform()},
      {"its grandchild", &grandchild.GetTransform()},
  };
  for (const auto& c : refused) {
    // The refusal is reported by the return value, and both the parent and the order must be
    // unchanged afterwards.
    EXPECT_FALSE(root.GetTransform().SetParent(c.target)) << c.what;
    EXPECT_EQ(root.GetTransform().GetParent(), nullptr) << c.what;
    EXPECT_THAT(OrderNames(), ElementsAre("Root", "Child", "Grandchild", "Sibling")) << c.what;
  }
  // The same rule holds below the root: a transform cannot go under its own descendant.
  EXPECT_FALSE(child.GetTransform().SetParent(&grandchild.GetTransform()));

  // Allowed moves: to a sibling (appended last), and back under the same parent (no change).
  EXPECT_TRUE(grandchild.GetTransform().SetParent(&sibling.GetTransform()));
  EXPECT_EQ(child.GetTransform().ChildCount(), 0u);
  EXPECT_TRUE(child.GetTransform().SetParent(&root.GetTransform()));
  // Moving under the parent it already has keeps its place; taking it out and appending it again
  // would have put it behind Sibling.
  EXPECT_EQ(child.GetTransform().GetSiblingIndex(), 0u);
  EXPECT_THAT(OrderNames(), ElementsAre("Root", "Child", "Sibling", "Grandchild"));
}

TEST_F(ObjectTest, ReparentingUnderAnInactiveParentDeactivatesTheSubtree) {
  Object& off = Make("Off");
  off.SetActive(false);
  Object& mover = Make("Mover");
  Object& moverChild = Make("MoverChild", &mover);
  Hooks& hooks = moverChild.AddComponent<Hooks>();
  // The subtree is active before the move, so the counts below come from reparenting alone.
  ASSERT_EQ(hooks.enabled, 1);

  mover.GetTransform().SetParent(&off.GetTransform());
  // The move leaves the own flag as it was, which is why the object becomes active again once it
  // leaves the inactive parent.
  EXPECT_TRUE(mover.ActiveSelf());
  EXPECT_FALSE(mover.ActiveInHierarchy());
  EXPECT_FALSE(moverChild.ActiveInHierarchy());
  // The hook belongs to the mover's child, so the change has to travel down the moved subtree.
  EXPECT_EQ(hooks.disabled, 1);
  EXPECT_EQ(world().Find("MoverChild"), nullptr);

  mover.GetTransform().SetParent(nullptr);
  EXPECT_TRUE(moverChild.ActiveInHierarchy());
  // Returning to the top level enables the component a second time but does not wake it again.
  EXPECT_EQ(hooks.enabled, 2);
  EXPECT_EQ(hooks.awake, 1);
}

// ---- persistence -------------------------------------------------------------------------

TEST_F(ObjectTest, MarkingAnyObjectMakesItsWholeRootSurviveSceneChanges) {
  Object& keep = Make("Keep");
  Object& keepChild = Make("KeepChild", &keep);
  Object& keepLeaf = Make("KeepLeaf", &keepChild);
  Object& scene = Make("Scene");
  Object& sceneChild = Make("SceneChild", &scene);
  Hooks& keptHooks = keepLeaf.AddComponent<Hooks>();
  Hooks& sceneHooks = sceneChild.AddComponent<Hooks>();
  // Marked from the deepest object on purpose of reaching the root, since survival is decided for
  // a root with its whole tree.
  keepLeaf.MarkPersistent();
  keepLeaf.MarkPersistent();  // again: no second entry

  for (Object* o : {&keep, &keepChild, &keepLeaf}) EXPECT_TRUE(o->IsPersistent()) << o->GetName();
  for (Object* o : {&scene, &sceneChild}) EXPECT_FALSE(o->IsPersistent()) << o->GetName();
  // Marking moves the tree behind the scene's roots, and doing it twice must not list it twice.
  EXPECT_THAT(OrderNames(), ElementsAre("Scene", "SceneChild", "Keep", "KeepChild", "KeepLeaf"));

  Ref<Object> sceneRef(&scene), sceneChildRef(&sceneChild), keepLeafRef(&keepLeaf);
  // Stands in for a scene change: each root that is not persistent goes, along with its children.
  world().DestroyNonPersistent();
  EXPECT_FALSE(sceneRef);
  EXPECT_FALSE(sceneChildRef);
  EXPECT_EQ(sceneHooks.destroyed, 1);
  EXPECT_TRUE(keepLeafRef);
  EXPECT_EQ(keptHooks.destroyed, 0);
  // The survivor must not notice the change at all, not even as a disable followed by an enable.
  EXPECT_EQ(keptHooks.disabled, 0);
  EXPECT_TRUE(keptHooks.IsActiveAndEnabled());

  // The next scene's roots come before the survivor.
  Make("NextScene");
  EXPECT_THAT(OrderNames(), ElementsAre("NextScene", "Keep", "KeepChild", "KeepLeaf"));
  // A second change shows that surviving once does not use up the mark.
  world().DestroyNonPersistent();
  EXPECT_THAT(OrderNames(), ElementsAre("Keep", "KeepChild", "KeepLeaf"));
}

}  // namespace
}  // namespace tovel
