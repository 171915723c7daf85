/*
 * Registers the animator component and its controller asset, and drives the animators each frame.
 * InstallAnimatorStage gives the runtime a walk that lives across frames, while AdvanceAnimators
 * makes a new one and so searches the whole hierarchy on each call.
 */
#include "platform/anim/AnimTypes.h"

#include <memory>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/assets/Assets.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"

namespace tovel {

void RegisterAnimTypes(Registry& registry) {
  registry.Register<Animator>("Animator")
      .Field("_controller", &Animator::_controller)
      .Operation("Play", &Animator::Play)
      .Operation("SetTrigger", &Animator::SetTrigger)
      .Operation("SetParameter", &Animator::SetParameter);
}

void RegisterAnimAssetKinds(Assets& assets) {
  assets.RegisterKind(AnimatorController::kAssetType, &AnimatorController::LoadFile);
}

void AnimatorWalk::Advance(World& world, float deltaSeconds) {
  // Finding the animators means looking at every component; do it again only when components
  // or objects came or went. Activation is read at each walk's start.
  if (world.OrderVersion() != _version) {
    _version = world.OrderVersion();
    _all.clear();
    for (const Object* object : world.HierarchyOrder()) {
      for (std::size_t i = 0; i < object->ComponentCount(); ++i) {
        if (auto* animator = dynamic_cast<Animator*>(&object->GetComponentAt(i))) {
          _all.emplace_back(animator);
        }
      }
    }
  }
  // The second list is fixed before any animator runs, because an animation event can change the
  // world mid-walk. An animator that gets enabled during the walk is not in it and first advances
  // in the next one.
  _due.clear();
  for (const Ref<Animator>& ref : _all) {
    Animator* animator = ref.Get();
    if (animator && animator->IsActiveAndEnabled()) _due.push_back(ref);
  }
  for (const Ref<Animator>& ref : _due) {
    Animator* animator = ref.Get();
    if (animator && animator->IsActiveAndEnabled()) animator->Advance(deltaSeconds);
  }
}

void AdvanceAnimators(World& world, float deltaSeconds) {
  AnimatorWalk walk;
  walk.Advance(world, deltaSeconds);
}

void InstallAnimatorStage(Runtime& runtime) {
  World* world = &runtime.GetWorld();
  // Shared ownership keeps the cached list alive for as long as the stage function holds it. The
  // world is held by plain pointer and must outlive the stage.
  auto walk = std::make_shared<AnimatorWalk>();
  runtime.Stages().animators = [world, walk](float deltaSeconds) {
    walk->Advance(*world, deltaSeconds);
  };
}

}  // namespace tovel
