// Box overlap decided by the physics, case by case, against an exact double-precision
// separating-axis reference. One collider is moved from case to case (creating a hundred
// thousand objects would measure the scene graph, not the physics) and a query box is placed
// around it: anywhere, on the block grid, or within a hair of touching. Only the cases where
// the reference itself lies within 1e-5 of the overlap threshold are left out, since float
// rounding may fairly go either way there; boxes touching by less than the epsilon are
// compared, so the epsilon itself is checked.

#include <cmath>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/CrossCheckReference.h"
#include "platform/physics/Physics.h"
#include "support/Harness.h"

namespace tovel {
namespace {

using xcheck::Describe;
using xcheck::DVec;
using xcheck::RefBox;
using xcheck::Rng;

constexpr int kCasesPerFamily = 40000;
constexpr int kReportedFailures = 10;
// Where the idle subject waits, far from every query.
const Vec3 kParked{500, 500, 500};

// One collider and the objects that carry it.
struct Subject {
  Object* parent = nullptr;  // null for the collider on a root object
  Object* object = nullptr;
  BoxCollider* collider = nullptr;
};

struct Tally {
  int checked = 0;
  int overlapping = 0;
  int skipped = 0;
  int failures = 0;
};

class CrossCheckTest : public testing::RuntimeTest {
 protected:
  Subject MakeSubject(const char* name, bool nested) {
    Subject s;
    if (nested) s.parent = &Make(std::string(name) + "Parent");
    s.object = &Make(name, s.parent);
    s.collider = &s.object->AddComponent<BoxCollider>();
    Park(s);
    return s;
  }

  static void Park(Subject& s) {
    Transform& t = s.parent ? s.parent->GetTransform() : s.object->GetTransform();
    t.SetLocalPosition(kParked);
  }

  // Checks our answer for one query against the subject, and the subject's world box.
  void Check(const char* family, int index, Physics& physics, const Subject& s,
             const BoxQuery& query, Tally& tally) {
    const RefBox a = xcheck::ColliderBox(*s.collider);
    const RefBox b = xcheck::FromQuery(query);
    const double separation = xcheck::Separation(a, b);
    const bool ours = physics.CheckBox(query);
    physics.OverlapBox(query, _found);

    std::ostringstream context;
    context << family << " case " << index << ": reference separation " << separation
            << "\n  collider " << Describe(a) << "\n  " << Describe(query) << "\n  object layer "
            << s.object->GetLayer() << " local position "
            << Describe(xcheck::ToD(s.object->GetTransform().LocalPosition())) << " rotation "
            << Describe(s.object->GetTransform().LocalRotation()) << " scale "
            << Describe(xcheck::ToD(s.object->GetTransform().LocalScale()));
    if (s.parent) {
      context << "\n  parent local position "
              << Describe(xcheck::ToD(s.parent->GetTransform().LocalPosition())) << " rotation "
              << Describe(s.parent->GetTransform().LocalRotation()) << " scale "
              << Describe(xcheck::ToD(s.parent->GetTransform().LocalScale()));
    }
    context << "\n  collider centre " << Describe(xcheck::ToD(s.collider->_center)) << " size "
            << Describe(xcheck::ToD(s.collider->_size));

    bool consistent = _found.size() <= 1 && (_found.empty() || _found[0] == s.collider) &&
                      ours == !_found.empty();
    CheckWorldBox(s, a, context.str(), tally);

    if ((query.layerMask >> s.object->GetLayer() & 1u) == 0) {
      // The mask leaves the collider out whatever the geometry says.
      if (ours || !consistent) Fail(tally, context.str() + "\n  masked out, yet reported");
      return;
    }
    if (!consistent) {
      Fail(tally, context.str() + "\n  check and overlap disagree: check " +
                      (ours ? "true" : "false") + ", overlap found " +
                      std::to_string(_found.size()));
      return;
    }
    if (xcheck::NearThreshold(separation)) {
      ++tally.skipped;
      return;
    }
    ++tally.checked;
    const bool expected = xcheck::RefOverlaps(separation);
    if (expected) ++tally.overlapping;
    if (ours != expected) {
      Fail(tally, context.str() + "\n  ours says " + (ours ? "overlap" : "no overlap") +
                      ", the reference " + (expected ? "overlap" : "no overlap"));
    }
  }

  // The collider's own report of its world box agrees with the reference composition.
  void CheckWorldBox(const Subject& s, const RefBox& ref, const std::string& context,
                     Tally& tally) {
    const RefBox ours = xcheck::FromOriented(s.collider->WorldBox());
    const double scale = 1.0 + glm::length(ref.center);
    bool same = glm::length(ours.center - ref.center) < 1e-5 * scale &&
                glm::length(ours.half - ref.half) < 1e-5 * scale;
    // A box is the same box with any of its axes reversed.
    for (int i = 0; i < 3; ++i) {
      same = same && std::fabs(glm::dot(ours.axes[i], ref.axes[i])) > 1 - 1e-5;
    }
    DVec lo, hi;
    xcheck::BoundsOf(ref, lo, hi);
    const Bounds bounds = s.collider->WorldBounds();
    same = same && glm::length(xcheck::ToD(bounds.min) - lo) < 1e-5 * scale &&
           glm::length(xcheck::ToD(bounds.max) - hi) < 1e-5 * scale;
    if (!same) {
      Fail(tally, context + "\n  world box reported as " + Describe(ours) + ", bounds " +
                      Describe(xcheck::ToD(bounds.min)) + " to " +
                      Describe(xcheck::ToD(bounds.max)));
    }
  }

  static void Fail(Tally& tally, const std::string& message) {
    if (++tally.failures <= kReportedFailures) ADD_FAILURE() << message;
  }

  static void Report(const char* family, const Tally& tally) {
    if (tally.failures > kReportedFailures) {
      ADD_FAILURE() << family << ": " << tally.failures - kReportedFailures
                    << " more disagreements not shown";
    }
    std::cout << "[ cross-check ] " << family << ": " << tally.checked << " cases compared ("
              << tally.overlapping << " overlapping), " << tally.skipped
              << " within 1e-5 of the threshold left out\n";
  }

  static std::uint32_t Mask(Rng& rng, int layer) {
    // Now and then a mask that leaves the collider's own layer out.
    return rng.Int(0, 15) == 0 ? ~(1u << layer) : kAllLayers;
  }

  // A general pose: any rotation, non-uniform and sometimes mirrored scale; the parent, when
  // there is one, scales uniformly so that the lossy scale is the exact world scale.
  static void PlaceGeneral(Rng& rng, Subject& s) {
    if (s.parent) {
      Transform& p = s.parent->GetTransform();
      p.SetLocalPosition(rng.InCube(1));
      p.SetLocalRotation(rng.Rotation());
      const float u = float(rng.Range(0.5, 1.5)) * (rng.Chance(0.1) ? -1.0f : 1.0f);
      p.SetLocalScale(Vec3(u));
    }
    Transform& t = s.object->GetTransform();
    t.SetLocalPosition(rng.InCube(1));
    t.SetLocalRotation(rng.Rotation());
    Vec3 scale;
    for (int i = 0; i < 3; ++i) {
      scale[i] = float(rng.Range(0.4, 1.6)) * (rng.Chance(0.1) ? -1.0f : 1.0f);
    }
    t.SetLocalScale(scale);
    s.collider->SetCenter(rng.InCube(0.3));
    s.collider->SetSize(
        Vec3(float(rng.Range(0.1, 2)), float(rng.Range(0.1, 2)), float(rng.Range(0.1, 2))));
    s.object->SetLayer(rng.Int(0, 31));
  }

  // A block of the level: a whole cell, quarter turns, half extents a little under half a cell.
  static void PlaceGrid(Rng& rng, Subject& s) {
    Vec3 cell(float(rng.Int(-3, 3)), float(rng.Int(-3, 3)), float(rng.Int(-3, 3)));
    Transform& t = s.object->GetTransform();
    if (s.parent) {
      // A block under a turned holder, as the level's prefabs place their parts.
      Transform& p = s.parent->GetTransform();
      p.SetLocalPosition(cell);
      p.SetLocalRotation(math::Euler(0, 90.0f * float(rng.Int(0, 3)), 0));
      p.SetLocalScale(Vec3(1));
      cell = Vec3(0);
    }
    t.SetLocalPosition(cell);
    t.SetLocalRotation(rng.QuarterTurns());
    if (rng.Chance(0.1)) {
      // Nearly but not quite on the grid: must not be taken for an aligned block.
      const double degrees = std::pow(10.0, rng.Range(-4, 0));
      t.SetLocalRotation(math::AngleAxis(float(degrees), xcheck::ToF(rng.Direction())) *
                         t.LocalRotation());
    }
    t.SetLocalScale(Vec3(1));
    const float halves[] = {0.49f, 0.49f, 0.5f, 0.45f, 0.495f};
    const float h = halves[rng.Int(0, 4)];
    Vec3 center(0), size(2 * h);
    if (rng.Chance(0.2)) {
      // A two-cell pillar.
      center.y = 0.5f;
      size.y = 2 * h + 1;
    }
    s.collider->SetCenter(center);
    s.collider->SetSize(size);
    s.object->SetLayer(rng.Int(0, 3));
  }

  std::vector<BoxCollider*> _found;
};

TEST_F(CrossCheckTest, GeneralBoxesAgreeWithTheSeparatingAxisReference) {
  Physics physics(runtime());
  Subject subjects[2] = {MakeSubject("Rooted", false), MakeSubject("Nested", true)};
  Rng rng(0x5eed0001);
  Tally tally;
  for (int i = 0; i < kCasesPerFamily; ++i) {
    Subject& s = subjects[i & 1];
    PlaceGeneral(rng, s);
    // Queries see a move at once; the step must not disturb that either.
    if (i % 3 == 0) physics.Step();
    const RefBox a = xcheck::ColliderBox(*s.collider);
    BoxQuery q;
    q.center = xcheck::ToF(a.center) + rng.InCube(1.8);
    q.halfExtents =
        Vec3(float(rng.Range(0.05, 1.2)), float(rng.Range(0.05, 1.2)), float(rng.Range(0.05, 1.2)));
    q.orientation = rng.Rotation();
    q.layerMask = Mask(rng, s.object->GetLayer());
    Check("general", i, physics, s, q, tally);
    Park(s);
  }
  Report("general", tally);
  world().DestroyAll();
}

TEST_F(CrossCheckTest, GridBlocksAgreeWithTheSeparatingAxisReference) {
  Physics physics(runtime());
  Subject subjects[2] = {MakeSubject("Block", false), MakeSubject("Part", true)};
  Rng rng(0x5eed0002);
  Tally tally;
  for (int i = 0; i < kCasesPerFamily; ++i) {
    Subject& s = subjects[i % 4 == 3 ? 1 : 0];
    PlaceGrid(rng, s);
    // Queries see a move at once; the step must not disturb that either.
    if (i % 3 == 0) physics.Step();
    const Vec3 at =
        s.parent ? s.parent->GetTransform().Position() : s.object->GetTransform().Position();
    BoxQuery q;
    const Vec3 cells(float(rng.Int(-1, 1)), float(rng.Int(-1, 1)), float(rng.Int(-1, 1)));
    q.center = at + cells + rng.InCube(0.04);
    const float halves[] = {0.49f, 0.49f, 0.5f, 0.45f, 0.3f, 0.499f};
    q.halfExtents = Vec3(halves[rng.Int(0, 5)]);
    q.orientation = rng.QuarterTurns();
    if (rng.Chance(0.1)) {
      // Slightly off the grid, as a block on its way to a cell.
      q.orientation =
          math::AngleAxis(float(rng.Range(-2, 2)), xcheck::ToF(rng.Direction())) * q.orientation;
    }
    q.layerMask = Mask(rng, s.object->GetLayer());
    Check("grid", i, physics, s, q, tally);
    Park(s);
  }
  Report("grid", tally);
  world().DestroyAll();
}

TEST_F(CrossCheckTest, NearlyTouchingBoxesAgreeWithTheSeparatingAxisReference) {
  Physics physics(runtime());
  Subject subjects[2] = {MakeSubject("Rooted", false), MakeSubject("Nested", true)};
  Rng rng(0x5eed0003);
  Tally tally;
  for (int i = 0; i < kCasesPerFamily; ++i) {
    Subject& s = subjects[i & 1];
    const bool aligned = i % 3 == 2;
    BoxQuery q;
    DVec dir;
    if (aligned) {
      // Quarter-turned boxes closing in along a cell axis, face to face or nearly.
      PlaceGrid(rng, s);
      q.orientation = rng.QuarterTurns();
      q.halfExtents = Vec3(float(rng.Range(0.3, 0.5)));
      dir = DVec(0);
      dir[rng.Int(0, 2)] = rng.Chance(0.5) ? 1 : -1;
      if (rng.Chance(0.3)) dir = glm::normalize(dir + rng.Direction() * 0.3);
    } else {
      PlaceGeneral(rng, s);
      q.orientation = rng.Rotation();
      q.halfExtents = Vec3(float(rng.Range(0.05, 1.2)), float(rng.Range(0.05, 1.2)),
                           float(rng.Range(0.05, 1.2)));
      dir = rng.Direction();
    }
    // Queries see a move at once; the step must not disturb that either.
    if (i % 3 == 0) physics.Step();
    const RefBox a = xcheck::ColliderBox(*s.collider);
    // Bisect for the distance along `dir` at which the query box just touches the collider.
    RefBox b = xcheck::FromQuery(q);
    double inside = 0, outside = 2 * (glm::length(a.half) + glm::length(b.half)) + 1;
    for (int k = 0; k < 80; ++k) {
      const double mid = 0.5 * (inside + outside);
      b.center = a.center + dir * mid;
      (xcheck::Separation(a, b) < 0 ? inside : outside) = mid;
    }
    const double reach = (i / 2) % 2 ? 0.03 : 0.001;
    q.center = xcheck::ToF(a.center + dir * (inside + rng.Range(-reach, reach)));
    q.layerMask = Mask(rng, s.object->GetLayer());
    Check(aligned ? "near-touching (aligned)" : "near-touching", i, physics, s, q, tally);
    Park(s);
  }
  Report("near-touching", tally);
  world().DestroyAll();
}

}  // namespace
}  // namespace tovel
