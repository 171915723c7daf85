// The physics on the game's own worlds (LevelWorld.h: generated levels built from the real
// prefabs, every block a kinematic body with its trigger) at 4, 30, 100 and 400 blocks: ours,
// Bullet in its fastest exact configuration for each kind of question, and a brute-force loop
// over flat arrays. Every case builds its world and its questions before the timed loop, and
// our answers are checked against the brute force's first (the case fails if they differ).
//
// Bullet: every collider a margin-0 box in a btCollisionWorld with the dynamic-tree
// broadphase, its group the layer's bit. Rays: rayTest. Box overlap and check: the broadphase's
// aabbTest, then its box-box detector on each candidate (not contactTest, which builds
// manifolds). Trigger step: a ghost object per trigger, collision masks from the layer table,
// resting objects asleep (Bullet skips their pairs), performDiscreteCollisionDetection, then the
// ghosts' pairs whose manifolds hold a point inside, diffed with the last step's.
//
//   tovel_bench --benchmark_filter=BM_PhysLevel --benchmark_repetitions=5
//     --benchmark_report_aggregates_only=true

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/NarrowPhaseCollision/btDiscreteCollisionDetectorInterface.h>
#include <benchmark/benchmark.h>

#include "LevelWorld.h"
#include "PhysicsBenchWorld.h"

namespace tovel::bench {
namespace {

// How many rays or boxes a query case prepares before timing. The timed loops walk them round and
// round, so the cost shown is an average over many different questions rather than that of one ray
// or box.
constexpr int kQuestions = 200;
// With 10 steps the path SlideOf builds has 20 positions: 0, 0.1 ... 1.0 going out (11 of them),
// then 0.9 ... 0.1 coming back (9).
constexpr int kSlideSteps = 10;  // a one-cell slide takes this many physics steps, each way
// A layer mask with one bit per layer number, the same form as the brute force's `layerBit` and
// Bullet's collision group, so one mask can be given to all three engines.
constexpr std::uint32_t kSolidAndPick = (1u << 11) | (1u << 8) | (1u << 14);

// Each argument is a block count and reaches the case as `state.range(0)`, which it hands to
// Level.
void LevelSizes(benchmark::internal::Benchmark* b) { b->Arg(4)->Arg(30)->Arg(100)->Arg(400); }

// One loaded level per size, kept for the whole run: building the 400-block one takes a while,
// and every case leaves it as it found it.
LevelWorld& Level(int blocks, benchmark::State& state) {
  // The worlds sit behind unique_ptr so that the references handed out stay valid when the vector
  // grows and moves its elements.
  static std::vector<std::pair<int, std::unique_ptr<LevelWorld>>> loaded;
  for (auto& [n, w] : loaded) {
    if (n == blocks) return *w;
  }
  auto w = std::make_unique<LevelWorld>();
  std::string error;
  // The world is stored and returned even when Load fails, so every caller tests `physics` before
  // it uses the world.
  if (!w->Load(blocks, error)) state.SkipWithError(error.c_str());
  loaded.emplace_back(blocks, std::move(w));
  return *loaded.back().second;
}

// What each collider is, for the brute force and for Bullet.
struct Entry {
  // An entry's position in the vector is the collider's identity throughout these benchmarks: the
  // flat arrays use the same index, Bullet objects carry it as their user index, and pairs are
  // written as two such indices.
  BoxCollider* collider;
  // A snapshot of the world box from when Entries ran. It does not follow the collider, so the
  // moving cases of Bullet and the brute force shift it themselves.
  OrientedBox box;
  int layer;
  bool trigger;
  // Null for a collider with no rigidbody, which Bullet then gets as a static object instead of a
  // kinematic one.
  const Rigidbody* body;
};

// Keeps the order of `Colliders()`. Differences compares overlap results position by position, so
// it relies on OverlapBox reporting colliders in this same order.
std::vector<Entry> Entries(LevelWorld& w) {
  std::vector<Entry> out;
  for (BoxCollider* c : w.Colliders()) {
    out.push_back(
        {c, c->WorldBox(), c->GetObject().GetLayer(), c->_isTrigger, c->AttachedRigidbody()});
  }
  return out;
}

// The block that slides in the moving cases: the first of one part with a free cell beside it
// along x, and the path of its slide into that cell and back.
struct Slide {
  Rigidbody* body = nullptr;
  // World positions of the body, starting at home. Home is not repeated at the end, because the
  // stepping loops wrap back to index 0 and would otherwise stand still for one step.
  std::vector<Vec3> path;
};

// Reads the body's present position as the start of the path, so it must run while the block is at
// home. That is why the cases that move a block in the shared world put it back before they
// return.
Slide SlideOf(LevelWorld& w) {
  Slide s;
  const LevelFile& level = w.level;
  std::vector<bool> taken(std::size_t(level.width * level.depth), false);
  for (const LevelBlock& b : level.blocks) {
    // Marks every cell a block covers, with its turns applied, not just the cell it is placed at;
    // a two-part block would otherwise leave its second cell looking free.
    for (const LevelCell& c : LevelPartCells(b, b.at, b.turns)) {
      taken[std::size_t(c.z * level.width + c.x)] = true;
    }
  }
  for (const LevelObstacle& o : level.obstacles) {
    taken[std::size_t(o.at.z * level.width + o.at.x)] = true;
  }
  for (std::size_t k = 0; k < level.blocks.size() && !s.body; ++k) {
    const LevelBlock& b = level.blocks[k];
    const LevelCell next{b.at.x + 1, b.at.z};
    // The height test has to come before the lookup in `taken`: for a block in the last column, x
    // + 1 equals the width, and the flat index z * width + x would name the first cell of the next
    // row.
    if (b.canMove && b.parts.size() == 1 && level.HeightAt(next) == b.height &&
        !taken[std::size_t(next.z * level.width + next.x)]) {
      // `bodies` is indexed like `level.blocks`, so block k's rigidbody is body k.
      s.body = w.bodies[k];
    }
  }
  // If no block qualifies, the first one slides anyway, whatever lies beside it, so the case still
  // has something to move. The level needs at least one block for this.
  if (!s.body) s.body = w.bodies[0];
  const Vec3 from = s.body->GetTransform().Position();
  for (int i = 0; i <= kSlideSteps; ++i)
    s.path.push_back(from + Vec3(float(i) / kSlideSteps, 0, 0));
  // Starts one short of the far end and stops before index 0, so neither turning point appears
  // twice in a row when the path is looped.
  for (int i = kSlideSteps - 1; i > 0; --i) s.path.push_back(s.path[std::size_t(i)]);
  return s;
}

// ---- The brute force: flat arrays, no acceleration. ----

struct Flat {
  // Splits the entries into parallel arrays, where index k means entry k in each. The layer table
  // is copied into the member, so a Flat can be used as a temporary, as the checks before the
  // timed loops do.
  explicit Flat(const std::vector<Entry>& entries, const LayerTable& t) : table(t) {
    for (const Entry& e : entries) {
      boxes.push_back(MakeFlat(e.box.center, e.box.halfExtents, e.box.orientation, 1u << e.layer));
      layers.push_back(e.layer);
      triggerFlags.push_back(e.trigger);
      bodies.push_back(e.body);
    }
  }
  // Moves one box and keeps its layer bit. The layer, trigger flag and body in the other arrays do
  // not depend on position and stay as they are.
  void Set(std::size_t k, const OrientedBox& b) {
    boxes[k] = MakeFlat(b.center, b.halfExtents, b.orientation, boxes[k].layerBit);
  }
  int RayOver(const RayQuery& q, float& distance) const;
  // Collects indices in ascending order, which lets Differences compare them with our results one
  // by one. `out` is cleared but keeps its capacity, so repeated queries seldom allocate.
  void Overlap(const BoxQuery& q, std::vector<int>& out) const {
    out.clear();
    // The query's own layer bit is 0 because it is not read here: the mask is tested against the
    // stored boxes only.
    const FlatBox qb = MakeFlat(q.center, q.halfExtents, q.orientation, 0);
    for (int i = 0; i < int(boxes.size()); ++i) {
      const FlatBox& b = boxes[std::size_t(i)];
      // The tests run from cheap to dear: one bit test, then the bounds, and only for what is left
      // the exact test of the two oriented boxes.
      if ((b.layerBit & q.layerMask) && BoundsTouch(b, qb) && FlatOverlap(b, qb)) out.push_back(i);
    }
  }
  // The same conditions as Overlap, but it stops at the first box that passes, so a hit early in
  // the arrays costs far less than a miss, which visits every box.
  bool Check(const BoxQuery& q) const {
    const FlatBox qb = MakeFlat(q.center, q.halfExtents, q.orientation, 0);
    for (const FlatBox& b : boxes) {
      if ((b.layerBit & q.layerMask) && BoundsTouch(b, qb) && FlatOverlap(b, qb)) return true;
    }
    return false;
  }
  // Every pair by the trigger rules, trigger by trigger, each against every collider.
  void Pairs(std::vector<std::pair<int, int>>& out) const {
    out.clear();
    const int n = int(boxes.size());
    for (int t = 0; t < n; ++t) {
      if (!triggerFlags[std::size_t(t)]) continue;
      const FlatBox& tb = boxes[std::size_t(t)];
      for (int o = 0; o < n; ++o) {
        // Two colliders of one body never pair. Two colliders without a body compare equal as
        // well, both pointers being null, so a static trigger does not pair with static geometry.
        if (o == t || bodies[std::size_t(o)] == bodies[std::size_t(t)]) continue;
        // Two triggers would be met twice, once from each side, so only the lower index reports
        // them: triggers 3 and 7 give (3, 7) while t is 3, and are skipped while t is 7. A solid
        // collider with a lower index is still reported, so trigger 7 over solid 3 gives (7, 3).
        if (triggerFlags[std::size_t(o)] && o < t) continue;
        if (!table.Interacts(layers[std::size_t(t)], layers[std::size_t(o)])) continue;
        const FlatBox& ob = boxes[std::size_t(o)];
        // Both loops ascend, so the pairs come out already sorted. StepBrute relies on this when
        // it looks them up with a binary search.
        if (BoundsTouch(tb, ob) && FlatOverlap(tb, ob)) out.emplace_back(t, o);
      }
    }
  }
  LayerTable table;
  std::vector<FlatBox> boxes;
  std::vector<int> layers;
  std::vector<bool> triggerFlags;
  std::vector<const Rigidbody*> bodies;
};

// Gives the index of the box that was hit, or a negative number for none; `distance` is compared
// only when there is a hit.
int Flat::RayOver(const RayQuery& q, float& distance) const { return BruteRay(boxes, q, distance); }

// Ours against the brute force on the questions of a case: empty when every answer agrees,
// else the first that differs.
std::string Differences(LevelWorld& w, const std::vector<Entry>& entries, const Flat& flat,
                        const std::vector<RayQuery>& rays, const std::vector<BoxQuery>& boxes) {
  for (std::size_t i = 0; i < rays.size(); ++i) {
    const RayQuery& r = rays[i];
    RayHit hit;
    float distance = 0;
    const int k = flat.RayOver(r, distance);
    const bool ours = w.physics->Raycast(r, hit);
    // Compares whether there was a hit and how far away, within 1e-4, but not which collider it
    // was: where two surfaces lie at the same distance, either answer is accepted.
    if (ours != (k >= 0) || (k >= 0 && std::fabs(hit.distance - distance) > 1e-4f)) {
      return "ray " + std::to_string(i) + ": ours " +
             (ours ? std::to_string(hit.distance) : "none") + ", brute force " +
             (k >= 0 ? std::to_string(distance) : "none");
    }
  }
  std::vector<BoxCollider*> out;
  std::vector<int> expected;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const BoxQuery& q = boxes[i];
    w.physics->OverlapBox(q, out);
    flat.Overlap(q, expected);
    // Both box questions are checked for each query, whichever of the two the case goes on to
    // time. The sizes are compared first, so the loop below can index `expected` by k.
    bool same = out.size() == expected.size() && w.physics->CheckBox(q) == flat.Check(q);
    for (std::size_t k = 0; same && k < out.size(); ++k) {
      same = out[k] == entries[std::size_t(expected[k])].collider;
    }
    if (!same) {
      // The message carries the names on both sides, then the query's centre, half extents and
      // orientation and those of each box we reported, enough to reproduce the failing question on
      // its own.
      std::string m = "box " + std::to_string(i) + ": ours";
      for (BoxCollider* c : out) m += " " + c->GetObject().GetName();
      m += ", brute force";
      for (int k : expected) m += " " + entries[std::size_t(k)].collider->GetObject().GetName();
      auto v = [](Vec3 x) {
        return "(" + std::to_string(x.x) + " " + std::to_string(x.y) + " " + std::to_string(x.z) +
               ")";
      };
      auto qv = [](Quat x) {
        return "[" + std::to_string(x.w) + " " + std::to_string(x.x) + " " + std::to_string(x.y) +
               " " + std::to_string(x.z) + "]";
      };
      m += " | query " + v(q.center) + v(q.halfExtents) + qv(q.orientation);
      for (BoxCollider* c : out) {
        const OrientedBox b = c->WorldBox();
        m += " | " + c->GetObject().GetName() + v(b.center) + v(b.halfExtents) + qv(b.orientation);
      }
      return m;
    }
  }
  return {};
}

// ---- Bullet. ----

// Every collider of the level in a Bullet world; triggers as ghost objects.
struct BulletLevel {
  explicit BulletLevel(const std::vector<Entry>& entries, const LayerTable& table) {
    // Must be set before any object is added: Bullet fills a ghost's own pair list through this
    // callback as the broadphase finds pairs, and pairs found earlier would be absent from it.
    bullet.Broadphase().getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs);
    for (std::size_t k = 0; k < entries.size(); ++k) {
      const Entry& e = entries[k];
      int mask = 0;
      // Turns the object's row of the layer table into a Bullet mask, with bit l set when layer l
      // interacts with this one. Bullet pairs two objects only if each one's mask admits the
      // other's group.
      for (int l = 0; l < 32; ++l) mask |= table.Interacts(e.layer, l) ? 1 << l : 0;
      btCollisionObject* o;
      if (e.trigger) {
        auto* g = new btPairCachingGhostObject();
        ghosts.push_back(g);
        o = g;
        // A trigger must report contacts without being pushed by them, hence the no-response flag;
        // the other flag says whether a body can carry it about.
        o->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                             (e.body ? btCollisionObject::CF_KINEMATIC_OBJECT
                                     : btCollisionObject::CF_STATIC_OBJECT));
      } else {
        o = new btCollisionObject();
        o->setCollisionFlags(e.body ? btCollisionObject::CF_KINEMATIC_OBJECT
                                    : btCollisionObject::CF_STATIC_OBJECT);
      }
      o->setCollisionShape(bullet.Shape(e.box.halfExtents));
      o->setWorldTransform(ToBullet(e.box.center, e.box.orientation));
      o->setActivationState(ISLAND_SLEEPING);
      // The way back from a Bullet object to its entry. Pairs and the move case read it, so it has
      // to be the index in `entries`.
      o->setUserIndex(int(k));
      bullet.World().addCollisionObject(o, 1 << e.layer, mask);
      objects.push_back(o);
    }
    // A block's colliders never pair with each other, as ours (Bullet's own way to say so).
    for (std::size_t a = 0; a < objects.size(); ++a) {
      for (std::size_t b = a + 1; b < objects.size(); ++b) {
        if (!entries[a].body || entries[a].body != entries[b].body) continue;
        // Bullet keeps the ignore list on each object, so the exclusion is written on both sides.
        objects[a]->setIgnoreCollisionCheck(objects[b], true);
        objects[b]->setIgnoreCollisionCheck(objects[a], true);
      }
    }
    // Brings the broadphase bounds in line with the transforms set above, before the first search
    // for pairs.
    bullet.World().updateAabbs();
    // One pass with everything awake finds the pairs at rest, as our first step does.
    for (btCollisionObject* o : objects) o->setActivationState(ACTIVE_TAG);
    bullet.World().performDiscreteCollisionDetection();
    // Back to sleep once the resting pairs have their contacts, so that later steps skip each pair
    // in which both objects are at rest.
    for (btCollisionObject* o : objects) o->setActivationState(ISLAND_SLEEPING);
    // The resting pairs become the baseline, so the first timed Step is compared with a settled
    // world rather than with an empty list.
    Pairs(before);
  }
  ~BulletLevel() {
    // Everything is removed before anything is deleted. Removing an object also clears its pairs,
    // which touches the ghosts on the other side, so those must still exist.
    for (btCollisionObject* o : objects) bullet.World().removeCollisionObject(o);
    for (btCollisionObject* o : objects) delete o;
  }
  // The struct owns its objects through raw pointers, and a copy would delete them a second time.
  BulletLevel(const BulletLevel&) = delete;
  BulletLevel& operator=(const BulletLevel&) = delete;

  // The ghosts' pairs with a point inside, sorted.
  void Pairs(std::vector<std::pair<int, int>>& out) {
    out.clear();
    btCollisionWorld& world = bullet.World();
    for (btPairCachingGhostObject* g : ghosts) {
      btBroadphasePairArray& pairs = g->getOverlappingPairCache()->getOverlappingPairArray();
      for (int p = 0; p < pairs.size(); ++p) {
        btBroadphasePair* pair =
            world.getPairCache()->findPair(pairs[p].m_pProxy0, pairs[p].m_pProxy1);
        // A pair without an algorithm has had no narrow-phase test and so has no contacts to read.
        if (!pair || !pair->m_algorithm) continue;
        // Empties the array but keeps its memory for the next pair.
        manifolds.resize(0);
        pair->m_algorithm->getAllContactManifolds(manifolds);
        bool inside = false;
        for (int m = 0; m < manifolds.size() && !inside; ++m) {
          for (int c = 0; c < manifolds[m]->getNumContacts() && !inside; ++c) {
            // Deeper than our margin, as ours: a contact at touching is rounding.
            inside = manifolds[m]->getContactPoint(c).getDistance() < -btScalar(kOverlapEpsilon);
          }
        }
        if (!inside) continue;
        auto* a = static_cast<btCollisionObject*>(pairs[p].m_pProxy0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(pairs[p].m_pProxy1->m_clientObject);
        // Bullet does not promise which of the two proxies is the ghost, so the other object is
        // whichever one is not `g`.
        const btCollisionObject* other = a == g ? b : a;
        // Two triggers make one pair, held by the earlier one, as ours.
        if (btGhostObject::upcast(other) && other->getUserIndex() < g->getUserIndex()) continue;
        out.emplace_back(g->getUserIndex(), other->getUserIndex());
      }
    }
    // Step searches these lists with a binary search, and the ghosts' lists come in no useful
    // order.
    std::sort(out.begin(), out.end());
  }

  // One step: the collision pass, the pairs, and the events against the last step's.
  long Step() {
    bullet.World().performDiscreteCollisionDetection();
    Pairs(now);
    std::size_t gone = 0;
    for (const auto& p : before) gone += !std::binary_search(now.begin(), now.end(), p);
    // After the swap `before` holds this step's pairs, ready for the next call, and its size is
    // the number present now.
    std::swap(before, now);
    return long(before.size() + gone);
  }

  BulletWorld bullet;
  btGhostPairCallback ghostPairs;
  // Owns every object, ghosts included; `ghosts` is a second view of the same pointers and is not
  // deleted separately.
  std::vector<btCollisionObject*> objects;
  std::vector<btPairCachingGhostObject*> ghosts;
  btManifoldArray manifolds;
  std::vector<std::pair<int, int>> before, now;
};

// Box queries through the broadphase's aabbTest, then the box-box detector on each candidate.
struct AabbCandidates : btBroadphaseAabbCallback {
  std::vector<btCollisionObject*>* out;
  // All bits set, so every layer is let in until the caller sets a mask. `out` has no default and
  // must be set before the query.
  int mask = -1;
  bool process(const btBroadphaseProxy* proxy) override {
    // Only the object's group is tested against the query's mask, as a query has no layer of its
    // own for the object's mask to judge.
    if (proxy->m_collisionFilterGroup & mask)
      out->push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
};

// Receives the detector's contact points and keeps a single fact: whether one is deeper than the
// margin. Depth is negative inside, so boxes that merely touch do not count, by the same threshold
// the trigger pairs use.
struct PenetrationResult : btDiscreteCollisionDetectorInterface::Result {
  bool inside = false;
  void setShapeIdentifiersA(int, int) override {}
  void setShapeIdentifiersB(int, int) override {}
  void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override {
    if (depth < -btScalar(kOverlapEpsilon)) inside = true;
  }
};

bool BoxBoxOverlap(const btBoxShape& qs, const btTransform& qt, const btCollisionObject& o) {
  // The cast holds because BulletLevel gives every object a box shape.
  btBoxBoxDetector detector(&qs, static_cast<const btBoxShape*>(o.getCollisionShape()));
  btDiscreteCollisionDetectorInterface::ClosestPointInput in;
  in.m_transformA = qt;
  in.m_transformB = o.getWorldTransform();
  PenetrationResult r;
  detector.getClosestPoints(in, r, nullptr);
  return r.inside;
}

// A box question already in Bullet's terms: the exact shape and transform for the detector, and
// the world-aligned bounds around them for the broadphase. The shape is owned here, so a query can
// be moved but not copied.
struct BulletBoxQuery {
  std::unique_ptr<btBoxShape> shape;
  btTransform transform;
  btVector3 min, max;
  int mask;
};

// Done once before the timed loop, so that making shapes and bounds is not charged to Bullet's
// queries.
std::vector<BulletBoxQuery> ToBulletQueries(const std::vector<BoxQuery>& boxes) {
  std::vector<BulletBoxQuery> out;
  for (const BoxQuery& q : boxes) {
    BulletBoxQuery b;
    b.shape.reset(NewBox(q.halfExtents));
    b.transform = ToBullet(q.center, q.orientation);
    b.shape->getAabb(b.transform, b.min, b.max);
    b.mask = int(q.layerMask);
    out.push_back(std::move(b));
  }
  return out;
}

// Bullet casts between two points, so a ray becomes a segment 100 units long and anything farther
// off is not hit. The direction is normalised first and so must not be zero: from (0, 3, 0) along
// (0, -2, 0) the end is (0, -97, 0).
std::pair<btVector3, btVector3> Segment(const RayQuery& r) {
  const Vec3 to = r.origin + glm::normalize(r.direction) * 100.0f;
  return {btVector3(r.origin.x, r.origin.y, r.origin.z), btVector3(to.x, to.y, to.z)};
}

// ---- Ray casts. ----

enum class Rays { Down, Camera, Orbit };

// The three engines get their rays from here, so for one level and kind they answer the same
// questions. The downward rays may hit three layers, the other two kinds only layer 8.
std::vector<RayQuery> RaysOf(const LevelWorld& w, Rays kind) {
  if (kind == Rays::Down) return DownLevelRays(w.level, kQuestions, kSolidAndPick);
  return CameraRays(w.level, kind == Rays::Orbit, kQuestions, 1u << 8);
}

void RayOurs(benchmark::State& state, Rays kind) {
  LevelWorld& w = Level(int(state.range(0)), state);
  if (!w.physics) return;
  const std::vector<RayQuery> rays = RaysOf(w, kind);
  const std::vector<Entry> entries = Entries(w);
  // Runs before the timed loop, so the check costs the measurement nothing, and a wrong answer
  // fails the case instead of giving a fast figure.
  const std::string differs =
      Differences(w, entries, Flat(entries, w.physics->GetLayerTable()), rays, {});
  if (!differs.empty()) {
    state.SkipWithError(("our answers differ from the brute force's: " + differs).c_str());
    return;
  }
  RayHit hit;
  std::size_t i = 0;
  long hits = 0;
  for (auto _ : state) {
    hits += w.physics->Raycast(rays[i], hit);
    benchmark::DoNotOptimize(hit);
    // Wraps with a comparison rather than a remainder, keeping an integer division out of the
    // measured time.
    i = i + 1 == rays.size() ? 0 : i + 1;
  }
  state.counters["hit share"] = double(hits) / double(state.iterations());
}

void RayBullet(benchmark::State& state, Rays kind) {
  LevelWorld& w = Level(int(state.range(0)), state);
  if (!w.physics) return;
  BulletLevel b(Entries(w), w.physics->GetLayerTable());
  const std::vector<RayQuery> rays = RaysOf(w, kind);
  // Converted up front, like the box queries, so the loop times the cast alone.
  std::vector<std::pair<btVector3, btVector3>> segments;
  for (const RayQuery& r : rays) segments.push_back(Segment(r));
  std::size_t i = 0;
  for (auto _ : state) {
    // Made anew for each ray, because the callback holds the closest hit so far; reused, it would
    // reject everything beyond the previous ray's hit.
    btCollisionWorld::ClosestRayResultCallback cb(segments[i].first, segments[i].second);
    cb.m_collisionFilterMask = int(rays[i].layerMask);
    cb.m_collisionFilterGroup = -1;  // every object's mask (its trigger layers) lets a query in
    b.bullet.World().rayTest(segments[i].first, segments[i].second, cb);
    benchmark::DoNotOptimize(cb.m_collisionObject);
    i = i + 1 == rays.size() ? 0 : i + 1;
  }
}

void RayBrute(benchmark::State& state, Rays kind) {
  LevelWorld& w = Level(int(state.range(0)), state);
  if (!w.physics) return;
  const Flat flat(Entries(w), w.physics->GetLayerTable());
  const std::vector<RayQuery> rays = RaysOf(w, kind);
  std::size_t i = 0;
  for (auto _ : state) {
    float distance;
    benchmark::DoNotOptimize(flat.RayOver(rays[i], distance));
    i = i + 1 == rays.size() ? 0 : i + 1;
  }
}

// The macro registers plain functions by name, so each engine and kind of ray has its own thin
// wrapper, which also lets the filter pick any one of them.
void BM_PhysLevelRayDown_Ours(benchmark::State& s) { RayOurs(s, Rays::Down); }
void BM_PhysLevelRayDown_Bullet(benchmark::State& s) { RayBullet(s, Rays::Down); }
void BM_PhysLevelRayDown_Brute(benchmark::State& s) { RayBrute(s, Rays::Down); }
void BM_PhysLevelRayCamera_Ours(benchmark::State& s) { RayOurs(s, Rays::Camera); }
void BM_PhysLevelRayCamera_Bullet(benchmark::State& s) { RayBullet(s, Rays::Camera); }
void BM_PhysLevelRayCamera_Brute(benchmark::State& s) { RayBrute(s, Rays::Camera); }
void BM_PhysLevelRayOrbit_Ours(benchmark::State& s) { RayOurs(s, Rays::Orbit); }
void BM_PhysLevelRayOrbit_Bullet(benchmark::State& s) { RayBullet(s, Rays::Orbit); }
void BM_PhysLevelRayOrbit_Brute(benchmark::State& s) { RayBrute(s, Rays::Orbit); }
BENCHMARK(BM_PhysLevelRayDown_Ours)->Apply(LevelSizes);
BENCHMARK(BM_PhysLevelRayDown_Bullet)->Apply(LevelSizes);
BENCHMARK(BM_PhysLevelRayDown_Brute)->Apply(LevelSizes);
BENCHMARK(BM_PhysLevelRayCamera_Ours)->Apply(LevelSizes);
BENCHMARK(BM_PhysLevelRayCamera_Bullet)->Apply(LevelSizes);
BENCHMARK(BM_PhysLevelRayCamera_Brute)->Apply(LevelSizes);
BENCHMARK(BM_PhysLevelRayOrbit_Ours)->Apply(LevelSizes);
BENCHMARK(BM_PhysLevelRayOrbit_Bullet)->Apply(LevelSizes);
BENCHMARK(BM_PhysLevelRayOrbit_Brute)->Apply(LevelSizes);

// ---- Box overlap and box check. ----

void BoxOurs(benchmark::State& state, bool overlap) {
  LevelWorld& w = Level(int(state.range(0)), state);
  if (!w.physics) return;
  const std::vector<BoxQuery> boxes = LevelBoxes(w.level, kQuestions);
  const std::vector<Entry> entries = Entries(w);
  const std::string differs =
      Differences(w, entries, Flat(entries, w.physics->GetLayerTable()), {}, boxes);
  if (!differs.empty()) {
    state.SkipWithError(("our answers differ from the brute force's: " + differs).c_str());
    return;
  }
  state.counters["colliders"] = double(entries.size());
  std::vector<BoxCollider*> out;
  // Room for 64 results in advance, so that growing the vector is not part of the timing unless a
  // box finds more than that.
  out.reserve(64);
  std::size_t i = 0;
  for (auto _ : state) {
    if (overlap) {
      w.physics->OverlapBox(boxes[i], out);
      benchmark::DoNotOptimize(out.data());
    } else {
      benchmark::DoNotOptimize(w.physics->CheckBox(boxes[i]));
    }
    i = i + 1 == boxes.size() ? 0 : i + 1;
  }
}

void BoxBullet(benchmark::State& state, bool overlap) {
  LevelWorld& w = Level(int(state.range(0)), state);
  if (!w.physics) return;
  BulletLevel b(Entries(w), w.physics->GetLayerTable());
  const std::vector<BulletBoxQuery> boxes = ToBulletQueries(LevelBoxes(w.level, kQuestions));
  std::vector<btCollisionObject*> candidates, found;
  candidates.reserve(64);
  found.reserve(64);
  std::size_t i = 0;
  for (auto _ : state) {
    const BulletBoxQuery& q = boxes[i];
    candidates.clear();
    found.clear();
    AabbCandidates cb;
    cb.out = &candidates;
    cb.mask = q.mask;
    // Gathers every object whose bounds meet the query's. A turned box can have bounds that touch
    // while the box itself does not, so each candidate still needs the exact test below.
    b.bullet.Broadphase().aabbTest(q.min, q.max, cb);
    for (btCollisionObject* o : candidates) {
      if (BoxBoxOverlap(*q.shape, q.transform, *o)) {
        found.push_back(o);
        // A check needs just one confirmed overlap. The broadphase pass above has still gathered
        // all its candidates by then, so only the detector calls are saved.
        if (!overlap) break;
      }
    }
    benchmark::DoNotOptimize(found.data());
    i = i + 1 == boxes.size() ? 0 : i + 1;
  }
}

// No comparison is needed here: this is the reference the answers in BoxOurs are checked against.
void BoxBrute(benchmark::State& state, bool overlap) {
  LevelWorld& w = Level(int(state.range(0)), state);
  if (!w.physics) return;
  const Flat flat(Entries(w), w.physics->GetLayerTable());
  const std::vector<BoxQuery> boxes = LevelBoxes(w.level, kQuestions);
  std::vector<int> out;
  out.reserve(64);
  std::size_t i = 0;
  for (auto _ : state) {
    if (overlap) {
      flat.Overlap(boxes[i], out);
      benchmark::DoNotOptimize(out.data());
    } else {
      benchmark::DoNotOptimize(flat.Check(boxes[i]));
    }
    i = i + 1 == boxes.size() ? 0 : i + 1;
  }
}

void BM_PhysLevelOverlap_Ours(benchmark::State& s) { BoxOurs(s, true); }
void BM_PhysLevelOverlap_Bullet(benchmark::State& s) { BoxBullet(s, true); }
void BM_PhysLevelOverlap_Brute(benchmark::State& s) { BoxBrute(s, true); }
void BM_PhysLevelCheck_Ours(benchmark::State& s) { BoxOurs(s, false); }
void BM_PhysLevelCheck_Bullet(benchmark::State& s) { BoxBullet(s, false); }
void BM_PhysLevelCheck_Brute(benchmark::State& s) { BoxBrute(s, false); }
BENCHMARK(BM_PhysLevelOverlap_Ours)->Apply(LevelSizes);
BENCHMARK(BM_PhysLevelOverlap_Bullet)->Apply(LevelSizes);
BENCHMARK(BM_PhysLevelOverlap_Brute)->Apply(LevelSizes);
BENCHMARK(BM_PhysLevelCheck_Ours)->Apply(LevelSizes);
BENCHMARK(BM_PhysLevelCheck_Bullet)->Apply(LevelSizes);
BENCHMARK(BM_PhysLevelCheck_Brute)->Apply(LevelSizes);

// ---- The trigger step: idle, and with one block sliding. ----

// `quiet`: with every component but the colliders and bodies switched off, so the callbacks find
// no one to tell: the physics' own share of the step, without the game's trigger hooks.
void StepOurs(benchmark::State& state, bool moving, bool quiet = false) {
  LevelWorld& w = Level(int(state.range(0)), state);
  if (!w.physics) return;
  std::vector<Component*> off;
  for (Object* o : w.runtime->GetWorld().HierarchyOrder()) {
    // `quiet` sits in the loop condition, so in the ordinary cases no component is touched and
    // `off` stays empty.
    for (std::size_t k = 0; quiet && k < o->ComponentCount(); ++k) {
      Component& c = o->GetComponentAt(k);
      // Only components that were enabled are switched off and remembered, so those already
      // disabled are not turned on by the restore at the end.
      if (!dynamic_cast<BoxCollider*>(&c) && !dynamic_cast<Rigidbody*>(&c) && c.IsEnabled()) {
        c.SetEnabled(false);
        off.push_back(&c);
      }
    }
  }
  Slide slide = SlideOf(w);
  const Vec3 home = slide.path[0];
  // One untimed step, so that the pairs at rest are already known and the loop measures the steady
  // state rather than the first discovery.
  w.physics->Step();
  std::size_t s = 0;
  for (auto _ : state) {
    if (moving) {
      slide.body->MovePosition(slide.path[s]);
      s = s + 1 == slide.path.size() ? 0 : s + 1;
    }
    w.physics->Step();
  }
  // The world is shared with later cases, so the block goes home and one more step applies the
  // move while the quiet case's components are still off. In the idle cases this merely sets the
  // position it already has.
  slide.body->MovePosition(home);
  w.physics->Step();
  for (Component* c : off) c->SetEnabled(true);
}

// The sliding block's colliders, by index into the entries.
std::vector<std::size_t> SlideEntries(const std::vector<Entry>& entries, const Slide& slide) {
  std::vector<std::size_t> out;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (entries[k].body == slide.body) out.push_back(k);
  }
  return out;
}

void StepBullet(benchmark::State& state, bool moving) {
  LevelWorld& w = Level(int(state.range(0)), state);
  if (!w.physics) return;
  const std::vector<Entry> entries = Entries(w);
  BulletLevel b(entries, w.physics->GetLayerTable());
  const Slide slide = SlideOf(w);
  const std::vector<std::size_t> moved = SlideEntries(entries, slide);
  const Vec3 home = slide.path[0];
  // Keeps these objects awake so that their pairs with sleeping neighbours are tested. This is
  // done in the idle case too, where Bullet therefore still works on this one block's pairs.
  for (std::size_t k : moved) b.objects[k]->setActivationState(DISABLE_DEACTIVATION);
  long events = 0;
  std::size_t s = 0;
  for (auto _ : state) {
    if (moving) {
      for (std::size_t k : moved) {
        // Each position is the resting box plus the offset from home, not a change to the last
        // position, so no rounding builds up over many loops. With home at x = 2 and s = 3 the
        // offset is 0.3.
        b.objects[k]->setWorldTransform(
            ToBullet(entries[k].box.center + slide.path[s] - home, entries[k].box.orientation));
      }
      s = s + 1 == slide.path.size() ? 0 : s + 1;
    }
    events += b.Step();
  }
  state.counters["events/step"] = double(events) / double(state.iterations());
}

void StepBrute(benchmark::State& state, bool moving) {
  LevelWorld& w = Level(int(state.range(0)), state);
  if (!w.physics) return;
  const std::vector<Entry> entries = Entries(w);
  Flat flat(entries, w.physics->GetLayerTable());
  const Slide slide = SlideOf(w);
  const std::vector<std::size_t> moved = SlideEntries(entries, slide);
  const Vec3 home = slide.path[0];
  std::vector<std::pair<int, int>> before, now;
  // The resting pairs are the baseline, so the first step reports no false endings.
  flat.Pairs(before);
  long events = 0;
  std::size_t s = 0;
  for (auto _ : state) {
    if (moving) {
      for (std::size_t k : moved) {
        // Starts from the entry's resting box, which stays unchanged, and not from the flat copy
        // moved a step earlier.
        OrientedBox box = entries[k].box;
        box.center += slide.path[s] - home;
        flat.Set(k, box);
      }
      s = s + 1 == slide.path.size() ? 0 : s + 1;
    }
    // Recomputes every pair from nothing, even when idle, as this method keeps no record of what
    // moved.
    flat.Pairs(now);
    std::size_t gone = 0;
    for (const auto& p : before) gone += !std::binary_search(now.begin(), now.end(), p);
    events += long(now.size() + gone);
    std::swap(before, now);
  }
  state.counters["events/step"] = double(events) / double(state.iterations());
}

void BM_PhysLevelIdleStep_Ours(benchmark::State& s) { StepOurs(s, false); }
void BM_PhysLevelIdleStep_Bullet(benchmark::State& s) { StepBullet(s, false); }
void BM_PhysLevelIdleStep_Brute(benchmark::State& s) { StepBrute(s, false); }
// Only our engine has quiet variants: the Bullet and brute-force steps just count events and call
// no game components, so these are the closer comparison.
void BM_PhysLevelIdleStep_OursQuiet(benchmark::State& s) { StepOurs(s, false, true); }
void BM_PhysLevelSlideStep_OursQuiet(benchmark::State& s) { StepOurs(s, true, true); }
void BM_PhysLevelSlideStep_Ours(benchmark::State& s) { StepOurs(s, true); }
void BM_PhysLevelSlideStep_Bullet(benchmark::State& s) { StepBullet(s, true); }
void BM_PhysLevelSlideStep_Brute(benchmark::State& s) { StepBrute(s, true); }
BENCHMARK(BM_PhysLevelIdleStep_Ours)->Apply(LevelSizes);
BENCHMARK(BM_PhysLevelIdleStep_Bullet)->Apply(LevelSizes);
BENCHMARK(BM_PhysLevelIdleStep_Brute)->Apply(LevelSizes);
BENCHMARK(BM_PhysLevelIdleStep_OursQuiet)->Apply(LevelSizes);
BENCHMARK(BM_PhysLevelSlideStep_Ours)->Apply(LevelSizes);
BENCHMARK(BM_PhysLevelSlideStep_Bullet)->Apply(LevelSizes);
BENCHMARK(BM_PhysLevelSlideStep_Brute)->Apply(LevelSizes);
BENCHMARK(BM_PhysLevelSlideStep_OursQuiet)->Apply(LevelSizes);

// ---- A move applied and seen by the next query: the block moved, then a ray down onto it. ----

void MoveOurs(benchmark::State& state) {
  LevelWorld& w = Level(int(state.range(0)), state);
  if (!w.physics) return;
  Slide slide = SlideOf(w);
  const Vec3 home = slide.path[0];
  RayQuery down;
  down.direction = Vec3(0, -1, 0);
  down.layerMask = 1u << 11;
  RayHit hit;
  std::size_t s = 0;
  long seen = 0;
  for (auto _ : state) {
    slide.body->MovePosition(slide.path[s]);
    w.physics->Step();
    // The ray starts 3 above the block's new position and 0.3 to its side along x, so it moves
    // with the block: at x = 2.4 it falls at x = 2.7.
    down.origin = slide.path[s] + Vec3(0.3f, 3, 0);
    w.physics->Raycast(down, hit);
    // `seen` is the share of iterations in which the first thing hit belongs to the moved body,
    // evidence that the query read the new position.
    seen += hit.collider && hit.collider->AttachedRigidbody() == slide.body;
    s = s + 1 == slide.path.size() ? 0 : s + 1;
  }
  state.counters["seen"] = double(seen) / double(state.iterations());
  // Puts the block back for the cases that share this world; the step applies it.
  slide.body->MovePosition(home);
  w.physics->Step();
}

// Bullet's cheapest applied move: each of the block's objects its transform and its broadphase
// entry (what the next query reads), then the same ray.
void MoveBullet(benchmark::State& state) {
  LevelWorld& w = Level(int(state.range(0)), state);
  if (!w.physics) return;
  const std::vector<Entry> entries = Entries(w);
  BulletLevel b(entries, w.physics->GetLayerTable());
  const Slide slide = SlideOf(w);
  const std::vector<std::size_t> moved = SlideEntries(entries, slide);
  const Vec3 home = slide.path[0];
  for (std::size_t k : moved) b.objects[k]->setActivationState(DISABLE_DEACTIVATION);
  std::size_t s = 0;
  long seen = 0;
  for (auto _ : state) {
    for (std::size_t k : moved) {
      b.objects[k]->setWorldTransform(
          ToBullet(entries[k].box.center + slide.path[s] - home, entries[k].box.orientation));
      // The ray walks the broadphase tree by bounds, so without this it would look for the block
      // where it was before. No collision pass is run, since a ray does not need the pairs.
      b.bullet.World().updateSingleAabb(b.objects[k]);
    }
    const Vec3 o = slide.path[s] + Vec3(0.3f, 3, 0);
    // The same 100-unit length as in Segment.
    const btVector3 from(o.x, o.y, o.z), to(o.x, o.y - 100, o.z);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    cb.m_collisionFilterMask = 1 << 11;
    cb.m_collisionFilterGroup = -1;
    b.bullet.World().rayTest(from, to, cb);
    // The user index leads back to the entry and so to the body, giving the same `seen` figure as
    // our own case. The Bullet world is local to this function, so nothing has to be moved home
    // afterwards.
    seen += cb.m_collisionObject &&
            entries[std::size_t(cb.m_collisionObject->getUserIndex())].body == slide.body;
    s = s + 1 == slide.path.size() ? 0 : s + 1;
  }
  state.counters["seen"] = double(seen) / double(state.iterations());
}

void BM_PhysLevelMove_Ours(benchmark::State& s) { MoveOurs(s); }
void BM_PhysLevelMove_Bullet(benchmark::State& s) { MoveBullet(s); }
BENCHMARK(BM_PhysLevelMove_Ours)->Apply(LevelSizes);
BENCHMARK(BM_PhysLevelMove_Bullet)->Apply(LevelSizes);

// ---- The whole simulated frame of a headless level: input, scripts, physics, animation. ----
// Registered last: its first frame runs the level's start hooks on the shared world.

void BM_PhysLevelFrame(benchmark::State& state) {
  LevelWorld& w = Level(int(state.range(0)), state);
  if (!w.physics) return;
  // Frames of 1/60 s are shorter than the 1/50 s physics step, so some frames run no step and the
  // figure is an average over both sorts.
  for (auto _ : state) w.runtime->RunFrame(1.0 / 60);
}
BENCHMARK(BM_PhysLevelFrame)->Apply(LevelSizes);

}  // namespace
}  // namespace tovel::bench
