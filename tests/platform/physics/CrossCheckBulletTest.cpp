// The physics against Bullet on random worlds: the same boxes in a btCollisionWorld, the same
// ray casts, box overlaps, box checks and trigger steps. Bullet is float and approximate in
// its own ways (its ray cast stops up to 0.01 short; its box-box detector is exact except
// right at touching), so every answer is also held against the exact double-precision
// reference, which decides where each tolerance applies: a case is left out of a comparison
// only where the reference says rounding could fairly change it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/GameTypes.h"
#include "bench/platform/physics/LevelWorld.h"
#include "platform/assets/Assets.h"
#include "platform/core/Registry.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/BulletOracle.h"
#include "platform/physics/CrossCheckReference.h"
#include "platform/physics/LayerTable.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "support/Harness.h"

namespace tovel {
namespace {

using xcheck::BulletScene;
using xcheck::Describe;
using xcheck::DVec;
using xcheck::RefBox;
using xcheck::Rng;

constexpr int kWorlds = 50;
constexpr int kQueriesPerWorld = 220;
constexpr int kStepsPerWorld = 220;
constexpr int kReportedFailures = 10;
constexpr double kInf = std::numeric_limits<double>::infinity();
// Within this of touching, Bullet's float detector may go either way.
constexpr double kBulletBand = 1e-3;
// Bullet's ray cast against a box stops once it is within 0.01 of the surface (a distance to
// the box, not along the ray): it may report a box the ray passes within 0.01 of, and stop short
// by 0.01 over the cosine of the angle of incidence. So for Bullet every box is taken as grown
// by this much: the ray may hit it when it hits the grown box, and Bullet's distance lies
// between the grown box's and the exact one's.
constexpr double kBulletRayReach = 0.011;

// A collider that counts, with its exact world box.
struct Live {
  BoxCollider* collider = nullptr;
  RefBox box;
  int layer = 0;
};

struct Failures {
  int count = 0;
  void Add(const std::string& message) {
    if (++count <= kReportedFailures) ADD_FAILURE() << message;
  }
  void Report(const char* what) const {
    if (count > kReportedFailures) {
      ADD_FAILURE() << what << ": " << count - kReportedFailures << " more disagreements not shown";
    }
  }
};

class CrossCheckBulletTest : public testing::RuntimeTest {
 protected:
  CrossCheckBulletTest() {
    RegisterAllTypes(_gameTypes);
    RegisterEngineAssetKinds(_assets);
  }

  // Every fifth world is one of the game's: a generated level built from the real prefabs (every
  // block a body with its trigger), with some blocks pushed off their cells or turned a little,
  // so resting, moved and turned bodies all meet the queries.
  void BuildWorld(int w, Rng& rng) {
    _centre = Vec3(0);
    _layerShift = 0;
    if (w % 5 != 4) {
      BuildQueryWorld(rng);
      return;
    }
    const int sizes[] = {4, 30, 100};
    LevelFile level;
    std::string error;
    ASSERT_TRUE(bench::BuildLevel(sizes[(w / 5) % 3], world(), _gameTypes, &_assets, _content,
                                  level, error))
        << error;
    _centre = Vec3(float(level.width - 1) * 0.5f, 0, float(level.depth - 1) * 0.5f);
    _layerShift = 8;
    for (const LevelBlock& b : level.blocks) {
      Object* o = world().Find(b.name);
      ASSERT_NE(o, nullptr);
      if (rng.Chance(0.2)) {
        o->GetTransform().SetLocalPosition(
            o->GetTransform().LocalPosition() +
            Vec3(float(rng.Range(-0.6, 0.6)), 0, float(rng.Range(-0.6, 0.6))));
      }
      if (rng.Chance(0.1)) o->GetTransform().SetLocalRotation(rng.Rotation());
    }
  }

  // A level's worth of blocks on the grid plus scattered boxes of every shape, some nested,
  // some doubled up on one object, some switched off.
  void BuildQueryWorld(Rng& rng) {
    std::vector<Object*> uniform;  // objects that may take children (uniform scale)
    for (int x = -3; x <= 3; ++x) {
      for (int z = -3; z <= 3; ++z) {
        if (!rng.Chance(0.6)) continue;
        Object& block = Make("Block");
        block.GetTransform().SetLocalPosition(
            Vec3(float(x), rng.Chance(0.3) ? 1.0f : 0.0f, float(z)));
        if (rng.Chance(0.1)) block.GetTransform().SetLocalRotation(math::Euler(0, 90, 0));
        block.SetLayer(rng.Int(0, 3));
        block.AddComponent<BoxCollider>()._size = Vec3(0.98f);
        uniform.push_back(&block);
        if (rng.Chance(0.08)) {
          // A second block in the same cell: rays tie on it exactly, and the earlier one wins.
          Object& twin = Make("Twin");
          twin.GetTransform().SetLocalPosition(block.GetTransform().LocalPosition());
          twin.GetTransform().SetLocalRotation(block.GetTransform().LocalRotation());
          twin.SetLayer(rng.Int(0, 3));
          twin.AddComponent<BoxCollider>()._size = Vec3(0.98f);
        }
        if (rng.Chance(0.15)) {
          Object& part = Make("Part", &block);
          part.GetTransform().SetLocalPosition(Vec3(0, 0.75f, 0));
          part.SetLayer(rng.Int(0, 3));
          part.AddComponent<BoxCollider>()._size = Vec3(0.6f, 0.5f, 0.6f);
        }
      }
    }
    for (int i = 0; i < 18; ++i) {
      Object* parent = nullptr;
      if (!uniform.empty() && rng.Chance(0.25))
        parent = uniform[std::size_t(rng.Int(0, int(uniform.size()) - 1))];
      Object& o = Make("Piece", parent);
      Transform& t = o.GetTransform();
      t.SetLocalPosition(parent ? rng.InCube(1.5) : rng.InCube(4) + Vec3(0, 1, 0));
      t.SetLocalRotation(rng.Rotation());
      if (rng.Chance(0.4)) {
        t.SetLocalScale(Vec3(float(rng.Range(0.6, 1.4))));
        uniform.push_back(&o);
      } else {
        t.SetLocalScale(Vec3(float(rng.Range(0.5, 1.5)), float(rng.Range(0.5, 1.5)),
                             float(rng.Range(0.5, 1.5)) * (rng.Chance(0.1) ? -1.0f : 1.0f)));
      }
      o.SetLayer(rng.Int(0, 3));
      const int colliders = rng.Chance(0.15) ? 2 : 1;
      for (int k = 0; k < colliders; ++k) {
        BoxCollider& c = o.AddComponent<BoxCollider>();
        c._center = rng.InCube(0.5);
        c._size =
            Vec3(float(rng.Range(0.2, 2)), float(rng.Range(0.2, 2)), float(rng.Range(0.2, 2)));
      }
    }
    // Switched off: their colliders must not count.
    for (Object* o : std::vector<Object*>(world().HierarchyOrder())) {
      if (rng.Chance(0.04)) o->SetActive(false);
      for (std::size_t k = 0; k < o->ComponentCount(); ++k) {
        if (rng.Chance(0.05)) o->GetComponentAt(k).SetEnabled(false);
      }
    }
  }

  // Every collider that counts, in hierarchy order.
  std::vector<Live> Collect() {
    std::vector<Live> out;
    for (Object* o : world().HierarchyOrder()) {
      if (!o->ActiveInHierarchy()) continue;
      for (std::size_t k = 0; k < o->ComponentCount(); ++k) {
        auto* c = dynamic_cast<BoxCollider*>(&o->GetComponentAt(k));
        if (c && c->IsActiveAndEnabled())
          out.push_back({c, xcheck::ColliderBox(*c), o->GetLayer()});
      }
    }
    return out;
  }

  std::uint32_t RandomMask(Rng& rng) const {
    if (rng.Chance(0.5)) return kAllLayers;
    // Any subset of the layers in use (four, or the level's seven), none too.
    return _layerShift ? std::uint32_t(rng.Int(0, 127)) << _layerShift
                       : std::uint32_t(rng.Int(0, 15));
  }

  // A query box: a cell-sized box on the grid, or any box.
  BoxQuery RandomQuery(Rng& rng) const {
    BoxQuery q;
    if (rng.Chance(0.5)) {
      q.center = Vec3(float(rng.Int(-3, 3)), float(rng.Int(0, 1)), float(rng.Int(-3, 3))) +
                 rng.InCube(0.05) + _centre;
      const float halves[] = {0.49f, 0.45f, 0.3f, 0.6f, 0.5f};
      q.halfExtents = Vec3(halves[rng.Int(0, 4)]);
      q.orientation =
          rng.Chance(0.8) ? math::Euler(0, 90.0f * float(rng.Int(0, 3)), 0) : rng.QuarterTurns();
    } else {
      q.center = rng.InCube(4) + Vec3(0, 1, 0) + _centre;
      q.halfExtents = Vec3(float(rng.Range(0.05, 1.5)), float(rng.Range(0.05, 1.5)),
                           float(rng.Range(0.05, 1.5)));
      q.orientation = rng.Rotation();
    }
    q.layerMask = RandomMask(rng);
    return q;
  }

  Registry _gameTypes;
  std::string _content = std::string(TOVEL_SOURCE_DIR) + "/content";
  Assets _assets{_content};
  Vec3 _centre{0, 0, 0};  // the middle of the world's blocks
  int _layerShift = 0;    // the first layer in use
};

struct RayTruth {
  int winner = -1;  // the nearest certain hit within reach
  xcheck::RefRayHit hit;
  double earliest = 0;          // where the ray meets the winner grown by `grow`
  bool ambiguous = false;       // rounding within the tolerances could change the answer
  std::vector<int> candidates;  // every box the ray might hit within reach
};

// What the ray must hit, and whether rounding could change it: a box counts as certainly hit
// when the ray still hits it shrunk by `grow`, and as possibly hit when it hits it grown by
// `grow`; distances within `tol` of each other or of the reach are a toss-up.
RayTruth ResolveRay(const std::vector<Live>& live, const std::function<bool(int)>& accept, DVec o,
                    DVec u, double reach, double grow, double tol) {
  RayTruth t;
  struct Candidate {
    int index;
    double earliest;
  };
  std::vector<Candidate> candidates;
  double best = kInf;
  for (int i = 0; i < int(live.size()); ++i) {
    if (!accept(i)) continue;
    const RefBox& b = live[std::size_t(i)].box;
    const xcheck::RefRayHit grown = xcheck::RayBox(b, o, u, kInf, grow);
    if (!grown.hit || grown.distance > reach + tol) continue;
    candidates.push_back({i, grown.distance});
    t.candidates.push_back(i);
    const xcheck::RefRayHit exact = xcheck::RayBox(b, o, u, kInf);
    const xcheck::RefRayHit shrunk = xcheck::RayBox(b, o, u, kInf, -grow);
    if (exact.hit && shrunk.hit && exact.distance < reach - tol && exact.distance < best) {
      best = exact.distance;
      t.winner = i;
      t.hit = exact;
      t.earliest = grown.distance;
    }
  }
  for (const Candidate& c : candidates) {
    if (c.index == t.winner || c.earliest > best + tol) continue;
    // A later collider with the very same box ties exactly and loses: no doubt there.
    if (t.winner >= 0 && c.index > t.winner &&
        xcheck::SameBox(live[std::size_t(c.index)].box, live[std::size_t(t.winner)].box))
      continue;
    t.ambiguous = true;
  }
  return t;
}

std::string DescribeRay(const RayQuery& q) {
  std::ostringstream s;
  s << "ray from " << Describe(xcheck::ToD(q.origin)) << " along "
    << Describe(xcheck::ToD(q.direction)) << " reach " << q.maxDistance << " mask 0x" << std::hex
    << q.layerMask;
  return s.str();
}

TEST_F(CrossCheckBulletTest, RayCastsAgreeWithBulletAndTheReference) {
  Failures fails;
  int compared = 0, withBullet = 0, bulletWrong = 0, hits = 0;
  for (int w = 0; w < kWorlds; ++w) {
    RestartRuntime();
    Physics physics(runtime());
    Rng rng(0xb0110000ull + std::uint64_t(w));
    BuildWorld(w, rng);
    physics.Step();
    const std::vector<Live> live = Collect();
    BulletScene bullet;
    for (int i = 0; i < int(live.size()); ++i) bullet.Add(live[std::size_t(i)].box, i);

    for (int n = 0; n < kQueriesPerWorld; ++n) {
      RayQuery q;
      if (rng.Chance(0.4)) {
        // Straight down onto the blocks, as the game asks where a block would land.
        q.origin = Vec3(float(rng.Range(-3.6, 3.6)), 8, float(rng.Range(-3.6, 3.6))) + _centre;
        q.direction = Vec3(0, -float(rng.Range(0.5, 2)), 0);
      } else {
        for (;;) {
          q.origin = rng.InCube(5) + Vec3(0, 1, 0) + _centre;
          bool clear = true;
          for (const Live& l : live)
            clear = clear && !xcheck::PointNear(l.box, xcheck::ToD(q.origin), 2e-3);
          if (clear) break;
        }
        q.direction = xcheck::ToF(rng.Direction() * rng.Range(0.2, 5));
      }
      if (rng.Chance(0.2)) q.maxDistance = float(rng.Range(0.5, 8));
      q.layerMask = RandomMask(rng);
      const DVec o = xcheck::ToD(q.origin);
      const DVec u = glm::normalize(xcheck::ToD(q.direction));
      const double reach = std::isinf(q.maxDistance) ? kInf : double(q.maxDistance);
      auto accept = [&](int i) { return (q.layerMask >> live[std::size_t(i)].layer & 1u) != 0; };

      RayHit hit;
      const bool ours = physics.Raycast(q, hit);
      int oursIndex = -1;
      for (int i = 0; i < int(live.size()); ++i) {
        if (ours && live[std::size_t(i)].collider == hit.collider) oursIndex = i;
      }
      std::ostringstream context;
      context << "world " << w << " query " << n << ": " << DescribeRay(q) << "\n  ours: ";
      if (ours) {
        context << "hit " << oursIndex << " at " << hit.distance << " point "
                << Describe(xcheck::ToD(hit.point)) << " normal "
                << Describe(xcheck::ToD(hit.normal));
      } else {
        context << "no hit";
      }

      // Against the exact reference.
      const RayTruth truth = ResolveRay(live, accept, o, u, reach, 1e-4, 1e-4);
      context << "\n  reference: ";
      if (truth.winner >= 0) {
        context << "hit " << truth.winner << " at " << truth.hit.distance << " normal "
                << Describe(truth.hit.normal) << " box "
                << Describe(live[std::size_t(truth.winner)].box);
      } else {
        context << "no certain hit";
      }
      if (truth.ambiguous) context << " (ambiguous)";
      bool ok = true;
      if (ours) {
        const bool known = oursIndex >= 0 && accept(oursIndex) &&
                           std::find(truth.candidates.begin(), truth.candidates.end(), oursIndex) !=
                               truth.candidates.end();
        const DVec expectPoint = o + u * double(hit.distance);
        ok = known &&
             glm::length(xcheck::ToD(hit.point) - expectPoint) < 1e-4 * (1 + hit.distance) &&
             std::fabs(glm::length(xcheck::ToD(hit.normal)) - 1) < 1e-4 &&
             glm::dot(xcheck::ToD(hit.normal), u) <= 1e-6;
        if (truth.winner >= 0) ok = ok && double(hit.distance) <= truth.hit.distance + 1e-4;
        if (ok && !truth.ambiguous) {
          ok = oursIndex == truth.winner && std::fabs(hit.distance - truth.hit.distance) < 1e-4;
          // Near an edge the face hit first is a matter of rounding.
          if (truth.hit.faceMargin > 1e-3)
            ok = ok && glm::dot(xcheck::ToD(hit.normal), truth.hit.normal) > 1 - 1e-5;
        }
      } else {
        ok = truth.winner < 0;
      }
      if (!truth.ambiguous) ++compared;
      if (ours) ++hits;
      if (!ok) fails.Add(context.str());

      // Against Bullet: the same box, at the same distance within Bullet's own shortfall.
      const double length = std::isinf(reach) ? 100.0 : reach;
      double bulletDistance = 0;
      const int bulletIndex = bullet.Ray(o, u, length, accept, bulletDistance);
      const RayTruth loose = ResolveRay(live, accept, o, u, length, kBulletRayReach, 1e-4);
      // Bullet ignores a box whose 0.01 zone already holds the ray's origin.
      bool originNear = false;
      for (int i = 0; i < int(live.size()); ++i) {
        originNear = originNear ||
                     (accept(i) && xcheck::PointNear(live[std::size_t(i)].box, o, kBulletRayReach));
      }
      if (loose.ambiguous || originNear) continue;
      const double shortfall = loose.hit.distance - loose.earliest;
      // Bullet breaks exact ties its own way.
      const bool sameBox =
          oursIndex >= 0 && bulletIndex >= 0 &&
          xcheck::SameBox(live[std::size_t(oursIndex)].box, live[std::size_t(bulletIndex)].box);
      const bool agree = (oursIndex == bulletIndex || sameBox) &&
                         (!ours || (bulletDistance <= double(hit.distance) + 1e-4 &&
                                    bulletDistance >= double(hit.distance) - shortfall - 1e-4));
      // Bullet's convex-cast ray test sometimes reports a box at a point well away from it (a
      // known weakness of its iterative cast). Such an answer contradicts itself, whatever
      // ours says, so it is no evidence either way and is set aside.
      const double bulletOff =
          bulletIndex >= 0
              ? xcheck::PointDistance(live[std::size_t(bulletIndex)].box, o + u * bulletDistance)
              : 0;
      if (!agree && bulletOff > kBulletRayReach) {
        ++bulletWrong;
        continue;
      }
      ++withBullet;
      if (!agree) {
        std::ostringstream m;
        m << context.str() << "\n  Bullet: ";
        if (bulletIndex >= 0) {
          m << "hit " << bulletIndex << " at " << bulletDistance << ", " << bulletOff
            << " from that box (it may stop short by up to " << shortfall << ")";
        } else {
          m << "no hit";
        }
        fails.Add(m.str());
      }
    }
    world().DestroyAll();
  }
  fails.Report("ray casts");
  std::cout << "[ cross-check ] rays: " << compared << " unambiguous against the reference, "
            << withBullet << " against Bullet, " << hits << " hits; " << bulletWrong
            << " Bullet answers set aside as naming a box away from its own hit point\n";
}

TEST_F(CrossCheckBulletTest, BoxOverlapsAndChecksAgreeWithBulletAndTheReference) {
  Failures fails;
  int overlaps = 0, checks = 0, found = 0;
  std::vector<BoxCollider*> out;
  std::vector<int> bulletOut;
  for (int w = 0; w < kWorlds; ++w) {
    RestartRuntime();
    Physics physics(runtime());
    Rng rng(0x0e71a900ull + std::uint64_t(w));
    BuildWorld(w, rng);
    physics.Step();
    const std::vector<Live> live = Collect();
    BulletScene bullet;
    for (int i = 0; i < int(live.size()); ++i) bullet.Add(live[std::size_t(i)].box, i);
    std::unordered_map<const BoxCollider*, int> indexOf;
    for (int i = 0; i < int(live.size()); ++i) indexOf[live[std::size_t(i)].collider] = i;

    for (int n = 0; n < kQueriesPerWorld; ++n) {
      for (int kind = 0; kind < 2; ++kind) {
        const BoxQuery q = RandomQuery(rng);
        auto accept = [&](int i) { return (q.layerMask >> live[std::size_t(i)].layer & 1u) != 0; };
        const RefBox qb = xcheck::FromQuery(q);
        std::vector<double> separation(live.size(), kInf);
        for (std::size_t i = 0; i < live.size(); ++i) {
          if (xcheck::BoundsNear(live[i].box, qb, 0.01))
            separation[i] = xcheck::Separation(live[i].box, qb);
        }
        std::ostringstream context;
        context << "world " << w << " query " << n << (kind ? " (check)" : " (overlap)") << ": "
                << Describe(q);
        auto describeBox = [&](int i) {
          std::ostringstream s;
          s << "\n    collider " << i << " layer " << live[std::size_t(i)].layer << " separation "
            << separation[std::size_t(i)] << " " << Describe(live[std::size_t(i)].box);
          return s.str();
        };

        if (kind == 0) {
          // Overlap: the set, in hierarchy order, against the reference and against Bullet.
          physics.OverlapBox(q, out);
          ++overlaps;
          found += int(out.size());
          std::vector<int> ours;
          bool ordered = true;
          for (BoxCollider* c : out) {
            auto it = indexOf.find(c);
            const int i = it == indexOf.end() ? -1 : it->second;
            if (!ours.empty() && i <= ours.back()) ordered = false;
            ours.push_back(i);
          }
          std::ostringstream problems;
          if (!ordered) problems << "\n  not in hierarchy order or not a live collider";
          const std::set<int> oursSet(ours.begin(), ours.end());
          bullet.Overlap(qb, accept, bulletOut);
          const std::set<int> bulletSet(bulletOut.begin(), bulletOut.end());
          for (int i = 0; i < int(live.size()); ++i) {
            const double s = separation[std::size_t(i)];
            const bool inOurs = oursSet.count(i) > 0;
            if (!accept(i)) {
              if (inOurs) problems << "\n  reported although masked out:" << describeBox(i);
              continue;
            }
            if (!xcheck::NearThreshold(s) && inOurs != xcheck::RefOverlaps(s)) {
              problems << "\n  ours " << (inOurs ? "reports" : "misses")
                       << ", reference disagrees:" << describeBox(i);
            }
            if (std::fabs(s) >= kBulletBand && inOurs != (bulletSet.count(i) > 0)) {
              problems << "\n  ours " << (inOurs ? "reports" : "misses")
                       << ", Bullet disagrees:" << describeBox(i);
            }
          }
          if (!problems.str().empty()) fails.Add(context.str() + problems.str());
          // The check on the same box says the same.
          if (physics.CheckBox(q) != !out.empty()) {
            fails.Add(context.str() + "\n  check disagrees with the overlap of the same box");
          }
        } else {
          // Check: any collider at all. Certain when some box clearly overlaps or none is close.
          const bool ours = physics.CheckBox(q);
          ++checks;
          bool certainIn = false, nearRef = false, certainInBullet = false, nearBullet = false;
          int witness = -1;
          for (int i = 0; i < int(live.size()); ++i) {
            if (!accept(i)) continue;
            const double s = separation[std::size_t(i)];
            if (xcheck::NearThreshold(s))
              nearRef = true;
            else if (xcheck::RefOverlaps(s))
              certainIn = true, witness = i;
            if (std::fabs(s) < kBulletBand)
              nearBullet = true;
            else if (s < 0)
              certainInBullet = true;
          }
          if ((certainIn || !nearRef) && ours != certainIn) {
            fails.Add(context.str() + "\n  ours " + (ours ? "true" : "false") + ", reference " +
                      (certainIn ? "true:" + describeBox(witness) : std::string("false")));
          }
          if (certainInBullet || !nearBullet) {
            bullet.Overlap(qb, accept, bulletOut);
            if (ours != !bulletOut.empty()) {
              fails.Add(context.str() + "\n  ours " + (ours ? "true" : "false") + ", Bullet " +
                        (bulletOut.empty() ? "false" : "true:" + describeBox(bulletOut[0])));
            }
          }
        }
      }
    }
    world().DestroyAll();
  }
  fails.Report("box queries");
  std::cout << "[ cross-check ] " << overlaps << " overlaps (" << found << " colliders found), "
            << checks << " checks\n";
}

// Trigger callbacks, noted per unordered pair of colliders for one step.
enum class Event { kNone, kEnter, kStay, kExit };

const char* Name(Event e) {
  switch (e) {
    case Event::kEnter:
      return "enter";
    case Event::kStay:
      return "stay";
    case Event::kExit:
      return "exit";
    default:
      return "nothing";
  }
}

struct StepLog {
  std::unordered_map<const BoxCollider*, int> ids;
  std::map<std::pair<int, int>, Event> events;
  std::vector<std::string> problems;
};

class TriggerRecorder : public Component {
 public:
  explicit TriggerRecorder(StepLog& log) : _log(&log) {}
  void OnTriggerEnter(BoxCollider& other) override { Note(Event::kEnter, other); }
  void OnTriggerStay(BoxCollider& other) override { Note(Event::kStay, other); }
  void OnTriggerExit(BoxCollider& other) override { Note(Event::kExit, other); }

 private:
  void Note(Event e, BoxCollider& other) {
    auto self = _log->ids.find(GetComponent<BoxCollider>());
    auto them = _log->ids.find(&other);
    if (self == _log->ids.end() || them == _log->ids.end()) {
      _log->problems.push_back(std::string(Name(e)) + " from an unknown collider on " +
                               GetObject().GetName());
      return;
    }
    const auto key = std::minmax(self->second, them->second);
    auto [it, inserted] = _log->events.emplace(key, e);
    if (!inserted && it->second != e) {
      _log->problems.push_back("pair " + std::to_string(key.first) + "-" +
                               std::to_string(key.second) + " got both " + Name(it->second) +
                               " and " + Name(e) + " in one step");
    }
  }
  StepLog* _log;
};

enum class State { kOut, kIn, kUnknown };

Event Expected(State before, State now) {
  if (now == State::kIn) return before == State::kIn ? Event::kStay : Event::kEnter;
  return before == State::kIn ? Event::kExit : Event::kNone;
}

TEST_F(CrossCheckBulletTest, TriggerEventsAgreeWithBulletAndTheReference) {
  Failures fails;
  int steps = 0, events = 0, comparedRef = 0, comparedBullet = 0;
  for (int w = 0; w < kWorlds; ++w) {
    RestartRuntime();
    Physics physics(runtime());
    LayerTable table;
    table.Set(1, 2, false);
    table.Set(3, 3, false);
    physics.SetLayerTable(table);
    Rng rng(0x7e166e00ull + std::uint64_t(w));
    StepLog log;

    struct Entry {
      BoxCollider* collider;
      Rigidbody* body;  // the body it moves with; null for a static collider
      int layer;
      RefBox box;
    };
    struct Body {
      Rigidbody* body;
      Vec3 position;
      Quat rotation;
      bool turns;
    };
    std::vector<Entry> entries;
    std::vector<Body> bodies;
    auto addCollider = [&](Object& o, Rigidbody* body, bool trigger, double lo, double hi) {
      BoxCollider& c = o.AddComponent<BoxCollider>();
      c._isTrigger = trigger;
      c._size = Vec3(float(rng.Range(lo, hi)), float(rng.Range(lo, hi)), float(rng.Range(lo, hi)));
      o.AddComponent<TriggerRecorder>(log);
      log.ids[&c] = int(entries.size());
      entries.push_back({&c, body, o.GetLayer(), {}});
    };
    auto place = [&](Object& o, double spread) {
      o.GetTransform().SetLocalPosition(rng.InCube(spread));
      o.GetTransform().SetLocalRotation(rng.Chance(0.5) ? rng.Rotation() : rng.QuarterTurns());
      o.SetLayer(rng.Int(0, 3));
    };
    for (int i = 0; i < 8; ++i) {
      Object& volume = Make("Volume");
      place(volume, 3.5);
      addCollider(volume, nullptr, true, 0.5, 3);
    }
    for (int i = 0; i < 8; ++i) {
      Object& wall = Make("Wall");
      place(wall, 3.5);
      addCollider(wall, nullptr, rng.Chance(0.2), 0.3, 2);
    }
    for (int i = 0; i < 8; ++i) {
      Object& mover = Make("Mover");
      place(mover, 3.5);
      Rigidbody& body = mover.AddComponent<Rigidbody>();
      addCollider(mover, &body, rng.Chance(0.3), 0.3, 1.5);
      bodies.push_back({&body, mover.GetTransform().LocalPosition(),
                        mover.GetTransform().LocalRotation(), rng.Chance(0.5)});
    }
    for (int i = 0; i < 3; ++i) {
      // Two parts of one body that always overlap each other: never a pair.
      Object& root = Make("Carrier");
      place(root, 3.5);
      Rigidbody& body = root.AddComponent<Rigidbody>();
      for (int k = 0; k < 2; ++k) {
        Object& part = Make("Part", &root);
        part.GetTransform().SetLocalPosition(Vec3(k ? 0.3f : -0.3f, 0, 0));
        part.GetTransform().SetLocalRotation(rng.QuarterTurns());
        part.SetLayer(rng.Int(0, 3));
        addCollider(part, &body, k == 0 || rng.Chance(0.3), 0.8, 1.2);
      }
      bodies.push_back({&body, root.GetTransform().LocalPosition(),
                        root.GetTransform().LocalRotation(), rng.Chance(0.5)});
    }

    // The pairs the rules allow: a trigger in it, a body in it, two different bodies (or one
    // body and a static collider), layers that interact.
    const int count = int(entries.size());
    std::vector<std::pair<int, int>> pairs;
    for (int a = 0; a < count; ++a) {
      for (int b = a + 1; b < count; ++b) {
        const Entry& x = entries[std::size_t(a)];
        const Entry& y = entries[std::size_t(b)];
        if ((x.collider->_isTrigger || y.collider->_isTrigger) && (x.body || y.body) &&
            x.body != y.body && table.Interacts(x.layer, y.layer)) {
          pairs.emplace_back(a, b);
        }
      }
    }
    std::set<std::pair<int, int>> allowed(pairs.begin(), pairs.end());
    BulletScene bullet;
    for (int i = 0; i < count; ++i) {
      entries[std::size_t(i)].box = xcheck::ColliderBox(*entries[std::size_t(i)].collider);
      bullet.Add(entries[std::size_t(i)].box, i);
    }
    std::vector<State> refBefore(pairs.size(), State::kOut),
        bulletBefore(pairs.size(), State::kOut);
    std::vector<bool> oursIn(pairs.size(), false);
    std::vector<std::pair<int, int>> bulletPairs;

    for (int step = 0; step < kStepsPerWorld; ++step) {
      for (Body& b : bodies) {
        b.position = rng.Chance(0.03) ? rng.InCube(4) : b.position * 0.97f + rng.InCube(0.25);
        b.body->MovePosition(b.position);
        if (b.turns) {
          b.rotation = math::Normalize(
              math::AngleAxis(float(rng.Range(-15, 15)), xcheck::ToF(rng.Direction())) *
              b.rotation);
          b.body->MoveRotation(b.rotation);
        }
      }
      log.events.clear();
      log.problems.clear();
      physics.Step();
      ++steps;
      events += int(log.events.size());
      std::ostringstream head;
      head << "world " << w << " step " << step << ": ";
      for (const std::string& p : log.problems) fails.Add(head.str() + p);
      for (const Body& b : bodies) {
        if (glm::length(b.body->Position() - b.position) > 1e-5f ||
            math::Angle(b.body->Rotation(), b.rotation) > 0.01f) {
          fails.Add(head.str() + "a body did not take its commanded pose");
        }
      }
      for (int i = 0; i < count; ++i) {
        Entry& e = entries[std::size_t(i)];
        if (!e.body) continue;
        e.box = xcheck::ColliderBox(*e.collider);
        bullet.Move(i, e.box);
      }
      for (const auto& [key, event] : log.events) {
        if (!allowed.count(key)) {
          fails.Add(head.str() + Name(event) + " for pair " + std::to_string(key.first) + "-" +
                    std::to_string(key.second) + ", which the rules exclude");
        }
      }
      bullet.OverlappingPairs(bulletPairs);
      std::set<std::pair<int, int>> bulletSet;
      for (auto [a, b] : bulletPairs) bulletSet.insert(std::minmax(a, b));

      for (std::size_t p = 0; p < pairs.size(); ++p) {
        const auto [a, b] = pairs[p];
        const RefBox& x = entries[std::size_t(a)].box;
        const RefBox& y = entries[std::size_t(b)].box;
        const double s = xcheck::BoundsNear(x, y, 0.01) ? xcheck::Separation(x, y) : kInf;
        const State ref = xcheck::NearThreshold(s) ? State::kUnknown
                          : xcheck::RefOverlaps(s) ? State::kIn
                                                   : State::kOut;
        const State bul = std::fabs(s) < kBulletBand  ? State::kUnknown
                          : bulletSet.count(pairs[p]) ? State::kIn
                                                      : State::kOut;
        auto it = log.events.find(pairs[p]);
        const Event ours = it == log.events.end() ? Event::kNone : it->second;
        // Copied in by name: clang before 16 cannot capture a structured binding.
        auto context = [&, a = a, b = b] {
          std::ostringstream m;
          m << head.str() << "pair " << a << "-" << b << " (separation " << s << ", triggers "
            << entries[std::size_t(a)].collider->_isTrigger
            << entries[std::size_t(b)].collider->_isTrigger << ", layers "
            << entries[std::size_t(a)].layer << "/" << entries[std::size_t(b)].layer << "): ours "
            << Name(ours) << "\n  " << Describe(x) << "\n  " << Describe(y);
          return m.str();
        };
        // Our own sequence must make sense whatever the geometry.
        const bool consistent = ours == Event::kEnter  ? !oursIn[p]
                                : ours == Event::kNone ? !oursIn[p]
                                                       : bool(oursIn[p]);
        if (!consistent)
          fails.Add(context() + " after being " + (oursIn[p] ? "inside" : "outside"));
        oursIn[p] = ours == Event::kEnter || ours == Event::kStay;
        if (refBefore[p] != State::kUnknown && ref != State::kUnknown) {
          ++comparedRef;
          const Event want = Expected(refBefore[p], ref);
          if (want != ours) fails.Add(context() + ", reference " + Name(want));
        }
        if (bulletBefore[p] != State::kUnknown && bul != State::kUnknown) {
          ++comparedBullet;
          const Event want = Expected(bulletBefore[p], bul);
          if (want != ours) fails.Add(context() + ", Bullet " + Name(want));
        }
        refBefore[p] = ref;
        bulletBefore[p] = bul;
      }
    }
    world().DestroyAll();
  }
  fails.Report("trigger steps");
  std::cout << "[ cross-check ] " << steps << " trigger steps, " << events << " pair events, "
            << comparedRef << " pair-steps against the reference, " << comparedBullet
            << " against Bullet\n";
}

Object* ChildNamed(Object* o, const std::string& name) {
  if (!o) return nullptr;
  for (std::size_t k = 0; k < o->GetTransform().ChildCount(); ++k) {
    Object& child = o->GetTransform().GetChild(k).GetObject();
    if (child.GetName() == name) return &child;
  }
  return nullptr;
}

// The game's worlds at rest and in play: a generated level from the real prefabs on the game's
// layer table, a few blocks sliding or turning each step while the rest stay put (so most pairs
// are carried over from step to step), now and then a block switched off and on again, or a
// block's solid box moved to the self-check layer and back, as a block does around its own
// queries. Every pair the rules allow is held against the reference, and against Bullet.
TEST_F(CrossCheckBulletTest, TriggerEventsOnLevelWorldsAgreeWithBulletAndTheReference) {
  Failures fails;
  int steps = 0, events = 0, comparedRef = 0, comparedBullet = 0;
  const int sizes[] = {4, 30, 30, 100};
  for (int w = 0; w < 4; ++w) {
    RestartRuntime();
    Physics physics(runtime());
    LayerTable table;
    std::string error;
    ASSERT_TRUE(LayerTable::Read(_content + "/physics.json", table, error)) << error;
    physics.SetLayerTable(table);
    LevelFile level;
    ASSERT_TRUE(bench::BuildLevel(sizes[w], world(), _gameTypes, &_assets, _content, level, error))
        << error;
    Rng rng(0x1e7e7000ull + std::uint64_t(w));
    StepLog log;
    struct Entry {
      BoxCollider* collider;
      const Rigidbody* body;
      RefBox box;
      bool live;
    };
    std::vector<Entry> entries;
    for (Object* o : std::vector<Object*>(world().HierarchyOrder())) {
      auto* c = o->GetComponent<BoxCollider>();
      if (!c) continue;
      o->AddComponent<TriggerRecorder>(log);
      log.ids[c] = int(entries.size());
      entries.push_back({c, c->AttachedRigidbody(), {}, true});
    }
    std::vector<Object*> blocks;
    for (const LevelBlock& b : level.blocks) blocks.push_back(world().Find(b.name));
    const int count = int(entries.size());
    // The pairs the rules could ever allow (layers change, so both of a solid box's layers).
    auto layerOf = [&](int i) { return entries[std::size_t(i)].collider->GetObject().GetLayer(); };
    auto allows = [&](int a, int b) {
      const Entry& x = entries[std::size_t(a)];
      const Entry& y = entries[std::size_t(b)];
      return (x.collider->_isTrigger || y.collider->_isTrigger) && (x.body || y.body) &&
             x.body != y.body && table.Interacts(layerOf(a), layerOf(b));
    };
    std::vector<std::pair<int, int>> pairs;
    for (int a = 0; a < count; ++a) {
      for (int b = a + 1; b < count; ++b) {
        const Entry& x = entries[std::size_t(a)];
        const Entry& y = entries[std::size_t(b)];
        if ((x.collider->_isTrigger || y.collider->_isTrigger) && (x.body || y.body) &&
            x.body != y.body)
          pairs.emplace_back(a, b);
      }
    }
    BulletScene bullet;
    for (int i = 0; i < count; ++i) {
      entries[std::size_t(i)].box = xcheck::ColliderBox(*entries[std::size_t(i)].collider);
      bullet.Add(entries[std::size_t(i)].box, i);
    }
    std::vector<State> refBefore(pairs.size(), State::kOut),
        bulletBefore(pairs.size(), State::kOut);
    std::vector<bool> oursIn(pairs.size(), false);
    std::vector<std::pair<int, int>> bulletPairs;
    Object* off = nullptr;        // a block switched off, or null
    Object* selfCheck = nullptr;  // a solid box on the self-check layer, or null

    for (int step = 0; step < 120; ++step) {
      const int moving = rng.Int(0, 3);
      for (int k = 0; k < moving; ++k) {
        Object* b = blocks[std::size_t(rng.Int(0, int(blocks.size()) - 1))];
        auto* body = b->GetComponent<Rigidbody>();
        const Vec3 at = b->GetTransform().LocalPosition();
        const float dx = float(rng.Int(-1, 1)) * 0.25f, dz = float(rng.Int(-1, 1)) * 0.25f;
        body->MovePosition(b->GetTransform().GetParent()->TransformPoint(at + Vec3(dx, 0, dz)));
        if (rng.Chance(0.2)) {
          body->MoveRotation(math::Euler(0, float(rng.Range(0, 360)), 0));
        }
      }
      if (off) {
        if (rng.Chance(0.3)) {
          off->SetActive(true);
          off = nullptr;
        }
      } else if (rng.Chance(0.05)) {
        off = blocks[std::size_t(rng.Int(0, int(blocks.size()) - 1))];
        off->SetActive(false);
      }
      if (selfCheck) {
        selfCheck->SetLayer(11);
        selfCheck = nullptr;
      } else if (rng.Chance(0.1)) {
        Object* b = blocks[std::size_t(rng.Int(0, int(blocks.size()) - 1))];
        selfCheck = ChildNamed(ChildNamed(b, "Part1"), "Collider");
        if (selfCheck) selfCheck->SetLayer(13);
      }
      log.events.clear();
      log.problems.clear();
      physics.Step();
      ++steps;
      events += int(log.events.size());
      std::ostringstream head;
      head << "level world " << w << " step " << step << ": ";
      for (const std::string& p : log.problems) fails.Add(head.str() + p);
      for (int i = 0; i < count; ++i) {
        Entry& e = entries[std::size_t(i)];
        e.live = e.collider->IsActiveAndEnabled();
        if (!e.body) continue;
        e.box = xcheck::ColliderBox(*e.collider);
        bullet.Move(i, e.box);
      }
      for (const auto& [key, event] : log.events) {
        if (!allows(key.first, key.second) && event != Event::kExit) {
          fails.Add(head.str() + Name(event) + " for pair " + std::to_string(key.first) + "-" +
                    std::to_string(key.second) + ", which the rules exclude");
        }
      }
      bullet.OverlappingPairs(bulletPairs);
      std::set<std::pair<int, int>> bulletSet;
      for (auto [a, b] : bulletPairs) bulletSet.insert(std::minmax(a, b));

      for (std::size_t p = 0; p < pairs.size(); ++p) {
        const auto [a, b] = pairs[p];
        const Entry& x = entries[std::size_t(a)];
        const Entry& y = entries[std::size_t(b)];
        const bool counts = x.live && y.live && allows(a, b);
        const double s = counts && xcheck::BoundsNear(x.box, y.box, 0.01)
                             ? xcheck::Separation(x.box, y.box)
                             : kInf;
        const State ref = xcheck::NearThreshold(s) ? State::kUnknown
                          : xcheck::RefOverlaps(s) ? State::kIn
                                                   : State::kOut;
        const State bul = std::fabs(s) < kBulletBand                ? State::kUnknown
                          : counts && bulletSet.count(pairs[p]) > 0 ? State::kIn
                                                                    : State::kOut;
        auto it = log.events.find(pairs[p]);
        const Event ours = it == log.events.end() ? Event::kNone : it->second;
        // Copied in by name: clang before 16 cannot capture a structured binding.
        auto context = [&, a = a, b = b] {
          std::ostringstream m;
          m << head.str() << "pair " << a << "-" << b << " (" << x.collider->GetObject().GetName()
            << ", " << y.collider->GetObject().GetName() << ", separation " << s << "): ours "
            << Name(ours) << "\n  " << Describe(x.box) << "\n  " << Describe(y.box);
          return m.str();
        };
        const bool consistent = ours == Event::kEnter  ? !oursIn[p]
                                : ours == Event::kNone ? !oursIn[p]
                                                       : bool(oursIn[p]);
        if (!consistent)
          fails.Add(context() + " after being " + (oursIn[p] ? "inside" : "outside"));
        oursIn[p] = ours == Event::kEnter || ours == Event::kStay;
        if (refBefore[p] != State::kUnknown && ref != State::kUnknown) {
          ++comparedRef;
          const Event want = Expected(refBefore[p], ref);
          if (want != ours) fails.Add(context() + ", reference " + Name(want));
        }
        if (bulletBefore[p] != State::kUnknown && bul != State::kUnknown) {
          ++comparedBullet;
          const Event want = Expected(bulletBefore[p], bul);
          if (want != ours) fails.Add(context() + ", Bullet " + Name(want));
        }
        refBefore[p] = ref;
        bulletBefore[p] = bul;
      }
    }
    world().DestroyAll();
  }
  fails.Report("trigger steps on level worlds");
  std::cout << "[ cross-check ] " << steps << " level steps, " << events << " pair events, "
            << comparedRef << " pair-steps against the reference, " << comparedBullet
            << " against Bullet\n";
}

}  // namespace
}  // namespace tovel
