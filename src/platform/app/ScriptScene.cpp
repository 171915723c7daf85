#include "platform/app/ScriptScene.h"

#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "platform/core/MessageText.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"

namespace tovel {

namespace {

std::string Text(Vec3 v) { return fmt::format("({}, {}, {})", v.x, v.y, v.z); }
std::string Text(glm::vec2 v) { return fmt::format("({}, {})", v.x, v.y); }

bool IsInSubtree(const Object& object, const Object& root) {
  for (const Transform* t = &object.GetTransform(); t; t = t->GetParent()) {
    if (&t->GetObject() == &root) return true;
  }
  return false;
}

}  // namespace

ScriptScene::ScriptScene(Runtime& runtime, std::optional<int> pickLayer)
    : _runtime(runtime), _pickLayer(pickLayer) {}

Object* ScriptScene::Resolve(const std::string& path, std::string& found) const {
  const std::string_view full = path;
  const std::size_t slash = full.find('/');
  const std::string_view first = full.substr(0, slash);
  // The first active object of that name, as the game finds it; failing that the first of
  // that name at all, so a script can also check an object that is switched off.
  Object* root = _runtime.GetWorld().Find(first);
  if (!root) {
    for (Object* o : _runtime.GetWorld().HierarchyOrder()) {
      if (o->GetName() == first) {
        root = o;
        break;
      }
    }
  }
  if (!root) {
    found = fmt::format("no object at {}: no object is named {}", QuoteText(path, kShownLineLength),
                        QuoteText(first));
    return nullptr;
  }
  if (slash == std::string_view::npos) return root;
  const std::string_view rest = full.substr(slash + 1);
  if (Transform* t = root->GetTransform().FindPath(rest)) return &t->GetObject();
  // Name the first missing child, so a typo deep in a long path is easy to spot.
  Transform* at = &root->GetTransform();
  std::size_t from = slash + 1;
  for (;;) {
    const std::size_t next = full.find('/', from);
    const std::string_view name = full.substr(from, next - from);
    Transform* child = at->FindChild(name);
    if (!child) {
      found = fmt::format("no object at {}: {} has no child {}", QuoteText(path, kShownLineLength),
                          QuoteText(full.substr(0, from - 1), kShownLineLength), QuoteText(name));
      return nullptr;
    }
    if (next == std::string_view::npos) return &child->GetObject();
    at = child;
    from = next + 1;
  }
}

bool ScriptScene::PressOn(const std::string& path, Press& out, std::string& found) const {
  Object* object = Resolve(path, found);
  if (!object) return false;
  const Camera* camera = Camera::Main();
  if (!camera) {
    found = "there is no main camera";
    return false;
  }
  const BoxCollider* pick = PickCollider(*object);
  const Vec3 aim = pick ? pick->WorldBox().center : object->GetTransform().Position();
  glm::vec2 press{0.0f};
  if (!Aim(*camera, aim, pick ? "its pick point" : "its position", press, found)) return false;

  // The finger lands on the nearest pick collider along its ray, as the game's touch does; one
  // of another object means the script aims at something the player cannot reach from here.
  Vec3 grab = aim;
  Physics* physics = _runtime.Services().physics;
  if (physics && _pickLayer) {
    const Ray ray = camera->ScreenPointToRay(press);
    RayQuery query;
    query.origin = ray.origin;
    query.direction = ray.direction;
    query.layerMask = 1u << *_pickLayer;
    RayHit hit;
    if (physics->Raycast(query, hit)) {
      if (!IsInSubtree(hit.collider->GetObject(), *object)) {
        found = fmt::format("the press at {} lands on {} instead", Text(press),
                            ShowText(hit.collider->GetObject().Path(), kShownLineLength));
        return false;
      }
      grab = hit.point;
    }
  }
  out = Press{object, camera, press, grab};
  return true;
}

bool ScriptScene::Aim(const Camera& camera, Vec3 world, const char* what, glm::vec2& screen,
                      std::string& found) {
  const Vec3 at = camera.WorldToScreenPoint(world);
  // The press ray starts on the near plane; nothing nearer can be touched.
  if (!(at.z >= camera._nearClipPlane)) {
    found = at.z > 0 ? fmt::format("{} {} is nearer to the camera than its near plane ({})", what,
                                   Text(world), camera._nearClipPlane)
                     : fmt::format("{} {} is behind the camera", what, Text(world));
    return false;
  }
  const glm::ivec2 size = camera.ScreenSize();
  if (!(at.x >= 0 && at.x < static_cast<float>(size.x) && at.y >= 0 &&
        at.y < static_cast<float>(size.y))) {
    found = fmt::format("{} {} is off the screen, at ({}, {}) of {} x {}", what, Text(world), at.x,
                        at.y, size.x, size.y);
    return false;
  }
  screen = glm::vec2(at.x, at.y);
  return true;
}

BoxCollider* ScriptScene::PickCollider(const Object& object) const {
  if (!_pickLayer) return nullptr;
  for (BoxCollider* collider : object.GetComponentsInChildren<BoxCollider>()) {
    if (collider->IsEnabled() && collider->GetObject().GetLayer() == *_pickLayer) return collider;
  }
  return nullptr;
}

}  // namespace tovel
