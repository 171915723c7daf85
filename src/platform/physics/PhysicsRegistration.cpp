/*
 * Ties the two component types to names in the registry; only the collider lists fields, so a
 * body's pending targets stay unregistered.
 */
#include "platform/physics/PhysicsRegistration.h"

#include "platform/core/Registry.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"

namespace tovel {

void RegisterPhysicsTypes(Registry& registry) {
  registry.Register<BoxCollider>("BoxCollider")
      .Field("_center", &BoxCollider::_center)
      .Field("_size", &BoxCollider::_size)
      .Field("_isTrigger", &BoxCollider::_isTrigger);
  registry.Register<Rigidbody>("Rigidbody");
}

}  // namespace tovel
