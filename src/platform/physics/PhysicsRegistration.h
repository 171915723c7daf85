#pragma once
// Registration of the physics components (scene fields).

namespace tovel {

class Registry;

// BoxCollider (fields _center, _size, _isTrigger) and Rigidbody.
void RegisterPhysicsTypes(Registry& registry);

}  // namespace tovel
