// The physics' contract with the game: what overlaps, what a ray hits, in which order results
// and trigger callbacks come, how layers, bodies and the life of components take part. Frames
// run through the harness so the physics stage sits where the frame puts it.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/LayerTable.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "support/Harness.h"
#include "support/TempFolder.h"

namespace tovel {
namespace {

// Notes every trigger callback its object receives, and its own destruction.
class Recorder : public Component {
 public:
  std::vector<std::string>* log = nullptr;
  void OnTriggerEnter(BoxCollider& other) override { Note("enter", other); }
  void OnTriggerStay(BoxCollider& other) override { Note("stay", other); }
  void OnTriggerExit(BoxCollider& other) override { Note("exit", other); }
  void OnDestroy() override {
    if (log) log->push_back(GetObject().GetName() + " destroyed");
  }

 private:
  void Note(const char* what, BoxCollider& other) {
    if (log) log->push_back(fmt::format("{} {} {}", GetObject().GetName(), what, Describe(other)));
  }
  // The other collider as the callback can read it: its object, and its parent when it has one.
  static std::string Describe(BoxCollider& c) {
    const Transform* parent = c.GetTransform().GetParent();
    return parent ? parent->GetObject().GetName() + "/" + c.GetObject().GetName()
                  : c.GetObject().GetName();
  }
};

class PhysicsFixture : public testing::RuntimeTest {
 protected:
  PhysicsFixture() { physics = std::make_unique<Physics>(runtime()); }

  BoxCollider& AddBox(const std::string& name, Vec3 position, Vec3 size = Vec3(1),
                      Object* parent = nullptr) {
    Object& o = Make(name, parent);
    o.GetTransform().SetLocalPosition(position);
    BoxCollider& c = o.AddComponent<BoxCollider>();
    c._size = size;
    return c;
  }
  BoxCollider& AddTrigger(const std::string& name, Vec3 position, Vec3 size = Vec3(1),
                          Object* parent = nullptr) {
    BoxCollider& c = AddBox(name, position, size, parent);
    c._isTrigger = true;
    Record(c.GetObject());
    return c;
  }
  Rigidbody& AddBody(const std::string& name, Vec3 position, Object* parent = nullptr) {
    BoxCollider& c = AddBox(name, position, Vec3(1), parent);
    Record(c.GetObject());
    return c.GetObject().AddComponent<Rigidbody>();
  }
  void Record(Object& o) {
    if (!o.GetComponent<Recorder>()) o.AddComponent<Recorder>().log = &events;
  }

  // Runs frames until exactly `n` more physics steps have run.
  void PhysicsSteps(int n) {
    const std::int64_t target = runtime().Clock().PhysicsSteps() + n;
    while (runtime().Clock().PhysicsSteps() < target) Step(1, 0.02);
  }
  std::vector<std::string> TakeEvents() {
    std::vector<std::string> out;
    out.swap(events);
    return out;
  }

  std::vector<BoxCollider*> Overlap(Vec3 center, Vec3 half, Quat orientation = math::Identity(),
                                    std::uint32_t mask = kAllLayers) {
    BoxQuery q;
    q.center = center;
    q.halfExtents = half;
    q.orientation = orientation;
    q.layerMask = mask;
    std::vector<BoxCollider*> out;
    physics->OverlapBox(q, out);
    EXPECT_EQ(physics->CheckBox(q), !out.empty()) << "box check and box overlap disagree";
    return out;
  }

  std::unique_ptr<Physics> physics;
  std::vector<std::string> events;
};

using Names = std::vector<std::string>;

Names NamesOf(const std::vector<BoxCollider*>& colliders) {
  Names out;
  for (BoxCollider* c : colliders) out.push_back(c->GetObject().GetName());
  return out;
}

// ---- overlap ---------------------------------------------------------------------------

struct OverlapCase {
  const char* what;
  Vec3 parentScale;   // the collider's object sits under a parent with this scale
  Vec3 position;      // the collider object's local position
  Vec3 euler;         // and local rotation
  Vec3 scale;         // and local scale
  Vec3 center, size;  // the collider's own box
  Vec3 queryCenter, queryHalf, queryEuler;
  bool overlaps;
};

using PhysicsOverlapTest = PhysicsFixture;

TEST_F(PhysicsOverlapTest, BoxesOverlapOnlyWhenDeeperThanTheMargin) {
  const float c45 = std::sqrt(0.5f);  // a unit cube turned 45 degrees reaches this far
  const Vec3 one(1), zero(0), half(0.5f);
  // One case a line or two, the fields in the order of OverlapCase.
  // clang-format off
  const OverlapCase cases[] = {
      {"unit cubes exactly touching", one, zero, zero, one, zero, one, {1, 0, 0}, half, zero,
       false},
      {"unit cubes 0.0002 deep", one, zero, zero, one, zero, one, {0.9998f, 0, 0}, half, zero,
       true},
      {"unit cubes 1e-5 deep", one, zero, zero, one, zero, one, {0.99999f, 0, 0}, half, zero,
       false},
      {"unit cubes apart", one, zero, zero, one, zero, one, {0, 1.3f, 0}, half, zero, false},
      {"touching along an edge", one, zero, zero, one, zero, one, {1, 1, 0}, half, zero, false},
      {"overlapping deeply", one, zero, zero, one, zero, one, {0.3f, 0.2f, -0.4f}, half, zero,
       true},
      {"query quarter-turned, touching", one, zero, zero, one, zero, one, {0, 0, 1}, half,
       {90, 90, 0}, false},
      {"query quarter-turned, 0.0002 deep", one, zero, zero, one, zero, one, {0, 0, 0.9998f},
       half, {90, 90, 0}, true},
      {"collider turned 45, corner touching", one, zero, {0, 45, 0}, one, zero, one,
       {c45 + 0.5f, 0, 0}, half, zero, false},
      {"collider turned 45, corner 0.0003 deep", one, zero, {0, 45, 0}, one, zero, one,
       {c45 + 0.4997f, 0, 0}, half, zero, true},
      {"both turned 45, faces touching", one, zero, {0, 45, 0}, one, zero, one,
       {c45, 0, c45}, half, {0, 45, 0}, false},
      {"both turned 45, faces 0.0002 deep", one, zero, {0, 45, 0}, one, zero, one,
       {c45 - 0.00015f, 0, c45 - 0.00015f}, half, {0, 45, 0}, true},
      {"scaled object, touching", one, zero, zero, {2, 1, 1}, zero, one, {1.5f, 0, 0}, half,
       zero, false},
      {"scaled object, 0.0002 deep", one, zero, zero, {2, 1, 1}, zero, one, {1.4998f, 0, 0},
       half, zero, true},
      {"scaled parent, touching", {2, 2, 2}, {0.5f, 0, 0}, zero, one, zero, half, {2, 0, 0},
       half, zero, false},
      {"scaled parent, 0.0002 deep", {2, 2, 2}, {0.5f, 0, 0}, zero, one, zero, half,
       {1.9998f, 0, 0}, half, zero, true},
      {"mirrored scale, touching", one, zero, zero, {-1, 1, 1}, zero, one, {1, 0, 0}, half, zero,
       false},
      {"mirrored scale, 0.0002 deep", one, zero, zero, {-1, 1, 1}, zero, one, {0.9998f, 0, 0},
       half, zero, true},
      {"offset centre, touching", one, zero, zero, one, {0.25f, 0, 0}, {0.5f, 1, 1},
       {1, 0, 0}, half, zero, false},
      {"offset centre, 0.0002 deep", one, zero, zero, one, {0.25f, 0, 0}, {0.5f, 1, 1},
       {0.9998f, 0, 0}, half, zero, true},
      {"turned parent carries the offset", one, zero, {0, 90, 0}, one, {0.25f, 0, 0},
       {0.5f, 1, 1}, {0, 0, -0.9998f}, half, zero, true},
      // A long block a quarter turned about Y lies along Z instead of X.
      {"long block turned, touching along its new length", one, zero, {0, 90, 0}, one, zero,
       {2, 1, 1}, {0, 0, 1.5f}, half, zero, false},
      {"long block turned, 0.0002 deep along its new length", one, zero, {0, 90, 0}, one, zero,
       {2, 1, 1}, {0, 0, 1.4998f}, half, zero, true},
      {"long block turned, touching across", one, zero, {0, 90, 0}, one, zero, {2, 1, 1},
       {1, 0, 0}, half, zero, false},
      {"long block turned, 0.0002 deep across", one, zero, {0, 90, 0}, one, zero, {2, 1, 1},
       {0.9998f, 0, 0}, half, zero, true},
  };
  // clang-format on
  Object& parent = Make("Parent");
  BoxCollider& box = AddBox("Box", Vec3(0), Vec3(1), &parent);
  for (const OverlapCase& c : cases) {
    SCOPED_TRACE(c.what);
    parent.GetTransform().SetLocalScale(c.parentScale);
    Transform& t = box.GetTransform();
    t.SetLocalPosition(c.position);
    t.SetLocalEulerAngles(c.euler);
    t.SetLocalScale(c.scale);
    box.SetCenter(c.center);
    box.SetSize(c.size);
    EXPECT_EQ(Overlap(c.queryCenter, c.queryHalf, math::Euler(c.queryEuler)).size(),
              c.overlaps ? 1u : 0u);
  }
}

TEST_F(PhysicsOverlapTest, WorldBoxFollowsTheTransformWithLossyScale) {
  Object& parent = Make("Parent");
  parent.GetTransform().SetLocalPosition({1, 2, 3});
  parent.GetTransform().SetLocalScale({2, 2, 2});
  parent.GetTransform().SetLocalEulerAngles({0, 90, 0});
  BoxCollider& box = AddBox("Box", {1, 0, 0}, Vec3(1), &parent);
  box.GetTransform().SetLocalScale({1, 3, -0.5f});
  box.SetCenter({0, 0.5f, 0});
  box.SetSize({1, 1, 2});

  const OrientedBox w = box.WorldBox();
  const Transform& t = box.GetTransform();
  const Vec3 center = t.TransformPoint(box._center);
  EXPECT_NEAR(w.center.x, center.x, 1e-5f);
  EXPECT_NEAR(w.center.y, center.y, 1e-5f);
  EXPECT_NEAR(w.center.z, center.z, 1e-5f);
  // Lossy scale (2, 6, -1) times size (1, 1, 2), halved, sign dropped.
  EXPECT_NEAR(w.halfExtents.x, 1.0f, 1e-5f);
  EXPECT_NEAR(w.halfExtents.y, 3.0f, 1e-5f);
  EXPECT_NEAR(w.halfExtents.z, 1.0f, 1e-5f);
  EXPECT_LT(math::Angle(w.orientation, t.Rotation()), 1e-3f);

  // Turned a quarter about Y, the box's x and z extents trade places in its bounds.
  const Bounds b = box.WorldBounds();
  EXPECT_NEAR(b.max.x - b.min.x, 2.0f, 1e-4f);
  EXPECT_NEAR(b.max.y - b.min.y, 6.0f, 1e-4f);
  EXPECT_NEAR(b.max.z - b.min.z, 2.0f, 1e-4f);
  EXPECT_NEAR(b.Center().y, center.y, 1e-4f);

  // The queries see the same box: just inside its top face is found, just above is not.
  const float top = center.y + 3.0f;
  EXPECT_EQ(Overlap({center.x, top + 0.0998f, center.z}, Vec3(0.1f)).size(), 1u);
  EXPECT_EQ(Overlap({center.x, top + 0.1001f, center.z}, Vec3(0.1f)).size(), 0u);
  // Moving the parent moves the box for the very next query.
  parent.GetTransform().SetLocalPosition({1, 12, 3});
  EXPECT_EQ(Overlap({center.x, top + 0.0998f, center.z}, Vec3(0.1f)).size(), 0u);
  EXPECT_EQ(Overlap({center.x, top + 10.0998f, center.z}, Vec3(0.1f)).size(), 1u);
}

TEST_F(PhysicsOverlapTest, ResultsComeInHierarchyOrder) {
  // Created in one order, placed in another: hierarchy order is what counts.
  Object& first = Make("First");
  Object& second = Make("Second");
  AddBox("C", {0.2f, 0, 0}, Vec3(1), &second);
  AddBox("A", {0, 0.2f, 0}, Vec3(1), &first);
  BoxCollider& b = AddBox("B", {0, 0, 0.2f}, Vec3(1), &first);
  // A second collider on B's object comes right after the first, in component order.
  BoxCollider& b2 = b.GetObject().AddComponent<BoxCollider>();
  EXPECT_EQ(NamesOf(Overlap(Vec3(0), Vec3(0.5f))), (Names{"A", "B", "B", "C"}));
  EXPECT_EQ(Overlap(Vec3(0), Vec3(0.5f))[2], &b2);

  // Moving C under First puts it after B; a new root collider goes last.
  world().Find("C")->GetTransform().SetParent(&first.GetTransform());
  AddBox("D", Vec3(0), Vec3(1));
  EXPECT_EQ(NamesOf(Overlap(Vec3(0), Vec3(0.5f))), (Names{"A", "B", "B", "C", "D"}));
}

TEST_F(PhysicsOverlapTest, CollidersCountOnlyWhileEnabledAndActive) {
  struct Hide {
    const char* what;
    void (*hide)(BoxCollider&, bool hidden);
  };
  const Hide ways[] = {
      {"component disabled", [](BoxCollider& c, bool h) { c.SetEnabled(!h); }},
      {"object inactive", [](BoxCollider& c, bool h) { c.GetObject().SetActive(!h); }},
      {"parent inactive",
       [](BoxCollider& c, bool h) { c.GetTransform().GetParent()->GetObject().SetActive(!h); }},
  };
  Object& parent = Make("Parent");
  BoxCollider& box = AddBox("Box", Vec3(0), Vec3(1), &parent);
  RayQuery down;
  down.origin = {0, 5, 0};
  down.direction = {0, -1, 0};
  RayHit hit;
  for (const Hide& way : ways) {
    SCOPED_TRACE(way.what);
    way.hide(box, true);
    EXPECT_TRUE(Overlap(Vec3(0), Vec3(0.5f)).empty());
    EXPECT_FALSE(physics->Raycast(down, hit));
    // Moved while hidden, it is found where it now is once it counts again.
    parent.GetTransform().SetLocalPosition({3, 0, 0});
    way.hide(box, false);
    EXPECT_TRUE(Overlap(Vec3(0), Vec3(0.5f)).empty());
    EXPECT_EQ(Overlap({3, 0, 0}, Vec3(0.5f)).size(), 1u);
    parent.GetTransform().SetLocalPosition(Vec3(0));
    EXPECT_TRUE(physics->Raycast(down, hit));
  }
  // A destroyed collider is gone from the queries at once.
  world().Destroy(box);
  EXPECT_TRUE(Overlap(Vec3(0), Vec3(0.5f)).empty());
}

TEST_F(PhysicsOverlapTest, LayerChangeIsSeenByTheVeryNextQuery) {
  BoxCollider& box = AddBox("Block", Vec3(0));
  AddBox("Neighbour", {0.5f, 0, 0});
  const std::uint32_t notSelf = ~(1u << 13);
  EXPECT_EQ(NamesOf(Overlap(Vec3(0), Vec3(0.4f), math::Identity(), notSelf)),
            (Names{"Block", "Neighbour"}));
  // A block moves itself out of the way of its own query and back, all in one go.
  box.GetObject().SetLayer(13);
  EXPECT_EQ(NamesOf(Overlap(Vec3(0), Vec3(0.4f), math::Identity(), notSelf)), (Names{"Neighbour"}));
  EXPECT_EQ(NamesOf(Overlap(Vec3(0), Vec3(0.4f), math::Identity(), 1u << 13)), (Names{"Block"}));
  box.GetObject().SetLayer(0);
  EXPECT_EQ(NamesOf(Overlap(Vec3(0), Vec3(0.4f), math::Identity(), notSelf)),
            (Names{"Block", "Neighbour"}));
  EXPECT_TRUE(Overlap(Vec3(0), Vec3(0.4f), math::Identity(), 1u << 13).empty());
}

// A level's worth of blocks, enough for the physics to file them in cells.
class PhysicsLevelTest : public PhysicsFixture {
 protected:
  static constexpr int kSide = 12;
  // Block (x, z) stands one unit high where (x + 2z) % 5 == 0.
  static int HeightAt(int x, int z) { return (x + 2 * z) % 5 == 0 ? 1 : 0; }
  void BuildLevel() {
    Object& level = Make("Level");
    for (int z = 0; z < kSide; ++z) {
      for (int x = 0; x < kSide; ++x) {
        BoxCollider& c =
            AddBox(fmt::format("{},{}", x, z), Vec3(float(x), float(HeightAt(x, z)), float(z)),
                   Vec3(0.98f), &level);
        if ((x * 7 + z) % 10 == 0) c.GetTransform().SetLocalEulerAngles({0, 90, 0});
        c.GetObject().SetLayer((x + z) % 4);
      }
    }
  }
};

TEST_F(PhysicsLevelTest, QueriesOverAWholeLevel) {
  BuildLevel();
  // A 3x3 patch of columns, found in hierarchy order (row by row).
  Names patch;
  for (int z = 4; z <= 6; ++z) {
    for (int x = 2; x <= 4; ++x) patch.push_back(fmt::format("{},{}", x, z));
  }
  EXPECT_EQ(NamesOf(Overlap({3, 0.5f, 5}, {1.4f, 2, 1.4f})), patch);
  // Straight down onto every column: the top of whichever block stands there.
  for (int z = 0; z < kSide; ++z) {
    for (int x = 0; x < kSide; ++x) {
      RayQuery q;
      q.origin = {float(x) + 0.3f, 10, float(z) - 0.2f};
      q.direction = {0, -1, 0};
      RayHit hit;
      ASSERT_TRUE(physics->Raycast(q, hit)) << x << "," << z;
      EXPECT_EQ(hit.collider->GetObject().GetName(), fmt::format("{},{}", x, z));
      EXPECT_NEAR(hit.distance, 10 - (float(HeightAt(x, z)) + 0.49f), 1e-4f);
      // The mask leaves out the block's layer: nothing else stands in that column.
      q.layerMask = ~(1u << ((x + z) % 4));
      EXPECT_FALSE(physics->Raycast(q, hit)) << x << "," << z;
    }
  }
  // Rays every which way, through and over the level: the same hit as a plain slab test of
  // every block in turn (the quarter-turned ones keep their shape).
  std::uint32_t seed = 12345;
  auto uniform = [&seed](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * float(seed >> 8) / float(1u << 24);
  };
  for (int i = 0; i < 300; ++i) {
    RayQuery q;
    q.origin = {uniform(-4, 16), uniform(0.1f, 6), uniform(-4, 16)};
    q.direction = {uniform(-1, 1), uniform(-1, 0.3f), uniform(-1, 1)};
    if (i % 10 == 0) q.direction.y = 0;  // level with the ground, across many columns
    if (i % 3 == 0) q.maxDistance = uniform(0.5f, 8);
    const Vec3 d = glm::normalize(q.direction);
    std::string expected;
    float nearest = q.maxDistance;
    for (int z = 0; z < kSide; ++z) {
      for (int x = 0; x < kSide; ++x) {
        const Vec3 c(float(x), float(HeightAt(x, z)), float(z));
        float lo = 0, hi = nearest;
        for (int a = 0; a < 3 && lo <= hi; ++a) {
          if (d[a] == 0) {
            if (std::fabs(q.origin[a] - c[a]) > 0.49f) hi = -1;
            continue;
          }
          float t1 = (c[a] - 0.49f - q.origin[a]) / d[a], t2 = (c[a] + 0.49f - q.origin[a]) / d[a];
          if (t1 > t2) std::swap(t1, t2);
          lo = std::max(lo, t1);
          hi = std::min(hi, t2);
        }
        if (lo <= hi && (expected.empty() || lo < nearest)) {
          nearest = lo;
          expected = fmt::format("{},{}", x, z);
        }
      }
    }
    RayHit hit;
    const bool got = physics->Raycast(q, hit);
    EXPECT_EQ(got ? hit.collider->GetObject().GetName() : std::string(), expected) << i;
    if (got && !expected.empty()) {
      EXPECT_NEAR(hit.distance, nearest, 1e-3f) << i;
    }
  }
}

// Queries that lie wholly off the filed area, on every side, past a corner and straddling an
// edge, find exactly what they touch.
TEST_F(PhysicsLevelTest, QueriesBesideTheLevelFindOnlyWhatTheyTouch) {
  BuildLevel();
  struct Case {
    Vec3 center;
    Vec3 half;
    Names found;
  };
  const float far = kSide + 5.0f;
  const Case cases[] = {
      {{far, 0.5f, 5}, {0.5f, 2, 0.5f}, {}},
      {{far + 40, 0.5f, kSide - 1}, {0.5f, 2, 0.5f}, {}},  // beside the last row
      {{-6, 0.5f, 5}, {0.5f, 2, 0.5f}, {}},
      {{5, 0.5f, far}, {0.5f, 2, 0.5f}, {}},
      {{5, 0.5f, -6}, {0.5f, 2, 0.5f}, {}},
      {{far, 0.5f, far}, {0.5f, 2, 0.5f}, {}},
      {{-6, 0.5f, -6}, {0.5f, 2, 0.5f}, {}},
      {{float(kSide), 0, 0}, {0.6f, 2, 0.4f}, {fmt::format("{},0", kSide - 1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.center.x << " " << c.center.z);
    EXPECT_EQ(NamesOf(Overlap(c.center, c.half)), c.found);
    BoxQuery q;
    q.center = c.center;
    q.halfExtents = c.half;
    EXPECT_EQ(physics->CheckBox(q), !c.found.empty());
  }
}

TEST_F(PhysicsLevelTest, MovedBlocksAreFoundWhereTheyAre) {
  BuildLevel();
  Object& moved = *world().Find("3,3");
  moved.GetTransform().SetLocalPosition({40, 0, 40});
  EXPECT_TRUE(Overlap({3, float(HeightAt(3, 3)), 3}, Vec3(0.3f)).empty());
  EXPECT_EQ(NamesOf(Overlap({40, 0, 40}, Vec3(0.3f))), (Names{"3,3"}));
  // A far column, then everything shifted at once: still found, still in order.
  RayQuery q;
  q.origin = {40, 10, 40};
  q.direction = {0, -1, 0};
  RayHit hit;
  ASSERT_TRUE(physics->Raycast(q, hit));
  EXPECT_EQ(hit.collider, moved.GetComponent<BoxCollider>());
  Transform& level = world().Find("Level")->GetTransform();
  level.SetLocalPosition({100, 0, 0});
  EXPECT_EQ(NamesOf(Overlap({140, 0, 40}, Vec3(0.3f))), (Names{"3,3"}));
  // Four columns around a corner, over both heights.
  const Vec3 tall(0.3f, 1.2f, 0.3f);
  EXPECT_EQ(NamesOf(Overlap({100.5f, 0.5f, 0.5f}, tall)), (Names{"0,0", "1,0", "0,1", "1,1"}));
  for (int z = 0; z < kSide; ++z) {
    for (int x = 0; x < kSide; ++x) {
      world()
          .Find(fmt::format("{},{}", x, z))
          ->GetTransform()
          .SetLocalPosition({float(x), float(HeightAt(x, z)) + 5, float(z)});
    }
  }
  EXPECT_TRUE(Overlap({100.5f, 0.5f, 0.5f}, tall).empty());
  EXPECT_EQ(NamesOf(Overlap({100.5f, 5.5f, 0.5f}, tall)), (Names{"0,0", "1,0", "0,1", "1,1"}));
}

// ---- rays ------------------------------------------------------------------------------

using PhysicsRayTest = PhysicsFixture;

TEST_F(PhysicsRayTest, NearestHitWithPointNormalAndDistance) {
  AddBox("Far", {0, 0, 6});
  AddBox("Near", {0, 0, 3});
  AddBox("Aside", {2, 0, 1});
  RayQuery q;
  q.origin = {0, 0.25f, 0};
  q.direction = {0, 0, 2};  // not unit: distances are along the normalised direction
  RayHit hit;
  ASSERT_TRUE(physics->Raycast(q, hit));
  EXPECT_EQ(hit.collider->GetObject().GetName(), "Near");
  EXPECT_FLOAT_EQ(hit.distance, 2.5f);
  EXPECT_FLOAT_EQ(hit.point.z, 2.5f);
  EXPECT_FLOAT_EQ(hit.point.y, 0.25f);
  EXPECT_NEAR(hit.normal.z, -1, 1e-6f);

  struct Limit {
    float maxDistance;
    std::uint32_t mask;
    const char* expected;  // null: no hit
  };
  const Limit limits[] = {
      {2.4f, kAllLayers, nullptr},  // short of the near box
      {2.5f, kAllLayers, "Near"},   // exactly reaching it
      {100, ~1u, nullptr},          // layer 0 masked out
  };
  for (const Limit& l : limits) {
    q.maxDistance = l.maxDistance;
    q.layerMask = l.mask;
    const bool got = physics->Raycast(q, hit);
    EXPECT_EQ(got, l.expected != nullptr) << l.maxDistance;
    if (got && l.expected) {
      EXPECT_EQ(hit.collider->GetObject().GetName(), l.expected);
    }
  }
  world().Find("Near")->SetLayer(3);
  q.layerMask = ~(1u << 3);
  ASSERT_TRUE(physics->Raycast(q, hit));
  EXPECT_EQ(hit.collider->GetObject().GetName(), "Far");

  // A turned box reports the normal of the face it was entered through, in world space.
  BoxCollider& turned = AddBox("Turned", {0, 10, 0});
  turned.GetTransform().SetLocalEulerAngles({0, 0, 30});
  RayQuery down;
  down.origin = {0, 20, 0};
  down.direction = {0, -1, 0};
  ASSERT_TRUE(physics->Raycast(down, hit));
  EXPECT_EQ(hit.collider, &turned);
  const Vec3 up = turned.GetTransform().Up();
  EXPECT_NEAR(glm::dot(hit.normal, up), 1, 1e-5f);
  EXPECT_NEAR(hit.distance, 10 - 0.5f / std::cos(glm::radians(30.0f)), 1e-5f);
}

TEST_F(PhysicsRayTest, TiesGoToTheEarlierColliderInHierarchyOrder) {
  Object& p1 = Make("P1");
  Object& p2 = Make("P2");
  // Created second but under the first root: earlier in hierarchy order.
  BoxCollider& right = AddBox("Right", {1, 0, 0}, Vec3(1), &p2);
  BoxCollider& left = AddBox("Left", {0, 0, 0}, Vec3(1), &p1);
  RayQuery q;
  q.origin = {0.5f, 5, 0};  // down the seam where the two boxes touch
  q.direction = {0, -1, 0};
  RayHit hit;
  ASSERT_TRUE(physics->Raycast(q, hit));
  EXPECT_EQ(hit.collider, &left);
  EXPECT_FLOAT_EQ(hit.distance, 4.5f);
  // Reordering the hierarchy changes who wins.
  p1.GetTransform().SetParent(&p2.GetTransform());
  ASSERT_TRUE(physics->Raycast(q, hit));
  EXPECT_EQ(hit.collider, &right);
}

TEST_F(PhysicsRayTest, RaysStartingInsideOrWithoutDirection) {
  AddBox("Around", Vec3(0), Vec3(2));
  AddBox("Beyond", {0, 0, 3});
  RayHit hit;
  RayQuery q;
  q.origin = {0.2f, 0.1f, 0};
  q.direction = {0, 0, 1};
  // Inside: hit at once, the normal against the direction.
  ASSERT_TRUE(physics->Raycast(q, hit));
  EXPECT_EQ(hit.collider->GetObject().GetName(), "Around");
  EXPECT_EQ(hit.distance, 0.0f);
  EXPECT_EQ(hit.point, q.origin);
  EXPECT_EQ(hit.normal, Vec3(0, 0, -1));
  // On the surface heading out: the box is behind, the next one is hit.
  q.origin = {0, 0, 1};
  ASSERT_TRUE(physics->Raycast(q, hit));
  EXPECT_EQ(hit.collider->GetObject().GetName(), "Beyond");
  EXPECT_FLOAT_EQ(hit.distance, 1.5f);
  q.direction = Vec3(0);
  EXPECT_FALSE(physics->Raycast(q, hit));
}

// ---- kinematic bodies ------------------------------------------------------------------

// Commands one move per physics step and notes what it reads back in the same hook.
class Driver : public Component {
 public:
  std::vector<Vec3> path;
  std::vector<Vec3> readBack;
  std::vector<bool> queryBack;  // whether a box query finds the body at its old place
  Physics* physics = nullptr;
  void FixedUpdate() override {
    auto* body = GetComponent<Rigidbody>();
    if (next >= path.size()) return;
    const Vec3 before = body->Position();
    body->MovePosition(path[next]);
    body->MoveRotation(math::Euler(0, 90.0f * float(next + 1), 0));
    readBack.push_back(body->Position());
    BoxQuery q;
    q.center = before;
    q.halfExtents = Vec3(0.1f);
    queryBack.push_back(physics->CheckBox(q));
    ++next;
  }
  std::size_t next = 0;
};

using PhysicsBodyTest = PhysicsFixture;

TEST_F(PhysicsBodyTest, MovesApplyAtTheStepAndTheTransformFollows) {
  Rigidbody& body = AddBody("Body", Vec3(0));
  BoxCollider& child = AddBox("Child", {0, 2, 0}, Vec3(1), &body.GetObject());
  Driver& driver = body.GetObject().AddComponent<Driver>();
  driver.physics = physics.get();
  driver.path = {{1, 0, 0}, {1, 0, 5}};
  PhysicsSteps(1);
  EXPECT_EQ(driver.readBack[0], Vec3(0));  // the old pose, read in the commanding hook
  EXPECT_TRUE(driver.queryBack[0]);
  EXPECT_EQ(body.Position(), Vec3(1, 0, 0));
  EXPECT_EQ(body.GetTransform().Position(), Vec3(1, 0, 0));
  EXPECT_LT(math::Angle(body.Rotation(), math::Euler(0, 90, 0)), 1e-3f);
  PhysicsSteps(1);
  EXPECT_EQ(driver.readBack[1], Vec3(1, 0, 0));
  EXPECT_TRUE(driver.queryBack[1]);
  EXPECT_EQ(body.Position(), Vec3(1, 0, 5));
  // The child collider rides along, turned with the body.
  EXPECT_EQ(NamesOf(Overlap({1, 2, 5}, Vec3(0.1f))), (Names{"Child"}));
  EXPECT_TRUE(Overlap({1, 0, 0}, Vec3(0.1f)).empty());
  EXPECT_LT(math::Angle(child.GetTransform().Rotation(), math::Euler(0, 180, 0)), 1e-3f);

  // Outside a step a command waits for the next one; the later command wins.
  body.MovePosition({7, 0, 0});
  body.MovePosition({8, 0, 0});
  EXPECT_EQ(body.Position(), Vec3(1, 0, 5));
  physics->Step();
  EXPECT_EQ(body.Position(), Vec3(8, 0, 0));
  EXPECT_EQ(child.AttachedRigidbody(), &body);
}

TEST_F(PhysicsBodyTest, MovedBoxesAreFoundWhetherOrNotTriggersWatch) {
  // With a trigger somewhere the step brings moved bodies' boxes up to date itself; without, it
  // leaves them to the next query. Queries must not tell the difference.
  for (bool watched : {false, true}) {
    SCOPED_TRACE(watched ? "a trigger elsewhere" : "no trigger");
    world().DestroyAll();
    if (watched) AddTrigger("FarZone", {50, 0, 0});
    Rigidbody& plain = AddBody("Plain", Vec3(0));
    Rigidbody& holder = AddBody("Holder", {0, 0, 3});
    AddBox("Part", {0, 2, 0}, Vec3(1), &holder.GetObject());
    physics->Step();
    EXPECT_EQ(NamesOf(Overlap(Vec3(0), Vec3(0.1f))), (Names{"Plain"}));
    for (int i = 1; i <= 3; ++i) {
      const float x = 2.0f * float(i);
      plain.MovePosition({x, 0, 0});
      holder.MovePosition({x, 0, 3});
      if (i == 2) plain.MoveRotation(math::Euler(0, 45, 0));
      physics->Step();
      EXPECT_EQ(NamesOf(Overlap({x, 0, 0}, Vec3(0.1f))), (Names{"Plain"})) << i;
      EXPECT_EQ(NamesOf(Overlap({x, 2, 3}, Vec3(0.1f))), (Names{"Part"})) << i;
      EXPECT_TRUE(Overlap({x - 2, 0, 0}, Vec3(0.1f)).empty()) << i;
    }
    // Turned 45 degrees, the plain body's box reaches further along X than half its size.
    EXPECT_EQ(NamesOf(Overlap({6.65f, 0, 0}, Vec3(0.1f))), (Names{"Plain"}));
    TakeEvents();
  }
}

TEST_F(PhysicsBodyTest, ABodyUnderAMovingBodyLandsOnItsOwnTarget) {
  Rigidbody& outer = AddBody("Outer", Vec3(0));
  Rigidbody& inner = AddBody("Inner", {0, 1, 0}, &outer.GetObject());
  // Commanded child first: the parent still moves first, so the child ends where it was told.
  inner.MovePosition({5, 5, 5});
  outer.MovePosition({2, 0, 0});
  physics->Step();
  EXPECT_EQ(outer.Position(), Vec3(2, 0, 0));
  EXPECT_NEAR(glm::distance(inner.Position(), Vec3(5, 5, 5)), 0, 1e-5f);
}

// ---- triggers --------------------------------------------------------------------------

using PhysicsTriggerTest = PhysicsFixture;

// The step sorts its pair and mover lists whatever their size; with nothing in them the lists
// hand over null pointers (clang's UBSan in the fuzz preset sees any arithmetic on those).
TEST_F(PhysicsTriggerTest, StepsWithNothingToPairFindNothing) {
  struct Case {
    const char* what;
    std::function<void()> build;
  };
  const Case cases[] = {
      {"an empty world", [] {}},
      {"a trigger alone", [this] { AddTrigger("Goal", Vec3(0)); }},
      {"a body alone", [this] { AddBody("Marker", Vec3(0)); }},
      {"a static box alone", [this] { AddBox("Wall", Vec3(0)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world().DestroyAll();
    Step();
    TakeEvents();  // the last case's objects telling of their destruction
    c.build();
    PhysicsSteps(2);
    EXPECT_TRUE(TakeEvents().empty());
    RayQuery ray;
    ray.origin = Vec3(0, 10, 0);
    ray.direction = Vec3(0, 1, 0);
    RayHit hit;
    EXPECT_FALSE(physics->Raycast(ray, hit)) << "a ray pointing away hits nothing";
  }
}

TEST_F(PhysicsTriggerTest, EnterStayEveryStepThenExit) {
  AddTrigger("Goal", Vec3(0), Vec3(2));
  Rigidbody& marker = AddBody("Marker", {5, 0, 0});
  PhysicsSteps(1);
  EXPECT_TRUE(TakeEvents().empty());
  marker.MovePosition({0.5f, 0, 0});
  PhysicsSteps(1);  // the move is applied before the pairs are found: enter in this step
  EXPECT_EQ(TakeEvents(), (Names{"Goal enter Marker", "Marker enter Goal"}));
  PhysicsSteps(3);
  EXPECT_EQ(TakeEvents(), (Names{"Goal stay Marker", "Marker stay Goal", "Goal stay Marker",
                                 "Marker stay Goal", "Goal stay Marker", "Marker stay Goal"}));
  // A frame that owes three steps runs them all, with a stay in each.
  Step(1, 0.06);  // its own step, then the clock moves on three
  Step(1, 0.0);
  Names stays;
  for (int i = 0; i < 4; ++i) stays.insert(stays.end(), {"Goal stay Marker", "Marker stay Goal"});
  EXPECT_EQ(TakeEvents(), stays);
  marker.MovePosition({1.4998f, 0, 0});  // still 0.0002 deep
  PhysicsSteps(1);
  EXPECT_EQ(TakeEvents(), (Names{"Goal stay Marker", "Marker stay Goal"}));
  marker.MovePosition({1.5f, 0, 0});  // exactly touching: out
  PhysicsSteps(1);
  EXPECT_EQ(TakeEvents(), (Names{"Goal exit Marker", "Marker exit Goal"}));
  PhysicsSteps(2);
  EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(PhysicsTriggerTest, StaysThenExitsThenEntersEachByTriggerThenOther) {
  // Roots in this order; each trigger and body under its own root so that hierarchy order
  // differs from creation order.
  Object& rootA = Make("RootA");
  Object& rootB = Make("RootB");
  Object& rootC = Make("RootC");
  AddTrigger("T2", Vec3(0), Vec3(4), &rootB);
  AddTrigger("T1", Vec3(0), Vec3(4), &rootA);
  Rigidbody& staying = AddBody("Staying", Vec3(0), &rootC);
  Rigidbody& leaving = AddBody("Leaving", Vec3(0), &rootC);
  Rigidbody& late = AddBody("Late", {9, 0, 0}, &rootC);
  Rigidbody& early = AddBody("Early", {9, 0, 0}, &rootA);  // made last, yet before Late
  PhysicsSteps(1);
  TakeEvents();
  leaving.MovePosition({9, 0, 0});
  late.MovePosition({0.5f, 0, 0});
  early.MovePosition({-0.5f, 0, 0});
  (void)staying;
  PhysicsSteps(1);
  EXPECT_EQ(TakeEvents(), (Names{
                              "T1 stay RootC/Staying",
                              "Staying stay RootA/T1",
                              "T2 stay RootC/Staying",
                              "Staying stay RootB/T2",
                              "T1 exit RootC/Leaving",
                              "Leaving exit RootA/T1",
                              "T2 exit RootC/Leaving",
                              "Leaving exit RootB/T2",
                              "T1 enter RootA/Early",
                              "Early enter RootA/T1",
                              "T1 enter RootC/Late",
                              "Late enter RootA/T1",
                              "T2 enter RootA/Early",
                              "Early enter RootB/T2",
                              "T2 enter RootC/Late",
                              "Late enter RootB/T2",
                          }));
}

TEST_F(PhysicsTriggerTest, OverlappingTriggersMakeOnePair) {
  AddTrigger("Zone", Vec3(0), Vec3(2));
  Rigidbody& probe = AddBody("Probe", {5, 0, 0});
  probe.GetComponent<BoxCollider>()->SetIsTrigger(true);
  PhysicsSteps(1);
  probe.MovePosition(Vec3(0.5f));
  PhysicsSteps(2);
  // Zone comes first in hierarchy order, so it holds the trigger's place.
  EXPECT_EQ(TakeEvents(),
            (Names{"Zone enter Probe", "Probe enter Zone", "Zone stay Probe", "Probe stay Zone"}));
}

TEST_F(PhysicsTriggerTest, PairsNeedABodyAndNeverTwoOfTheSame) {
  // Trigger and solid box overlapping, neither with a body: nothing.
  BoxCollider& box = AddBox("Crate", {0.5f, 0, 0});
  Record(box.GetObject());
  AddTrigger("Zone", Vec3(0), Vec3(2));
  PhysicsSteps(2);
  EXPECT_TRUE(TakeEvents().empty());

  // One body carrying a trigger and a solid part that overlap each other: nothing either.
  Rigidbody& body = AddBody("Cart", {10, 0, 0});
  AddTrigger("Sensor", {0.3f, 0, 0}, Vec3(1), &body.GetObject());
  PhysicsSteps(2);
  EXPECT_TRUE(TakeEvents().empty());

  // A body on the crate's parent makes the crate one of its colliders: it pairs with the zone.
  Object& holder = Make("Holder");
  box.GetTransform().SetParent(&holder.GetTransform());
  holder.AddComponent<Rigidbody>();
  PhysicsSteps(1);
  EXPECT_EQ(TakeEvents(), (Names{"Zone enter Holder/Crate", "Crate enter Zone"}));
  // And the cart, brought over, pairs its trigger with the crate and the zone (not with itself).
  body.MovePosition({0.2f, 0, 0});
  PhysicsSteps(1);
  Names got = TakeEvents();
  EXPECT_EQ(got, (Names{
                     "Zone stay Holder/Crate",
                     "Crate stay Zone",
                     "Zone enter Cart",
                     "Cart enter Zone",
                     "Zone enter Cart/Sensor",
                     "Sensor enter Zone",
                     "Sensor enter Holder/Crate",
                     "Crate enter Cart/Sensor",
                 }));
}

TEST_F(PhysicsTriggerTest, LayerTableDecidesWhichPairsCount) {
  LayerTable table;
  std::string error;
  const std::string path = std::string(TOVEL_SOURCE_DIR) + "/content/physics.json";
  ASSERT_TRUE(LayerTable::Read(path, table, error)) << error;
  physics->SetLayerTable(table);
  struct Case {
    int triggerLayer, bodyLayer;
    bool pairs;
  };
  const Case cases[] = {{9, 10, true},   {10, 9, true},  {9, 0, false}, {9, 11, false},
                        {11, 12, true},  {12, 11, true}, {8, 0, false}, {0, 8, false},
                        {13, 13, false}, {14, 0, false}, {0, 0, true},  {5, 3, true}};
  BoxCollider& zone = AddTrigger("Zone", Vec3(0), Vec3(2));
  Rigidbody& body = AddBody("Body", {5, 0, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("trigger on {}, body on {}", c.triggerLayer, c.bodyLayer));
    zone.GetObject().SetLayer(c.triggerLayer);
    body.GetObject().SetLayer(c.bodyLayer);
    body.MovePosition(Vec3(0));
    PhysicsSteps(1);
    body.MovePosition({5, 0, 0});
    PhysicsSteps(1);
    Names expected;
    if (c.pairs)
      expected = {"Zone enter Body", "Body enter Zone", "Zone exit Body", "Body exit Zone"};
    EXPECT_EQ(TakeEvents(), expected);
  }
}

// Pairs at rest are carried over from step to step; whatever changes one of the two colliders
// (its box, its kind, its layer, the layer table, the volume itself moving) must still end the
// pair at the next step, while a pair nothing touched keeps its stays.
TEST_F(PhysicsTriggerTest, PairsAtRestEndWhenEitherColliderOrTheTableChanges) {
  LayerTable apart;
  apart.Set(0, 0, false);
  struct Case {
    const char* what;
    std::function<void(BoxCollider& zone, BoxCollider& body)> change;
  };
  const Case cases[] = {
      {"the body's box moves off",
       [](BoxCollider&, BoxCollider& b) {
         b.SetCenter({4, 0, 0});
       }},
      {"the body's object is moved by its transform, not by a command",
       [](BoxCollider&, BoxCollider& b) {
         b.GetTransform().SetLocalPosition(b.GetTransform().LocalPosition() + Vec3(3, 0, 0));
       }},
      {"the zone shrinks away from the body",
       [](BoxCollider& z, BoxCollider&) {
         z.SetSize(Vec3(0.2f));
         z.SetCenter({-0.9f, 0, 0});
       }},
      {"the zone is no trigger any more",
       [](BoxCollider& z, BoxCollider&) { z.SetIsTrigger(false); }},
      {"the zone itself is moved away",
       [](BoxCollider& z, BoxCollider&) {
         z.GetTransform().SetLocalPosition(z.GetTransform().LocalPosition() + Vec3(0, 5, 0));
       }},
      {"the body goes to a layer the zone ignores",
       [](BoxCollider&, BoxCollider& b) { b.GetObject().SetLayer(1); }},
      {"the body's collider is disabled",
       [](BoxCollider&, BoxCollider& b) { b.SetEnabled(false); }},
  };
  LayerTable ignoring;
  ignoring.Set(0, 1, false);
  physics->SetLayerTable(ignoring);
  AddTrigger("Bystander", {-20, 0, 0}, Vec3(2));
  AddBody("Resting", {-20, 0, 0});
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const float x = 20.0f * float(index);
    const std::string zoneName = fmt::format("Zone{}", index),
                      bodyName = fmt::format("Body{}", index);
    ++index;
    BoxCollider& zone = AddTrigger(zoneName, {x, 0, 0}, Vec3(2));
    Rigidbody& body = AddBody(bodyName, {x + 0.5f, 0, 0});
    PhysicsSteps(1);
    PhysicsSteps(1);
    TakeEvents();
    c.change(zone, *body.GetComponent<BoxCollider>());
    PhysicsSteps(1);
    Names mine, bystander;
    for (const std::string& e : TakeEvents()) {
      if (e.find(zoneName) != std::string::npos) mine.push_back(e);
      if (e.rfind("Bystander", 0) == 0) bystander.push_back(e);
    }
    EXPECT_EQ(mine, (Names{zoneName + " exit " + bodyName, bodyName + " exit " + zoneName}));
    EXPECT_EQ(bystander, (Names{"Bystander stay Resting"}));
    zone.GetObject().SetActive(false);
    body.GetObject().SetActive(false);
    PhysicsSteps(1);
    TakeEvents();
  }
  // A new table is a change to every pair at once.
  BoxCollider& zone = AddTrigger("Late", {-40, 0, 0}, Vec3(2));
  AddBody("Inside", {-40, 0, 0});
  PhysicsSteps(2);
  TakeEvents();
  physics->SetLayerTable(apart);
  PhysicsSteps(1);
  EXPECT_EQ(TakeEvents(), (Names{"Bystander exit Resting", "Resting exit Bystander",
                                 "Late exit Inside", "Inside exit Late"}));
  (void)zone;
}

TEST_F(PhysicsTriggerTest, DeactivatedColliderLeavesAtTheNextStepStillReadable) {
  struct Way {
    const char* what;
    void (*leave)(BoxCollider&);
    Names expected;  // after the next step
  };
  const Way ways[] = {
      {"object deactivated",
       [](BoxCollider& c) { c.GetObject().SetActive(false); },
       {"Zone exit Cart/Marker"}},
      {"parent deactivated",
       [](BoxCollider& c) { c.GetTransform().GetParent()->GetObject().SetActive(false); },
       {"Zone exit Cart/Marker"}},
      // The marker's object is still active, so its recorder hears the exit too.
      {"collider disabled",
       [](BoxCollider& c) { c.SetEnabled(false); },
       {"Zone exit Cart/Marker", "Marker exit Zone"}},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    world().DestroyAll();
    TakeEvents();
    AddTrigger("Zone", Vec3(0), Vec3(2));
    Rigidbody& cart = AddBody("Cart", {0, 5, 0});
    BoxCollider& marker = AddBox("Marker", {0, -5, 0}, Vec3(1), &cart.GetObject());
    Record(marker.GetObject());
    PhysicsSteps(1);
    EXPECT_EQ(TakeEvents(), (Names{"Zone enter Cart/Marker", "Marker enter Zone"}));
    way.leave(marker);
    EXPECT_TRUE(TakeEvents().empty());  // nothing until the step
    PhysicsSteps(1);
    EXPECT_EQ(TakeEvents(), way.expected);
    PhysicsSteps(1);
    EXPECT_TRUE(TakeEvents().empty());
  }
}

TEST_F(PhysicsTriggerTest, DestroyedColliderExitsAtOnceBeforeItsDestroyHook) {
  struct Way {
    const char* what;
    void (*destroy)(World&, BoxCollider&);
    Names expected;
  };
  const Way ways[] = {
      {"collider destroyed",
       [](World& w, BoxCollider& c) { w.Destroy(c); },
       {"Zone exit Cart/Marker", "Marker exit Zone"}},
      {"object destroyed",
       [](World& w, BoxCollider& c) { w.Destroy(c.GetObject()); },
       {"Zone exit Cart/Marker", "Marker exit Zone", "Marker destroyed"}},
      // Children go first, so the marker's exit comes before the cart's own.
      {"parent destroyed",
       [](World& w, BoxCollider& c) { w.Destroy(c.GetTransform().GetParent()->GetObject()); },
       {"Zone exit Cart/Marker", "Marker exit Zone", "Marker destroyed", "Zone exit Cart",
        "Cart exit Zone", "Cart destroyed"}},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    world().DestroyAll();
    TakeEvents();
    AddTrigger("Zone", Vec3(0), Vec3(2));
    Rigidbody& cart = AddBody("Cart", {0, 0.5f, 0});
    BoxCollider& marker = AddBox("Marker", {0, -1, 0}, Vec3(1), &cart.GetObject());
    Record(marker.GetObject());
    PhysicsSteps(1);
    TakeEvents();
    way.destroy(world(), marker);
    EXPECT_EQ(TakeEvents(), way.expected);
    PhysicsSteps(1);
    // The cart's own collider stays on, unless it went with its object.
    Names after;
    if (world().Find("Cart")) after = {"Zone stay Cart", "Cart stay Zone"};
    EXPECT_EQ(TakeEvents(), after);
  }
}

TEST_F(PhysicsTriggerTest, ANewColliderInTheSamePlaceEntersAfresh) {
  AddTrigger("Zone", Vec3(0), Vec3(2));
  for (int round = 0; round < 3; ++round) {
    Rigidbody& body = AddBody("Visitor", Vec3(0));
    PhysicsSteps(1);
    EXPECT_EQ(TakeEvents(), (Names{"Zone enter Visitor", "Visitor enter Zone"})) << round;
    world().Destroy(body.GetObject());
    EXPECT_EQ(TakeEvents(), (Names{"Zone exit Visitor", "Visitor exit Zone", "Visitor destroyed"}));
    Step(1, 0.0);  // the frame's end frees the memory, which the next visitor may reuse
  }
}

TEST_F(PhysicsTriggerTest, CallbacksMayDestroyWhatIsStillToBeTold) {
  // The zone's recorder destroys every visitor it hears about; the visitors' pending events are
  // settled without being told twice or after their exit.
  class Destroyer : public Component {
   public:
    std::vector<std::string>* log = nullptr;
    void OnTriggerEnter(BoxCollider& other) override {
      log->push_back("destroying " + other.GetObject().GetName());
      GetObject().GetWorld().Destroy(other.GetObject());
    }
  };
  BoxCollider& zone = AddTrigger("Zone", Vec3(0), Vec3(4));
  zone.GetObject().AddComponent<Destroyer>().log = &events;
  AddBody("A", {9, 0, 0});
  AddBody("B", {9, 0, 0});
  PhysicsSteps(1);
  world().Find("A")->GetComponent<Rigidbody>()->MovePosition(Vec3(0));
  world().Find("B")->GetComponent<Rigidbody>()->MovePosition(Vec3(0));
  PhysicsSteps(1);
  EXPECT_EQ(TakeEvents(), (Names{
                              "Zone enter A",
                              "destroying A",
                              "Zone exit A",
                              "A exit Zone",
                              "A destroyed",
                              "Zone enter B",
                              "destroying B",
                              "Zone exit B",
                              "B exit Zone",
                              "B destroyed",
                          }));
  PhysicsSteps(1);
  EXPECT_TRUE(TakeEvents().empty());
}

// ---- the layer table -------------------------------------------------------------------

class PhysicsLayerTableTest : public ::testing::Test {
 protected:
  // A folder of the test's own: tests of another build may run at the same time.
  std::string Write(const std::string& text) { return folder.Write("physics.json", text); }
  testing::TempFolder folder;
};

TEST_F(PhysicsLayerTableTest, ListedLayersInteractOnlyWithWhatBothSidesList) {
  LayerTable table;
  EXPECT_TRUE(table.Interacts(0, 31));
  std::string error;
  ASSERT_TRUE(LayerTable::Read(Write(R"({"interactions": {"9": [10], "10": [9, 3], "8": []}})"),
                               table, error))
      << error;
  EXPECT_TRUE(table.Interacts(9, 10));
  EXPECT_TRUE(table.Interacts(10, 9));
  EXPECT_TRUE(table.Interacts(10, 3));  // 10 lists 3, and 3, unlisted, meets anyone
  EXPECT_TRUE(table.Interacts(3, 10));
  EXPECT_FALSE(table.Interacts(9, 3));
  EXPECT_TRUE(table.Interacts(3, 3));
  EXPECT_FALSE(table.Interacts(9, 9));
  EXPECT_FALSE(table.Interacts(9, 0));
  EXPECT_FALSE(table.Interacts(8, 8));
  EXPECT_TRUE(table.Interacts(0, 31));
  table.Set(0, 31, false);
  EXPECT_FALSE(table.Interacts(31, 0));
}

TEST_F(PhysicsLayerTableTest, ErrorsNameTheFileAndTheEntry) {
  struct Case {
    const char* text;  // null: no file at all
    const char* message;
  };
  const Case cases[] = {
      {nullptr, "cannot read"},
      {"{", "line 1"},
      {"[]", "expects an object"},
      {"{}", "missing \"interactions\""},
      {R"({"interactions": {}, "layers": 3})", "layers: unknown member"},
      {R"({"interactions": [9]})", "interactions: expects an object"},
      {R"({"interactions": {"x": []}})", "interactions.x: \"x\" is not a layer"},
      {R"({"interactions": {"32": []}})", "\"32\" is not a layer"},
      {R"({"interactions": {"09": []}})", "\"09\" is not a layer"},
      {R"({"interactions": {"9": 10}})", "expects an array of layers, got 10"},
      {R"({"interactions": {"9": [10, 40]}})", "[\"9\"][1]: expects a layer (0 to 31), got 40"},
      {R"({"interactions": {"9": [-1]}})", "got -1"},
      {R"({"interactions": {"9": ["10"]}})", "got \"10\""},
      {R"({"interactions": {"9": [1.5]}})", "got 1.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(no file)");
    std::string path = c.text ? Write(c.text) : ::testing::TempDir() + "no-such-layers.json";
    LayerTable table;
    table.Set(1, 2, false);
    std::string error;
    EXPECT_FALSE(LayerTable::Read(path, table, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_FALSE(table.Interacts(1, 2));  // left as it was
    EXPECT_TRUE(table.Interacts(1, 3));
  }
}

// ---- the physics' own life -------------------------------------------------------------

using PhysicsLifeTest = PhysicsFixture;

TEST_F(PhysicsLifeTest, CurrentPhysicsAndCollidersMadeBeforeIt) {
  EXPECT_EQ(Physics::Current(), physics.get());
  physics.reset();
  EXPECT_EQ(Physics::Current(), nullptr);
  AddTrigger("Zone", Vec3(0), Vec3(2));
  Rigidbody& body = AddBody("Body", {0.5f, 0, 0});
  BoxCollider& hidden = AddBox("Hidden", Vec3(0));
  hidden.SetEnabled(false);
  PhysicsSteps(1);  // no physics: no stage, no callbacks
  EXPECT_TRUE(TakeEvents().empty());
  body.MovePosition({0.25f, 0, 0});
  physics = std::make_unique<Physics>(runtime());
  EXPECT_EQ(Physics::Current(), physics.get());
  EXPECT_EQ(NamesOf(Overlap(Vec3(0), Vec3(0.1f))), (Names{"Zone", "Body"}));
  PhysicsSteps(1);
  EXPECT_EQ(body.Position(), Vec3(0.25f, 0, 0));  // the waiting command was picked up
  EXPECT_EQ(TakeEvents(), (Names{"Zone enter Body", "Body enter Zone"}));
  hidden.SetEnabled(true);
  EXPECT_EQ(NamesOf(Overlap(Vec3(0), Vec3(0.1f))), (Names{"Zone", "Body", "Hidden"}));
}

}  // namespace
}  // namespace tovel
