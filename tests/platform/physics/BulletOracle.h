#pragma once
// Bullet as an independent second opinion on the same boxes (tests only; never linked into the
// game). Boxes go into a btCollisionWorld with the dynamic-tree broadphase; ray casts use its
// closest-hit callback, overlaps run Bullet's exact box-box detector on every broadphase
// candidate. Bullet rounds box edges by a margin taken from inside the half extents, so every
// shape is set to margin 0.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>

#include "platform/physics/CrossCheckReference.h"

namespace tovel::xcheck {

inline btTransform ToBullet(const RefBox& b) {
  const DMat& m = b.axes;  // glm: m[column][row]
  const btMatrix3x3 basis{btScalar(m[0][0]), btScalar(m[1][0]), btScalar(m[2][0]),  //
                          btScalar(m[0][1]), btScalar(m[1][1]), btScalar(m[2][1]),  //
                          btScalar(m[0][2]), btScalar(m[1][2]), btScalar(m[2][2])};
  return btTransform(basis,
                     btVector3(btScalar(b.center.x), btScalar(b.center.y), btScalar(b.center.z)));
}

inline std::unique_ptr<btBoxShape> MakeShape(const RefBox& b) {
  auto shape = std::make_unique<btBoxShape>(
      btVector3(btScalar(b.half.x), btScalar(b.half.y), btScalar(b.half.z)));
  shape->setMargin(0);  // keeps the full half extents, square edges
  return shape;
}

// Whether Bullet's box-box detector finds any contact between the two boxes.
inline bool DetectorOverlaps(const btBoxShape& a, const btTransform& ta, const btBoxShape& b,
                             const btTransform& tb) {
  struct Counter : btDiscreteCollisionDetectorInterface::Result {
    int contacts = 0;
    void setShapeIdentifiersA(int, int) override {}
    void setShapeIdentifiersB(int, int) override {}
    void addContactPoint(const btVector3&, const btVector3&, btScalar) override { ++contacts; }
  } counter;
  btBoxBoxDetector detector(&a, &b);
  btDiscreteCollisionDetectorInterface::ClosestPointInput input;
  input.m_transformA = ta;
  input.m_transformB = tb;
  detector.getClosestPoints(input, counter, nullptr);
  return counter.contacts > 0;
}

class BulletScene {
 public:
  BulletScene() : _dispatcher(&_config), _world(&_dispatcher, &_broadphase, &_config) {}
  ~BulletScene() {
    for (auto& o : _objects) _world.removeCollisionObject(o.get());
  }
  BulletScene(const BulletScene&) = delete;
  BulletScene& operator=(const BulletScene&) = delete;

  // Adds a box; `tag` comes back from the queries.
  void Add(const RefBox& box, int tag) {
    _shapes.push_back(MakeShape(box));
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(_shapes.back().get());
    object->setWorldTransform(ToBullet(box));
    object->setUserIndex(tag);
    _world.addCollisionObject(object.get());
    _index.emplace_back(tag, int(_objects.size()));
    _objects.push_back(std::move(object));
  }

  // Moves the box with this tag to a new pose (its size stays).
  void Move(int tag, const RefBox& box) {
    btCollisionObject* o = Find(tag);
    o->setWorldTransform(ToBullet(box));
    _world.updateSingleAabb(o);
  }

  // The nearest accepted box along the segment; its tag, or -1. `distance` along the segment.
  int Ray(DVec origin, DVec dir, double length, const std::function<bool(int)>& accept,
          double& distance) {
    const btVector3 from(btScalar(origin.x), btScalar(origin.y), btScalar(origin.z));
    const DVec end = origin + dir * length;
    const btVector3 to(btScalar(end.x), btScalar(end.y), btScalar(end.z));
    struct Filtered : btCollisionWorld::ClosestRayResultCallback {
      Filtered(const btVector3& a, const btVector3& b) : ClosestRayResultCallback(a, b) {}
      const std::function<bool(int)>* accept = nullptr;
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return (*accept)(o->getUserIndex());
      }
    } callback(from, to);
    callback.accept = &accept;
    callback.m_flags = _rayFlags;
    _world.rayTest(from, to, callback);
    if (!callback.hasHit()) return -1;
    distance = double(callback.m_closestHitFraction) * length;
    return callback.m_collisionObject->getUserIndex();
  }

  // Tags of every accepted box the detector finds overlapping `query`, unordered.
  void Overlap(const RefBox& query, const std::function<bool(int)>& accept, std::vector<int>& out) {
    out.clear();
    auto shape = MakeShape(query);
    const btTransform tq = ToBullet(query);
    btVector3 lo, hi;
    shape->getAabb(tq, lo, hi);
    struct Candidates : btBroadphaseAabbCallback {
      std::vector<const btCollisionObject*> found;
      bool process(const btBroadphaseProxy* proxy) override {
        found.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
      }
    } candidates;
    _broadphase.aabbTest(lo, hi, candidates);
    for (const btCollisionObject* o : candidates.found) {
      if (!accept(o->getUserIndex())) continue;
      const auto* box = static_cast<const btBoxShape*>(o->getCollisionShape());
      if (DetectorOverlaps(*shape, tq, *box, o->getWorldTransform())) {
        out.push_back(o->getUserIndex());
      }
    }
  }

  // Every pair of boxes the broadphase pairs up and the detector finds overlapping, as tags.
  void OverlappingPairs(std::vector<std::pair<int, int>>& out) {
    out.clear();
    _world.updateAabbs();
    _world.computeOverlappingPairs();
    btBroadphasePairArray& pairs = _broadphase.getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
      auto* a = static_cast<const btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
      auto* b = static_cast<const btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
      if (DetectorOverlaps(
              *static_cast<const btBoxShape*>(a->getCollisionShape()), a->getWorldTransform(),
              *static_cast<const btBoxShape*>(b->getCollisionShape()), b->getWorldTransform())) {
        out.emplace_back(a->getUserIndex(), b->getUserIndex());
      }
    }
  }

 private:
  btCollisionObject* Find(int tag) {
    for (auto& [t, i] : _index) {
      if (t == tag) return _objects[std::size_t(i)].get();
    }
    return nullptr;
  }

  btDefaultCollisionConfiguration _config;
  btCollisionDispatcher _dispatcher;
  btDbvtBroadphase _broadphase;
  btCollisionWorld _world;
  std::vector<std::unique_ptr<btBoxShape>> _shapes;
  std::vector<std::unique_ptr<btCollisionObject>> _objects;
  std::vector<std::pair<int, int>> _index;

 public:
  unsigned int _rayFlags = 0;
};

}  // namespace tovel::xcheck
