#include "platform/anim/AnimTypes.h"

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

void AdvanceAnimators(World& world, float deltaSeconds) {
  std::vector<Ref<Animator>> animators;
  for (const Object* object : world.HierarchyOrder()) {
    if (!object->ActiveInHierarchy()) continue;
    for (std::size_t i = 0; i < object->ComponentCount(); ++i) {
      if (auto* animator = dynamic_cast<Animator*>(&object->GetComponentAt(i))) {
        animators.emplace_back(animator);
      }
    }
  }
  for (const Ref<Animator>& ref : animators) {
    Animator* animator = ref.Get();
    if (animator && animator->IsActiveAndEnabled()) animator->Advance(deltaSeconds);
  }
}

void InstallAnimatorStage(Runtime& runtime) {
  World* world = &runtime.GetWorld();
  runtime.Stages().animators = [world](float deltaSeconds) {
    AdvanceAnimators(*world, deltaSeconds);
  };
}

}  // namespace tovel
