/*
 * Picks the scene's light by walking the current world afresh on each call, so nothing needs
 * updating when lights change.
 */
#include "platform/render/Light.h"

#include "platform/core/Object.h"

namespace tovel {

Vec3 Light::Direction() const { return GetTransform().Forward(); }

// Also null without a current world.
Light* Light::First() {
  World* world = World::Current();
  if (!world) return nullptr;
  for (Object* object : world->HierarchyOrder()) {
    if (!object->ActiveInHierarchy()) continue;
    for (Light* light : object->GetComponents<Light>()) {
      if (light->IsEnabled() && !light->IsDestroyed()) return light;
    }
  }
  return nullptr;
}

}  // namespace tovel
