#pragma once
// Registration of the animator component, its asset kind, and the frame's animator stage.

#include <cstdint>
#include <vector>

#include "platform/core/Handle.h"

namespace tovel {

class Animator;
class Assets;
class Registry;
class Runtime;
class World;

// Animator: field _controller; operations Play and SetTrigger (a state name or a trigger name,
// as buttons and animation events pass them).
void RegisterAnimTypes(Registry& registry);
// "AnimatorController": JSON controllers with their clips (docs/animation-format.md).
void RegisterAnimAssetKinds(Assets& assets);

// Step 9 of the frame: every enabled animator on an object active in hierarchy advances by
// `deltaSeconds`, in hierarchy order (components in their order on the object). The walk goes
// over a snapshot; one destroyed, disabled or deactivated meanwhile is skipped.
void AdvanceAnimators(World& world, float deltaSeconds);

// The same walk, keeping the world's animators from one frame to the next: they are looked for
// again only when the world's objects or components changed (World::OrderVersion).
class AnimatorWalk {
 public:
  void Advance(World& world, float deltaSeconds);

 private:
  std::uint64_t _version = ~std::uint64_t(0);
  std::vector<Ref<Animator>> _all;  // every animator, in hierarchy order
  std::vector<Ref<Animator>> _due;  // this walk's snapshot
};
// Plugs an AnimatorWalk into the runtime's animator stage.
void InstallAnimatorStage(Runtime& runtime);

}  // namespace tovel
