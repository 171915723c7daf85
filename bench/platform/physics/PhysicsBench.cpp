// Our physics queries and trigger step against Bullet's (btCollisionWorld with the dynamic-tree
// broadphase) and against a brute-force loop, on the same level grids of 25, 100 and 400
// blocks. Every case builds its world and its queries before the timed loop.
//
// TOVEL_BENCH_ITERATIONS=n fixes every case's iteration count, so two runs under callgrind
// that differ only in n give the instructions of n queries by subtraction.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <benchmark/benchmark.h>

#include "PhysicsBenchWorld.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace tovel::bench {
namespace {

// Each case takes its block count from `state.range(0)` and derives its world, queries and paths
// from that count, so contenders at one size face the same generated input. Query cases cycle
// through a prepared list, trigger and move cases walk the laps in `Movers`, and build cases make
// and tear down a world per iteration. The answers of the engine under test are compared with the
// linear scan in one place, the first ray case, which covers the box queries too. Setup and
// cleanup sit outside the timed loops or between PauseTiming and ResumeTiming.
constexpr int kQueries = 200;   // cycled; iteration counts for callgrind are multiples of it
constexpr int kPathSteps = 50;  // one lap of the moving bodies
constexpr int kVolumes = 10;
constexpr int kMovers = 10;

// Must stay above the BENCHMARK lines: those run `Sizes` during static initialisation, which goes
// top to bottom within a source file, and `Sizes` reads this value. Unset, non-numeric and zero
// all give 0, which leaves the iteration count to the benchmark library.
const int kFixedIterations = [] {
  const char* v = std::getenv("TOVEL_BENCH_ITERATIONS");
  return v ? std::atoi(v) : 0;
}();

// Passed to Apply at each registration. The three arguments become three runs of the case, read
// back as `state.range(0)`.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(25)->Arg(100)->Arg(400);
  if (kFixedIterations > 0) b->Iterations(kFixedIterations);
}

// Our side: a runtime, its physics and the level's blocks as scene objects.
struct OursWorld {
  // No registry is needed because the objects are made in code, not read from a scene file. The
  // step runs here so that it stays out of the timed loops.
  explicit OursWorld(const std::vector<Block>& blocks) : runtime(nullptr), physics(runtime) {
    Build(runtime.GetWorld(), blocks);
    physics.Step();
  }
  // Static so that the build benchmark can fill a runtime of its own. Objects are created in block
  // order, one collider per object, and `SameAs` depends on that to match colliders with block
  // indices.
  static void Build(World& world, const std::vector<Block>& blocks) {
    for (const Block& b : blocks) {
      Object& o = world.CreateObject("Block");
      o.GetTransform().SetLocalPosition(b.position);
      o.GetTransform().SetLocalRotation(b.rotation);
      o.SetLayer(b.layer);
      // The collider takes full edge lengths while the block constant is a half extent, hence the
      // factor 2.
      o.AddComponent<BoxCollider>()._size = Vec3(2 * kBlockHalf);
    }
  }
  // Our answers on the pre-generated queries must be the brute force's, or the comparison
  // means nothing.
  bool SameAs(const FlatWorld& flat, const std::vector<RayQuery>& rays,
              const std::vector<BoxQuery>& boxes) {
    // Position k here must be block k, since the brute force answers with indices. That holds
    // while the world contains just the blocks from `Build`, so call this before adding volumes or
    // movers.
    std::vector<BoxCollider*> colliders;
    for (Object* o : runtime.GetWorld().HierarchyOrder())
      colliders.push_back(o->GetComponent<BoxCollider>());
    // A negative index from the brute force means a miss. Hit or miss must agree first; after a
    // hit the collider must be the same one and the distances may differ by 1e-4. For a
    // brute-force distance of 2.5, an answer of 2.50005 passes and 2.5002 fails.
    for (const RayQuery& r : rays) {
      RayHit hit;
      float distance;
      const int k = flat.Ray(r, distance);
      if (physics.Raycast(r, hit) != (k >= 0)) return false;
      if (k >= 0 &&
          (hit.collider != colliders[std::size_t(k)] || std::fabs(hit.distance - distance) > 1e-4f))
        return false;
    }
    std::vector<BoxCollider*> out;
    std::vector<int> expected;
    // Overlaps are compared element by element, so the same blocks in another order count as a
    // difference. The yes-or-no check is compared on the same box.
    for (const BoxQuery& q : boxes) {
      physics.OverlapBox(q, out);
      flat.Overlap(q, expected);
      if (out.size() != expected.size() || physics.CheckBox(q) != flat.Check(q)) return false;
      for (std::size_t k = 0; k < out.size(); ++k) {
        if (out[k] != colliders[std::size_t(expected[k])]) return false;
      }
    }
    return true;
  }
  // Declared before `physics`, which is constructed from it and has to be destroyed first.
  Runtime runtime;
  Physics physics;
};

// Fills the world and runs the bounding-box and pair passes before timing, so the query loops
// start on a broadphase that is already built. The trigger and move cases add their blocks
// directly instead, with a filter mask of 0.
void AddBulletBlocks(BulletWorld& bullet, const std::vector<Block>& blocks) {
  bullet.AddBlocks(blocks);
  bullet.World().updateAabbs();
  bullet.World().computeOverlappingPairs();
}

// ---- Ray cast straight down, with a layer mask. ----

void BM_PhysRay_Ours(benchmark::State& state) {
  const int n = int(state.range(0));
  OursWorld w(GridBlocks(n));
  const std::vector<RayQuery> rays = DownRays(n, kQueries);
  // This one check per size covers rays and boxes, so the overlap and check cases below don't
  // repeat it. On a mismatch the case is reported as an error and returns before the timed loop.
  if (!w.SameAs(FlatWorld(GridBlocks(n)), rays, QueryBoxes(n, kQueries))) {
    state.SkipWithError("our answers differ from the brute force's");
    return;
  }
  RayHit hit;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(w.physics.Raycast(rays[i], hit));
    benchmark::DoNotOptimize(hit);
    // Steps to the next query and goes from the last index back to 0 with a comparison, which
    // keeps a division out of the timed loop.
    i = i + 1 == rays.size() ? 0 : i + 1;
  }
}
BENCHMARK(BM_PhysRay_Ours)->Apply(Sizes);

void BM_PhysRay_Bullet(benchmark::State& state) {
  const int n = int(state.range(0));
  BulletWorld bullet;
  AddBulletBlocks(bullet, GridBlocks(n));
  const std::vector<RayQuery> rays = DownRays(n, kQueries);
  // Converted before the loop so that the vector conversion isn't timed. The end point ignores the
  // ray's direction, so this fits rays straight down and no others: an origin at y = 5 ends at y =
  // -95.
  std::vector<std::pair<btVector3, btVector3>> segments;
  for (const RayQuery& r : rays) {
    // Bullet casts segments; this one reaches well past the floor.
    segments.emplace_back(btVector3(r.origin.x, r.origin.y, r.origin.z),
                          btVector3(r.origin.x, r.origin.y - 100, r.origin.z));
  }
  std::size_t i = 0;
  for (auto _ : state) {
    // A new callback per ray is required: it carries the closest fraction found so far, starting
    // at 1, and a value left from the previous ray would hide farther hits.
    btCollisionWorld::ClosestRayResultCallback cb(segments[i].first, segments[i].second);
    cb.m_collisionFilterMask = int(rays[i].layerMask);
    bullet.World().rayTest(segments[i].first, segments[i].second, cb);
    benchmark::DoNotOptimize(cb.m_collisionObject);
    // The fraction is relative to the segment of 100 units, so 0.03 means a hit 3 units below the
    // origin.
    benchmark::DoNotOptimize(cb.m_closestHitFraction);
    i = i + 1 == rays.size() ? 0 : i + 1;
  }
}
BENCHMARK(BM_PhysRay_Bullet)->Apply(Sizes);

void BM_PhysRay_Brute(benchmark::State& state) {
  const int n = int(state.range(0));
  const FlatWorld flat(GridBlocks(n));
  const std::vector<RayQuery> rays = DownRays(n, kQueries);
  std::size_t i = 0;
  for (auto _ : state) {
    float distance = 0;
    benchmark::DoNotOptimize(flat.Ray(rays[i], distance));
    benchmark::DoNotOptimize(distance);
    i = i + 1 == rays.size() ? 0 : i + 1;
  }
}
BENCHMARK(BM_PhysRay_Brute)->Apply(Sizes);

// ---- Box overlap: every block the query box overlaps. ----

void BM_PhysOverlap_Ours(benchmark::State& state) {
  const int n = int(state.range(0));
  OursWorld w(GridBlocks(n));
  const std::vector<BoxQuery> boxes = QueryBoxes(n, kQueries);
  std::vector<BoxCollider*> out;
  // Room for 64 results up front keeps vector growth out of the timing for queries that find no
  // more than that. The Bullet and brute-force versions reserve the same.
  out.reserve(64);
  std::size_t i = 0;
  for (auto _ : state) {
    w.physics.OverlapBox(boxes[i], out);
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(out.size());
    i = i + 1 == boxes.size() ? 0 : i + 1;
  }
}
BENCHMARK(BM_PhysOverlap_Ours)->Apply(Sizes);

// Bullet's query object for each box: a margin-0 box shape, ready before timing.
struct BulletQueries {
  // The query objects are never added to the Bullet world; contactTest takes them from outside and
  // tests them against what the world holds. They point at shapes obtained from `bullet` without
  // owning them, so they are declared after it and go first.
  explicit BulletQueries(BulletWorld& bullet, const std::vector<BoxQuery>& boxes) {
    for (const BoxQuery& q : boxes) {
      auto o = std::make_unique<btCollisionObject>();
      o->setCollisionShape(bullet.Shape(q.halfExtents));
      o->setWorldTransform(ToBullet(q.center, q.orientation));
      objects.push_back(std::move(o));
    }
  }
  std::vector<std::unique_ptr<btCollisionObject>> objects;
};

// Collects each object that has a contact once.
struct CollectAll : btCollisionWorld::ContactResultCallback {
  // Owned by the caller, which must set it before contactTest runs and clear it between queries.
  std::vector<const btCollisionObject*>* out;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper* other, int, int) override {
    // A negative distance means penetration. Boxes that merely touch, or are near enough for
    // Bullet to report a point, are not counted as overlapping.
    if (cp.getDistance() < 0) {
      const btCollisionObject* o = other->getCollisionObject();
      // One box pair can report several points, and contactTest finishes one object before the
      // next, so comparing with the last entry is enough to drop repeats. Points on A, A, A, B
      // give A, B.
      if (out->empty() || out->back() != o) out->push_back(o);
    }
    return 0;
  }
};

// Shared body of the two Bullet overlap cases, which differ just in the flag handed to the world's
// constructor.
void OverlapBullet(benchmark::State& state, bool boxBoxAlgorithm) {
  const int n = int(state.range(0));
  BulletWorld bullet(boxBoxAlgorithm);
  AddBulletBlocks(bullet, GridBlocks(n));
  BulletQueries queries(bullet, QueryBoxes(n, kQueries));
  std::vector<const btCollisionObject*> out;
  out.reserve(64);
  std::size_t i = 0;
  for (auto _ : state) {
    // Clearing keeps the vector's capacity, so the reserved room serves the whole run.
    out.clear();
    CollectAll cb;
    cb.out = &out;
    bullet.World().contactTest(queries.objects[i].get(), cb);
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(out.size());
    i = i + 1 == queries.objects.size() ? 0 : i + 1;
  }
}
void BM_PhysOverlap_Bullet(benchmark::State& state) { OverlapBullet(state, true); }
BENCHMARK(BM_PhysOverlap_Bullet)->Apply(Sizes);

// Bullet as configured out of the box: boxes through its general convex algorithm.
void BM_PhysOverlap_BulletDefault(benchmark::State& state) { OverlapBullet(state, false); }
BENCHMARK(BM_PhysOverlap_BulletDefault)->Apply(Sizes);

void BM_PhysOverlap_Brute(benchmark::State& state) {
  const int n = int(state.range(0));
  const FlatWorld flat(GridBlocks(n));
  const std::vector<BoxQuery> boxes = QueryBoxes(n, kQueries);
  std::vector<int> out;
  out.reserve(64);
  std::size_t i = 0;
  for (auto _ : state) {
    flat.Overlap(boxes[i], out);
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(out.size());
    i = i + 1 == boxes.size() ? 0 : i + 1;
  }
}
BENCHMARK(BM_PhysOverlap_Brute)->Apply(Sizes);

// ---- Box check: whether anything overlaps. ----

void BM_PhysCheck_Ours(benchmark::State& state) {
  const int n = int(state.range(0));
  OursWorld w(GridBlocks(n));
  const std::vector<BoxQuery> boxes = QueryBoxes(n, kQueries);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(w.physics.CheckBox(boxes[i]));
    i = i + 1 == boxes.size() ? 0 : i + 1;
  }
}
BENCHMARK(BM_PhysCheck_Ours)->Apply(Sizes);

// Stops asking for narrow-phase tests once one contact is found.
struct AnyContact : btCollisionWorld::ContactResultCallback {
  bool found = false;
  // contactTest asks this for each broadphase candidate before the narrow phase. After the first
  // contact the remaining candidates are refused, though the broadphase walk itself goes on.
  // Calling the base version keeps the group and mask filter in force.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return !found && ContactResultCallback::needsCollision(proxy);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    // The same strict test as in `CollectAll`, so touching boxes don't count here either.
    if (cp.getDistance() < 0) found = true;
    return 0;
  }
};

// Shared body of the two Bullet check cases, with the same boxes as the overlap cases of that
// size.
void CheckBullet(benchmark::State& state, bool boxBoxAlgorithm) {
  const int n = int(state.range(0));
  BulletWorld bullet(boxBoxAlgorithm);
  AddBulletBlocks(bullet, GridBlocks(n));
  BulletQueries queries(bullet, QueryBoxes(n, kQueries));
  std::size_t i = 0;
  for (auto _ : state) {
    // Has to be new for each query: `found` is never reset, so a reused callback would refuse
    // every candidate after its first hit.
    AnyContact cb;
    bullet.World().contactTest(queries.objects[i].get(), cb);
    benchmark::DoNotOptimize(cb.found);
    i = i + 1 == queries.objects.size() ? 0 : i + 1;
  }
}
void BM_PhysCheck_Bullet(benchmark::State& state) { CheckBullet(state, true); }
BENCHMARK(BM_PhysCheck_Bullet)->Apply(Sizes);

void BM_PhysCheck_BulletDefault(benchmark::State& state) { CheckBullet(state, false); }
BENCHMARK(BM_PhysCheck_BulletDefault)->Apply(Sizes);

void BM_PhysCheck_Brute(benchmark::State& state) {
  const int n = int(state.range(0));
  const FlatWorld flat(GridBlocks(n));
  const std::vector<BoxQuery> boxes = QueryBoxes(n, kQueries);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(flat.Check(boxes[i]));
    i = i + 1 == boxes.size() ? 0 : i + 1;
  }
}
BENCHMARK(BM_PhysCheck_Brute)->Apply(Sizes);

// ---- One trigger step: ten volumes, ten kinematic bodies moving through the level. ----

struct Movers {
  // Generates the trigger volumes and the circular laps of the moving bodies. The seed depends on
  // the count alone, so both engines get identical motion at a given size. Adding or reordering a
  // random draw changes the positions drawn after it, and timings from before and after are then
  // no longer comparable.
  explicit Movers(int count) {
    const float side = GridSide(count);
    Rng rng(0x70a90000ull + std::uint64_t(count));
    for (int k = 0; k < kVolumes; ++k) {
      volumes.emplace_back(rng.Range(0, side - 1), 0.5f, rng.Range(0, side - 1));
    }
    for (int k = 0; k < kMovers; ++k) {
      const Vec3 centre(rng.Range(0, side - 1), rng.Range(0, 1.5f), rng.Range(0, side - 1));
      const float radius = rng.Range(1, 3), phase = rng.Range(0, 6.2831853f);
      std::vector<Vec3> lap;
      for (int s = 0; s < kPathSteps; ++s) {
        // Fifty equal steps make a closed circle of 7.2 degrees per step at constant height. Step
        // 50 would equal step 0, so wrapping the index is a move like the others: at radius 2 it
        // covers about 0.25 units.
        const float a = phase + 6.2831853f * float(s) / kPathSteps;
        lap.push_back(centre + radius * Vec3(std::cos(a), 0, std::sin(a)));
      }
      paths.push_back(std::move(lap));
    }
  }
  std::vector<Vec3> volumes;
  // Indexed by mover, then by step of the lap.
  std::vector<std::vector<Vec3>> paths;
};

// Half extents: Bullet's shapes take them as they are, while the collider sizes below double them.
// A volume is 2 by 1.5 by 2 units and a mover a cube of 0.8.
const Vec3 kVolumeHalf(1.0f, 0.75f, 1.0f);
const Vec3 kMoverHalf(0.4f);

// Counts what the volumes are told, so the callbacks are real calls.
class TriggerCounter : public Component {
 public:
  // Enter, stay and exit weigh the same, one event each, which is also how the Bullet version
  // counts its pairs.
  void OnTriggerEnter(BoxCollider&) override { ++events; }
  void OnTriggerStay(BoxCollider&) override { ++events; }
  void OnTriggerExit(BoxCollider&) override { ++events; }
  long events = 0;
};

void BM_PhysTriggerStep_Ours(benchmark::State& state) {
  const int n = int(state.range(0));
  OursWorld w(GridBlocks(n));
  const Movers movers(n);
  std::vector<TriggerCounter*> counters;
  for (const Vec3& v : movers.volumes) {
    Object& o = w.runtime.GetWorld().CreateObject("Volume");
    o.GetTransform().SetLocalPosition(v);
    BoxCollider& c = o.AddComponent<BoxCollider>();
    c._size = 2.0f * kVolumeHalf;
    c._isTrigger = true;
    // The counter sits on the volume's own object, beside the trigger collider whose callbacks it
    // receives.
    counters.push_back(&o.AddComponent<TriggerCounter>());
  }
  std::vector<Rigidbody*> bodies;
  for (const auto& path : movers.paths) {
    Object& o = w.runtime.GetWorld().CreateObject("Mover");
    o.GetTransform().SetLocalPosition(path[0]);
    // The body is what the timed loop moves. Volumes get a collider but no body, as they stay
    // where they are.
    bodies.push_back(&o.AddComponent<Rigidbody>());
    o.AddComponent<BoxCollider>()._size = 2.0f * kMoverHalf;
  }
  // Takes in the new volumes and movers before timing starts.
  w.physics.Step();
  std::size_t s = 0;
  for (auto _ : state) {
    // All bodies share one step index, so they advance along their laps together. The first
    // iteration uses step 0, where they already stand.
    for (std::size_t k = 0; k < bodies.size(); ++k) bodies[k]->MovePosition(movers.paths[k][s]);
    w.physics.Step();
    s = s + 1 == kPathSteps ? 0 : s + 1;
  }
  long events = 0;
  for (TriggerCounter* c : counters) events += c->events;
  // Both trigger cases report this average under the same name, so a reader can see whether the
  // two engines handled a similar amount of contact.
  state.counters["events/step"] = double(events) / double(state.iterations());
}
BENCHMARK(BM_PhysTriggerStep_Ours)->Apply(Sizes);

// Bullet's usual trigger: a ghost object per volume, its overlapping pairs kept by the
// broadphase, and after each collision pass the pairs whose contact manifolds hold a point
// inside, diffed against the previous step into enters, stays and exits.
void BM_PhysTriggerStep_Bullet(benchmark::State& state) {
  const int n = int(state.range(0));
  BulletWorld bullet;
  btGhostPairCallback ghostPairs;
  // Has to be installed before the ghosts are added: this callback is what enters new broadphase
  // pairs into a ghost's own cache. Without it those caches stay empty and the loop below would
  // find no pairs.
  bullet.Broadphase().getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs);
  bullet.AddBlocks(GridBlocks(n), 0);  // the level pairs with nothing in this step
  const Movers movers(n);
  // Volumes accept movers and movers accept volumes. Bullet requires both directions to match, so
  // volumes don't pair with volumes, nor movers with movers.
  enum : int { kVolumeGroup = 1 << 8, kMoverGroup = 1 << 9 };
  std::vector<std::unique_ptr<btPairCachingGhostObject>> ghosts;
  btBoxShape* volumeShape = bullet.Shape(kVolumeHalf);
  for (const Vec3& v : movers.volumes) {
    auto g = std::make_unique<btPairCachingGhostObject>();
    g->setCollisionShape(volumeShape);
    g->setWorldTransform(ToBullet(v, math::Identity()));
    g->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                         btCollisionObject::CF_STATIC_OBJECT);
    // A sleeping volume is still tested, because Bullet drops a pair only when both sides are
    // inactive, and the movers are kept active below.
    g->setActivationState(ISLAND_SLEEPING);
    // Set before the push, so it equals the ghost's position in the vector. Together with the
    // mover's index it identifies a pair across steps.
    g->setUserIndex(int(ghosts.size()));
    bullet.World().addCollisionObject(g.get(), kVolumeGroup, kMoverGroup);
    ghosts.push_back(std::move(g));
  }
  std::vector<std::unique_ptr<btCollisionObject>> moverObjects;
  btBoxShape* moverShape = bullet.Shape(kMoverHalf);
  for (const auto& path : movers.paths) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(moverShape);
    o->setWorldTransform(ToBullet(path[0], math::Identity()));
    o->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
    o->setActivationState(DISABLE_DEACTIVATION);
    o->setUserIndex(int(moverObjects.size()));
    bullet.World().addCollisionObject(o.get(), kMoverGroup, kVolumeGroup);
    moverObjects.push_back(std::move(o));
  }
  btCollisionWorld& world = bullet.World();
  // A first untimed pass creates the pairs and contacts of the starting positions.
  world.performDiscreteCollisionDetection();
  // `before` starts empty, so pairs that overlap in the first timed step count as enters.
  std::vector<std::pair<int, int>> before, now;
  btManifoldArray manifolds;
  long events = 0;
  std::size_t s = 0;
  for (auto _ : state) {
    for (std::size_t k = 0; k < moverObjects.size(); ++k) {
      moverObjects[k]->setWorldTransform(ToBullet(movers.paths[k][s], math::Identity()));
    }
    world.performDiscreteCollisionDetection();
    now.clear();
    for (auto& g : ghosts) {
      btBroadphasePairArray& pairs = g->getOverlappingPairCache()->getOverlappingPairArray();
      for (int p = 0; p < pairs.size(); ++p) {
        // The ghost's cache tells which bounding boxes overlap, but its entries carry no collision
        // algorithm. The contacts hang on the world's own entry for the same two proxies, which
        // has to be looked up.
        btBroadphasePair* pair =
            world.getPairCache()->findPair(pairs[p].m_pProxy0, pairs[p].m_pProxy1);
        // Without an entry or an algorithm the narrow phase has produced nothing for this pair.
        if (!pair || !pair->m_algorithm) continue;
        // getAllContactManifolds appends, so manifolds of the previous pair must be dropped first.
        manifolds.resize(0);
        pair->m_algorithm->getAllContactManifolds(manifolds);
        bool inside = false;
        for (int m = 0; m < manifolds.size() && !inside; ++m) {
          for (int c = 0; c < manifolds[m]->getNumContacts() && !inside; ++c) {
            // One penetrating point settles it and ends both loops. Pairs whose bounding boxes
            // meet without the shapes overlapping fail this test.
            inside = manifolds[m]->getContactPoint(c).getDistance() < 0;
          }
        }
        if (!inside) continue;
        auto* a = static_cast<btCollisionObject*>(pairs[p].m_pProxy0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(pairs[p].m_pProxy1->m_clientObject);
        // The order of the two proxies in a pair isn't tied to which one is the ghost, so the
        // other side is picked by comparison.
        const btCollisionObject* other = a == g.get() ? b : a;
        now.emplace_back(g->getUserIndex(), other->getUserIndex());
      }
    }
    // The binary search below needs sorted pairs.
    std::sort(now.begin(), now.end());
    // Enters and stays are the pairs now, exits the pairs before that are gone.
    std::size_t gone = 0;
    // With (0,1) and (2,3) before and (2,3) and (4,0) now, one pair is gone and two are present,
    // which adds 3 events: an exit, a stay and an enter.
    for (const auto& p : before) gone += !std::binary_search(now.begin(), now.end(), p);
    events += long(now.size() + gone);
    // Swapping keeps the storage of both vectors in use; the old content is cleared at the next
    // step.
    std::swap(before, now);
    s = s + 1 == kPathSteps ? 0 : s + 1;
  }
  state.counters["events/step"] = double(events) / double(state.iterations());
  // The world holds plain pointers to these objects, and they are destroyed before it because they
  // were declared later, so they must be taken out first.
  for (auto& g : ghosts) world.removeCollisionObject(g.get());
  for (auto& o : moverObjects) world.removeCollisionObject(o.get());
}
BENCHMARK(BM_PhysTriggerStep_Bullet)->Apply(Sizes);

// ---- Moving one body through the level. ----

void BM_PhysMoveBody_Ours(benchmark::State& state) {
  const int n = int(state.range(0));
  OursWorld w(GridBlocks(n));
  const Movers movers(n);
  Object& o = w.runtime.GetWorld().CreateObject("Mover");
  // Mover 0 of the same generated set is used in each of the move cases, so they follow one path.
  o.GetTransform().SetLocalPosition(movers.paths[0][0]);
  Rigidbody& body = o.AddComponent<Rigidbody>();
  o.AddComponent<BoxCollider>()._size = 2.0f * kMoverHalf;
  w.physics.Step();
  std::size_t s = 0;
  for (auto _ : state) {
    body.MovePosition(movers.paths[0][s]);
    w.physics.Step();
    s = s + 1 == kPathSteps ? 0 : s + 1;
  }
}
BENCHMARK(BM_PhysMoveBody_Ours)->Apply(Sizes);

// The same, with the move made visible to queries at once: our step leaves the cached boxes to
// the next query when there is no trigger, so a query that asks nothing (a zero direction)
// brings them up to date and is timed with it.
void BM_PhysMoveBody_OursSynced(benchmark::State& state) {
  const int n = int(state.range(0));
  OursWorld w(GridBlocks(n));
  const Movers movers(n);
  Object& o = w.runtime.GetWorld().CreateObject("Mover");
  o.GetTransform().SetLocalPosition(movers.paths[0][0]);
  Rigidbody& body = o.AddComponent<Rigidbody>();
  o.AddComponent<BoxCollider>()._size = 2.0f * kMoverHalf;
  w.physics.Step();
  RayQuery nothing;
  nothing.direction = Vec3(0);
  RayHit hit;
  std::size_t s = 0;
  for (auto _ : state) {
    body.MovePosition(movers.paths[0][s]);
    w.physics.Step();
    // Stays inside the loop after the step: it is the query that pays for refreshing the boxes,
    // the cost this case adds to the previous one.
    benchmark::DoNotOptimize(w.physics.Raycast(nothing, hit));
    s = s + 1 == kPathSteps ? 0 : s + 1;
  }
}
BENCHMARK(BM_PhysMoveBody_OursSynced)->Apply(Sizes);

// The move takes effect at Bullet's collision pass, as ours at the physics step.
void BM_PhysMoveBody_Bullet(benchmark::State& state) {
  const int n = int(state.range(0));
  BulletWorld bullet;
  bullet.AddBlocks(GridBlocks(n), 0);
  const Movers movers(n);
  auto o = std::make_unique<btCollisionObject>();
  o->setCollisionShape(bullet.Shape(kMoverHalf));
  o->setWorldTransform(ToBullet(movers.paths[0][0], math::Identity()));
  o->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
  o->setActivationState(DISABLE_DEACTIVATION);
  // With a mask of 0 the body forms no pairs, so the pass is timed without narrow-phase work.
  bullet.World().addCollisionObject(o.get(), 1 << 9, 0);
  bullet.World().performDiscreteCollisionDetection();
  std::size_t s = 0;
  for (auto _ : state) {
    o->setWorldTransform(ToBullet(movers.paths[0][s], math::Identity()));
    bullet.World().performDiscreteCollisionDetection();
    s = s + 1 == kPathSteps ? 0 : s + 1;
  }
  bullet.World().removeCollisionObject(o.get());
}
BENCHMARK(BM_PhysMoveBody_Bullet)->Apply(Sizes);

// Bullet's cheapest move: the new transform and that one object's broadphase entry, nothing else.
void BM_PhysMoveBody_BulletAabbOnly(benchmark::State& state) {
  const int n = int(state.range(0));
  BulletWorld bullet;
  bullet.AddBlocks(GridBlocks(n), 0);
  const Movers movers(n);
  auto o = std::make_unique<btCollisionObject>();
  o->setCollisionShape(bullet.Shape(kMoverHalf));
  o->setWorldTransform(ToBullet(movers.paths[0][0], math::Identity()));
  o->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
  bullet.World().addCollisionObject(o.get(), 1 << 9, 0);
  std::size_t s = 0;
  for (auto _ : state) {
    o->setWorldTransform(ToBullet(movers.paths[0][s], math::Identity()));
    // Refreshes this object's bounding box in the broadphase. No collision pass runs in this case,
    // neither before nor during the loop.
    bullet.World().updateSingleAabb(o.get());
    s = s + 1 == kPathSteps ? 0 : s + 1;
  }
  bullet.World().removeCollisionObject(o.get());
}
BENCHMARK(BM_PhysMoveBody_BulletAabbOnly)->Apply(Sizes);

// ---- Building the world: every block created and made queryable. ----

void BM_PhysBuild_Ours(benchmark::State& state) {
  const int n = int(state.range(0));
  const std::vector<Block> blocks = GridBlocks(n);
  const RayQuery ray = DownRays(n, 1)[0];
  // The runtime is made once and reused, so its construction isn't part of the build time; the
  // physics is made anew in each iteration.
  Runtime runtime(nullptr);
  std::optional<Physics> physics;
  RayHit hit;
  for (auto _ : state) {
    physics.emplace(runtime);
    OursWorld::Build(runtime.GetWorld(), blocks);
    benchmark::DoNotOptimize(physics->Raycast(ray, hit));  // the first query finishes the build
    state.PauseTiming();
    // Untimed cleanup. The objects are destroyed and released while the physics still exists, and
    // it goes last, leaving an empty world for the next iteration.
    runtime.GetWorld().DestroyAll();
    runtime.GetWorld().ReleaseGarbage();
    physics.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PhysBuild_Ours)->Apply(Sizes);

void BM_PhysBuild_Bullet(benchmark::State& state) {
  const int n = int(state.range(0));
  const std::vector<Block> blocks = GridBlocks(n);
  const RayQuery ray = DownRays(n, 1)[0];
  const btVector3 from(ray.origin.x, ray.origin.y, ray.origin.z), to = from - btVector3(0, 100, 0);
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btBoxShape* shape = NewBox(Vec3(kBlockHalf));
  // Sized once, so allocating the objects isn't timed and their addresses stay fixed while the
  // world points at them.
  std::vector<btCollisionObject> objects(blocks.size());
  for (auto _ : state) {
    // The broadphase and the world are part of the timed build, whereas the configuration,
    // dispatcher and shared shape are made once outside the loop.
    auto* broadphase = new btDbvtBroadphase();
    auto* world = new btCollisionWorld(&dispatcher, broadphase, &config);
    for (std::size_t k = 0; k < blocks.size(); ++k) {
      btCollisionObject& o = objects[k];
      o.setCollisionShape(shape);
      o.setWorldTransform(ToBullet(blocks[k].position, blocks[k].rotation));
      o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      world->addCollisionObject(&o, 1 << blocks[k].layer, -1);
    }
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    // One ray after the build, matching the query that ends the build on the other side.
    world->rayTest(from, to, cb);
    benchmark::DoNotOptimize(cb.m_collisionObject);
    state.PauseTiming();
    // The objects are reused, so they must leave this world before they can be added to the next
    // one. The world is then deleted ahead of the broadphase, which it uses but doesn't own.
    for (auto& o : objects) world->removeCollisionObject(&o);
    delete world;
    delete broadphase;
    state.ResumeTiming();
  }
  // Bullet objects don't own their shape, so it is freed here, once no world uses it.
  delete shape;
}
BENCHMARK(BM_PhysBuild_Bullet)->Apply(Sizes);

}  // namespace
}  // namespace tovel::bench
