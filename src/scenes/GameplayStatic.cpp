/*
 * Keeps one persistent instance in a static reference: Awake claims it or destroys the newcomer's
 * object.
 */
#include "scenes/GameplayStatic.h"

#include "platform/core/Object.h"
#include "platform/core/Registry.h"

namespace tovel {

Ref<GameplayStatic> GameplayStatic::__gameplayStaticInstance;

void GameplayStatic::Awake() {
  if (__gameplayStaticInstance) {
    GetObject().GetWorld().Destroy(GetObject());
    return;
  }
  __gameplayStaticInstance = this;
  GetObject().MarkPersistent();
}

void GameplayStatic::OnDestroy() {
  // A rejected duplicate is not the instance, so its end must leave the reference alone.
  if (__gameplayStaticInstance.Get() == this) __gameplayStaticInstance.Reset();
}

void GameplayStatic::Register(Registry& registry) {
  registry.Register<GameplayStatic>("GameplayStatic");
}

}  // namespace tovel
