/*
 * Owns the scene's objects and runs their components' hooks through creation, activation, the
 * frame's walks and destruction. A component gets Awake and then OnEnable once its object is
 * active and not held back by a scene batch; Start follows from RunStart, and the update walks
 * visit components that are live and started. Hooks may change the world while a loop runs, so
 * loops that call them work on copied lists and test the flags before each call. After their
 * hooks, destroyed objects and components leave the lookup maps but keep their memory until
 * ReleaseGarbage.
 */
#include "platform/core/World.h"

#include <algorithm>
#include <atomic>

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/MessageText.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"

namespace tovel {

namespace {

// One counter serves the objects and components of every world, so an id names one thing, and
// Instantiate can keep both kinds in a single map.
std::atomic<Id> nextId{1};
Id NewId() { return nextId.fetch_add(1); }

World* currentWorld = nullptr;

void EraseValue(std::vector<Object*>& list, const Object* value) {
  auto it = std::find(list.begin(), list.end(), value);
  if (it != list.end()) list.erase(it);
}

void CollectPreOrder(Object& object, std::vector<Object*>& out) {
  out.push_back(&object);
  Transform& t = object.GetTransform();
  for (std::size_t i = 0; i < t.ChildCount(); ++i) CollectPreOrder(t.GetChild(i).GetObject(), out);
}

// Children come before their parent, which is the order Destroy runs hooks in. For A with children
// B and C this gives B, C, A, where CollectPreOrder gives A, B, C.
void CollectPostOrder(Object& object, std::vector<Object*>& out) {
  Transform& t = object.GetTransform();
  for (std::size_t i = 0; i < t.ChildCount(); ++i) CollectPostOrder(t.GetChild(i).GetObject(), out);
  out.push_back(&object);
}

// A copy, because a hook may attach or destroy components and so change the object's own list.
std::vector<Component*> ComponentsOf(const Object& object) {
  std::vector<Component*> out;
  out.reserve(object.ComponentCount());
  for (std::size_t i = 0; i < object.ComponentCount(); ++i)
    out.push_back(&object.GetComponentAt(i));
  return out;
}

}  // namespace

namespace handle_detail {
// Looks in whichever world is current at the time of the call; the id of an object already
// discarded, or belonging to another world, gives null.
Object* LookupObject(Id id) { return currentWorld ? currentWorld->FindObject(id) : nullptr; }
Component* LookupComponent(Id id) {
  return currentWorld ? currentWorld->FindComponent(id) : nullptr;
}
Id IdOf(const Object* object) { return object->GetId(); }
Id IdOf(const Component* component) { return component->GetId(); }
}  // namespace handle_detail

World::World(const Registry* registry, bool makeCurrent)
    : _registry(registry), _current(makeCurrent), _previousCurrent(currentWorld) {
  if (_current) currentWorld = this;
}

World::~World() {
  if (_current && currentWorld == this) currentWorld = _previousCurrent;
}

World* World::Current() { return currentWorld; }

// ---- creation ----------------------------------------------------------------------------

Object& World::CreateObject(std::string name, Object* parent) {
  // A destroyed parent is about to be discarded with its subtree, so the new object becomes a root
  // instead.
  if (parent && parent->_destroyed) parent = nullptr;
  Id id = NewId();
  std::unique_ptr<Object> owned(new Object(*this, id, std::move(name)));
  Object& object = *owned;
  _objects.emplace(id, std::move(owned));
  if (parent) {
    parent->_transform._children.push_back(&object._transform);
    object._transform._parent = &parent->_transform;
    object._activeInHierarchy = parent->_activeInHierarchy;
  } else {
    _roots.push_back(&object);
  }
  if (_batchDepth > 0) {
    // While a batch is open the object only waits in the list; its hooks run from
    // RunPendingCreation or at the end of Instantiate.
    object._pendingCreation = true;
    _pending.push_back(&object);
  }
  InvalidateOrder();
  return object;
}

Component& World::AttachComponent(Object& object, std::unique_ptr<Component> owned) {
  Component& component = *owned;
  component._id = NewId();
  component._object = &object;
  object._components.push_back(std::move(owned));
  if (object._destroyed) {
    // Goes with its object's memory; never registered, so handles to it read none.
    component._destroyed = true;
    return component;
  }
  _components.emplace(component._id, &component);
  InvalidateOrder();
  if (!object._pendingCreation && !object._destroyed && object._activeInHierarchy) {
    component._awoken = true;
    component.Awake();
    // Asked after Awake, which may have disabled or destroyed the component or deactivated its
    // object.
    if (ShouldBeLive(component)) Enable(component);
  }
  return component;
}

void World::BeginSceneBatch() { ++_batchDepth; }
void World::EndSceneBatch() {
  if (_batchDepth > 0) --_batchDepth;
}

void World::RunPendingCreation() {
  if (_pending.empty()) return;
  std::vector<Object*> pending;
  // The list is emptied before hooks run, so objects that a hook creates in a batch of its own
  // wait for a later call.
  pending.swap(_pending);
  // Cleared on the whole set first, because ComeAlive skips objects that are still pending.
  for (Object* o : pending) o->_pendingCreation = false;
  std::vector<Object*> alive;
  // Hooks follow the hierarchy order rather than the order of creation.
  for (Object* o : HierarchyOrder()) {
    if (std::find(pending.begin(), pending.end(), o) != pending.end()) alive.push_back(o);
  }
  ComeAlive(alive);
}

// Works in stages: objects and components first, then fields, then the place under the parent, and
// hooks last. Awake thus sees copied fields and the final parent.
Object* World::Instantiate(const Object& original, Object* parent) {
  std::unordered_map<Id, Id> remap;
  std::vector<Object*> created;
  // Entries from this index on belong to this copy: with 3 objects already waiting, a copy of 2
  // takes indexes 3 and 4.
  std::size_t pendingBefore = _pending.size();
  // The batch keeps AttachComponent from calling Awake before the fields are copied.
  BeginSceneBatch();
  // Built as a root and placed under `parent` at the end: placed under its own template, the
  // copy must not be walked as part of what it copies.
  Object* copy = CopySubtree(original, nullptr, remap, created);
  EndSceneBatch();
  if (!copy) {
    // Nothing of the partial copy has come alive: it goes without hooks.
    _pending.resize(pendingBefore);
    if (!created.empty()) Discard(*created.front());
    return nullptr;
  }
  // Fields are copied once every copy exists, so references inside the subtree can be remapped.
  auto lookup = [&remap](Id id) {
    // An id from outside the copied subtree is kept, so the copy refers to the same outside object
    // as the original.
    auto it = remap.find(id);
    return it == remap.end() ? id : it->second;
  };
  std::vector<Object*> originals;
  CollectPreOrder(const_cast<Object&>(original), originals);
  // CopySubtree fills its list in the same pre-order and attaches one component for each original
  // one, so equal indexes name matching objects and components.
  for (std::size_t i = 0; i < originals.size(); ++i) {
    for (std::size_t k = 0; k < originals[i]->ComponentCount(); ++k) {
      _registry->CopyFields(originals[i]->GetComponentAt(k), created[i]->GetComponentAt(k), lookup);
    }
  }
  if (parent && !parent->_destroyed) {
    RemoveRoot(*copy);
    parent->_transform._children.push_back(&copy->_transform);
    copy->_transform._parent = &parent->_transform;
    std::vector<Object*> changed;  // nothing of the copy is alive yet, so no hooks to run
    UpdateActiveInHierarchy(*copy, parent->_activeInHierarchy, changed);
    InvalidateOrder();
  }
  // Inside a caller's batch the copy stays in the pending list until RunPendingCreation.
  if (_batchDepth == 0) {
    // Outside a scene batch the copy comes alive at once.
    std::vector<Object*> fresh(_pending.begin() + static_cast<std::ptrdiff_t>(pendingBefore),
                               _pending.end());
    _pending.resize(pendingBefore);
    for (Object* o : fresh) o->_pendingCreation = false;
    ComeAlive(fresh);
  }
  return copy;
}

// For subtrees whose components have not had Awake: no hook runs, no listener is told and no
// routine is stopped.
void World::DiscardUnborn(Object& root) {
  std::vector<Object*> nodes;
  CollectPreOrder(root, nodes);
  std::erase_if(_pending, [&nodes](Object* o) {
    return std::find(nodes.begin(), nodes.end(), o) != nodes.end();
  });
  Discard(root);
}

// The common last stage of removal, without hooks. It unlinks the root, marks the nodes destroyed
// and takes them out of the lookup maps; links inside the subtree stay as they are.
void World::Discard(Object& root) {
  DetachFromParent(root);
  std::vector<Object*> nodes;
  CollectPreOrder(root, nodes);
  for (Object* o : nodes) {
    o->_destroyed = true;
    EraseValue(_pending, o);  // its memory may go before the next creation step
    for (auto& c : o->_components) {
      c->_destroyed = true;
      _components.erase(c->_id);
    }
    auto it = _objects.find(o->_id);
    if (it != _objects.end()) {
      // Ownership moves to the garbage list because callers and component snapshots may still hold
      // pointers to the object and read its flags.
      _garbageObjects.push_back(std::move(it->second));
      _objects.erase(it);
    }
  }
  InvalidateOrder();
}

Object* World::CopySubtree(const Object& original, Object* parent,
                           std::unordered_map<Id, Id>& remap, std::vector<Object*>& created) {
  Object& copy = CreateObject(original._name, parent);
  created.push_back(&copy);
  remap[original._id] = copy._id;
  copy._layer = original._layer;
  copy._sourceFile = original._sourceFile;
  copy._activeSelf = original._activeSelf;
  // With no parent the copy counts as under an active one. Instantiate corrects this when it
  // places the copy: under an inactive parent the flag goes from true to false before hooks run.
  copy._activeInHierarchy = original._activeSelf && (!parent || parent->_activeInHierarchy);
  const Transform& from = original._transform;
  copy._transform._localPosition = from._localPosition;
  copy._transform._localRotation = from._localRotation;
  copy._transform._localScale = from._localScale;
  for (const auto& c : original._components) {
    const TypeInfo* type = _registry ? _registry->TypeOf(*c) : nullptr;
    if (!type || !type->factory) {
      Log::Format("cannot copy object {}: its component of type {} is not registered",
                  QuoteText(original._name), Registry::TypeNameOf(*c));
      // The caller finds the partial copy through the created list, whose first element is its
      // root.
      return nullptr;
    }
    std::unique_ptr<Component> made = type->factory();
    made->_enabled = c->_enabled;
    Component& attached = AttachComponent(copy, std::move(made));
    remap[c->_id] = attached._id;
  }
  for (Transform* child : original._transform._children) {
    if (!CopySubtree(child->GetObject(), &copy, remap, created)) return nullptr;
  }
  return &copy;
}

// ---- destruction -------------------------------------------------------------------------

void World::Destroy(Object& object) {
  if (object._destroyed) return;
  std::vector<Object*> nodes;
  CollectPostOrder(object, nodes);
  // The whole subtree is marked before the first hook, so a hook that destroys part of it again
  // returns at once, and SetActive or SetParent on it has no effect.
  for (Object* o : nodes) o->_destroyed = true;
  for (Object* o : nodes) {
    for (Component* c : ComponentsOf(*o)) {
      if (c->_destroyed) continue;
      _routines.StopOwnedBy(c);
      // The listeners are copied so that one may remove itself during the call; one removed by
      // another listener is still called in this round.
      for (WorldListener* l : std::vector<WorldListener*>(_listeners)) l->OnComponentDestroying(*c);
      if (c->_live) {
        // Cleared before the hook, so disabling the component again from inside OnDisable does not
        // call it a second time.
        c->_live = false;
        c->OnDisable();
      }
      // A component whose object was never active had no Awake and gets no OnDestroy.
      if (c->_awoken) c->OnDestroy();
      c->_destroyed = true;
    }
  }
  // Hooks may have added children meanwhile; they go with the subtree, without hooks.
  Discard(object);
}

void World::Destroy(Component& component) {
  if (component._destroyed) return;
  _routines.StopOwnedBy(&component);
  for (WorldListener* l : std::vector<WorldListener*>(_listeners))
    l->OnComponentDestroying(component);
  if (component._live) {
    component._live = false;
    component.OnDisable();
  }
  if (component._awoken) component.OnDestroy();
  component._destroyed = true;
  _components.erase(component._id);
  // Searched after the hooks, since they may have changed the object's component list.
  auto& list = component._object->_components;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() == &component) {
      _garbageComponents.push_back(std::move(*it));
      list.erase(it);
      break;
    }
  }
  InvalidateOrder();
}

void World::DestroyNonPersistent() {
  // Destroy takes roots out of the member list, so the loop needs a copy. A root that an earlier
  // hook destroyed is still in memory, and Destroy returns at once for it.
  std::vector<Object*> roots = _roots;
  for (Object* o : roots) Destroy(*o);
}

void World::DestroyAll() {
  DestroyNonPersistent();
  std::vector<Object*> roots = _persistentRoots;
  for (Object* o : roots) Destroy(*o);
}

// Frees what was destroyed since the last call. It must not run while a loop over components or
// objects is in progress, as those hold plain pointers.
void World::ReleaseGarbage() {
  if (!_garbageObjects.empty()) {
    // Must come before the objects are freed: their transforms live inside them, and the change
    // list would keep dangling pointers.
    std::erase_if(_changedTransforms, [](Transform* t) { return t->GetObject().IsDestroyed(); });
  }
  _garbageComponents.clear();
  _garbageObjects.clear();
  _routines.Compact();
}

// ---- activation --------------------------------------------------------------------------

bool World::ShouldBeLive(const Component& c) const {
  const Object& o = *c._object;
  return !c._destroyed && c._enabled && c._awoken && !o._destroyed && !o._pendingCreation &&
         o._activeInHierarchy;
}

void World::Enable(Component& c) {
  // Set before the hook, so a component that disables itself inside OnEnable counts as live and
  // gets its OnDisable.
  c._live = true;
  c.OnEnable();
}

void World::Disable(Component& c) {
  // Listeners hear of it while the component is still live, before its own hook.
  for (WorldListener* l : std::vector<WorldListener*>(_listeners)) l->OnComponentDeactivated(c);
  c._live = false;
  c.OnDisable();
}

// Two passes, so the whole group has had Awake before the first OnEnable: for A and B the order is
// A.Awake, B.Awake, A.OnEnable, B.OnEnable.
void World::ComeAlive(const std::vector<Object*>& objects) {
  for (Object* o : objects) {
    for (Component* c : ComponentsOf(*o)) {
      if (c->_awoken || c->_destroyed || o->_destroyed || o->_pendingCreation) continue;
      if (!o->_activeInHierarchy) continue;
      c->_awoken = true;
      c->Awake();
    }
  }
  for (Object* o : objects) {
    for (Component* c : ComponentsOf(*o)) {
      if (!c->_live && ShouldBeLive(*c)) Enable(*c);
    }
  }
}

void World::GoInactive(const std::vector<Object*>& objects) {
  for (Object* o : objects) {
    for (Component* c : ComponentsOf(*o)) {
      // Deactivating an object ends its components' routines, even those of disabled components,
      // and reactivation does not bring them back. Disabling a component through SetEnabled leaves
      // its routines running.
      _routines.StopOwnedBy(c);
      if (c->_live && !c->_destroyed) Disable(*c);
    }
  }
}

void World::UpdateActiveInHierarchy(Object& object, bool parentActive,
                                    std::vector<Object*>& changed) {
  bool now = parentActive && object._activeSelf;
  // Records just the objects whose state flips. A child switched off by its own flag stays
  // inactive when its parent is activated, so it gets no hooks.
  if (now != object._activeInHierarchy) {
    object._activeInHierarchy = now;
    changed.push_back(&object);
  }
  for (Transform* child : object._transform._children) {
    UpdateActiveInHierarchy(child->GetObject(), now, changed);
  }
}

void World::SetActive(Object& object, bool active) {
  if (object._destroyed || object._activeSelf == active) return;
  // Under an inactive parent this stores the flag and nothing more: no state flips, so the list
  // stays empty.
  object._activeSelf = active;
  Transform* parent = object._transform._parent;
  std::vector<Object*> changed;
  UpdateActiveInHierarchy(object, !parent || parent->GetObject()._activeInHierarchy, changed);
  if (active) {
    ComeAlive(changed);
  } else {
    GoInactive(changed);
  }
}

void World::SetEnabled(Component& component, bool enabled) {
  if (component._destroyed || component._enabled == enabled) return;
  component._enabled = enabled;
  // On an inactive or pending object just the flag changes; ComeAlive enables the component later.
  if (enabled && !component._live && ShouldBeLive(component)) {
    Enable(component);
  } else if (!enabled && component._live) {
    Disable(component);
  }
}

// ---- hierarchy ---------------------------------------------------------------------------

void World::RemoveRoot(Object& object) {
  EraseValue(_roots, &object);
  EraseValue(_persistentRoots, &object);
}

void World::DetachFromParent(Object& object) {
  Transform* parent = object._transform._parent;
  if (parent) {
    auto& siblings = parent->_children;
    // The parent link and the child list are changed together, so the search relies on finding the
    // child.
    siblings.erase(std::find(siblings.begin(), siblings.end(), &object._transform));
    object._transform._parent = nullptr;
  } else {
    RemoveRoot(object);
  }
}

bool World::SetParent(Transform& child, Transform* parent, bool keepWorldPose) {
  Object& object = child.GetObject();
  if (object._destroyed || (parent && parent->GetObject()._destroyed)) return false;
  // Walks from the new parent up to its root; meeting the child on the way means the move would
  // close a loop.
  for (Transform* t = parent; t; t = t->_parent) {
    if (t == &child) return false;
  }
  if (parent == child._parent) return true;
  // Read before detaching, while the old parent still takes part in the world pose.
  Vec3 position = child.Position();
  Quat rotation = child.Rotation();
  DetachFromParent(object);
  if (parent) {
    parent->_children.push_back(&child);
    child._parent = parent;
  } else {
    // A child moved out of a persistent tree lands among the ordinary roots and is no longer
    // persistent.
    _roots.push_back(&object);
  }
  if (keepWorldPose) {
    // World scale is not kept: the local scale stays and now multiplies with the new parent's.
    child.SetPosition(position);
    child.SetRotation(rotation);
  }
  child.NoteChange(Transform::kPoseChanged);  // the world pose changes even with local values kept
  InvalidateOrder();
  std::vector<Object*> changed;
  UpdateActiveInHierarchy(object, !parent || parent->GetObject()._activeInHierarchy, changed);
  if (!changed.empty()) {
    // Flips in the subtree follow the moved object's own, so its new state tells which way the
    // whole list went.
    if (object._activeInHierarchy) {
      ComeAlive(changed);
    } else {
      GoInactive(changed);
    }
  }
  return true;
}

void World::MarkPersistent(Object& object) {
  // Persistence belongs to the root, so marking a child keeps its whole tree.
  Object& root = object._transform.GetRoot().GetObject();
  if (root._destroyed) return;
  auto it = std::find(_roots.begin(), _roots.end(), &root);
  if (it == _roots.end()) return;  // already persistent
  _roots.erase(it);
  _persistentRoots.push_back(&root);
  InvalidateOrder();
}

bool Object::IsPersistent() const {
  const Object& root = const_cast<Object*>(this)->_transform.GetRoot().GetObject();
  const auto& list = _world->_persistentRoots;
  return std::find(list.begin(), list.end(), &root) != list.end();
}

// ---- queries -----------------------------------------------------------------------------

Object* World::FindObject(Id id) const {
  auto it = _objects.find(id);
  return it == _objects.end() ? nullptr : it->second.get();
}

Component* World::FindComponent(Id id) const {
  auto it = _components.find(id);
  return it == _components.end() ? nullptr : it->second;
}

void World::AppendSubtree(Object& object, std::vector<Object*>& out) const {
  out.push_back(&object);
  for (Transform* child : object._transform._children) AppendSubtree(child->GetObject(), out);
}

// Rebuilds the cached object and component orders when they are out of date, ordinary roots before
// persistent ones. The returned reference is to the cache itself, which a later rebuild
// overwrites, so loops that call hooks need a copy.
const std::vector<Object*>& World::HierarchyOrder() {
  if (!_orderValid) {
    _order.clear();
    for (Object* o : _roots) AppendSubtree(*o, _order);
    for (Object* o : _persistentRoots) AppendSubtree(*o, _order);
    _componentOrder.clear();
    for (Object* o : _order) {
      for (auto& c : o->_components) _componentOrder.push_back(c.get());
    }
    _orderValid = true;
  }
  return _order;
}

std::vector<Object*> World::Roots() const {
  std::vector<Object*> out = _roots;
  out.insert(out.end(), _persistentRoots.begin(), _persistentRoots.end());
  return out;
}

Object* World::Find(std::string_view name) {
  for (Object* o : HierarchyOrder()) {
    if (o->_activeInHierarchy && o->_name == name) return o;
  }
  return nullptr;
}

void World::VisitActiveSubtree(const Object& root,
                               const std::function<void(const Object&)>& visit) const {
  // An inactive object cuts off its whole subtree.
  if (!root._activeInHierarchy || root._destroyed) return;
  visit(root);
  for (Transform* child : root._transform._children) VisitActiveSubtree(child->GetObject(), visit);
}

// ---- walks -------------------------------------------------------------------------------

std::vector<Component*> World::ComponentSnapshot() {
  // Called for its side effect of bringing the component order up to date.
  HierarchyOrder();
  return _componentOrder;
}

void World::RunStart() {
  for (Component* c : ComponentSnapshot()) {
    if (c->_destroyed || !c->_live || c->_started) continue;
    // Set before the hook, so Start runs once even if it leads back here. Components created by a
    // Start hook are not in this snapshot and wait for the next call.
    c->_started = true;
    c->Start();
  }
}

void World::Walk(void (Component::*hook)()) {
  for (Component* c : ComponentSnapshot()) {
    // A component enabled for the first time after this frame's RunStart is skipped until it has
    // had Start.
    if (c->_destroyed || !c->_live || !c->_started) continue;
    (c->*hook)();
  }
}

void World::RunFixedUpdate() { Walk(&Component::FixedUpdate); }
void World::RunUpdate() { Walk(&Component::Update); }
void World::RunLateUpdate() { Walk(&Component::LateUpdate); }

void World::SendApplicationPause(bool paused) {
  for (Component* c : ComponentSnapshot()) {
    // Unlike Walk, this reaches live components that have not had Start yet.
    if (c->_destroyed || !c->_live) continue;
    c->OnApplicationPause(paused);
  }
}

void World::TakeTransformChanges(std::vector<TransformChange>& out) {
  out.clear();
  for (Transform* t : _changedTransforms) {
    out.push_back({t, t->_changes});
    // Zero bits are what let QueueChange list the transform again at its next change.
    t->_changes = 0;
  }
  _changedTransforms.clear();
}

// Listeners are not owned and have to be removed before they go away. One added twice is called
// twice, and RemoveListener takes off one entry.
void World::AddListener(WorldListener* listener) { _listeners.push_back(listener); }
void World::RemoveListener(WorldListener* listener) {
  auto it = std::find(_listeners.begin(), _listeners.end(), listener);
  if (it != _listeners.end()) _listeners.erase(it);
}

}  // namespace tovel
