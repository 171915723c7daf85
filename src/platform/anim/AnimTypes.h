#pragma once
// Registration of the animator component, its asset kind, and the frame's animator stage.

namespace tovel {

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
// Plugs AdvanceAnimators into the runtime's animator stage.
void InstallAnimatorStage(Runtime& runtime);

}  // namespace tovel
