/*
 * Two fixed runs of calls hand the caller's registry, then its asset store, to the engine folders
 * in turn; physics and services add component types but no asset kinds, so the second run is
 * shorter.
 */
#include "platform/app/EngineTypes.h"

#include "platform/anim/AnimTypes.h"
#include "platform/audio/AudioTypes.h"
#include "platform/physics/PhysicsRegistration.h"
#include "platform/render/RenderTypes.h"
#include "platform/services/ServiceTypes.h"
#include "platform/ui/UiTypes.h"

namespace tovel {

void RegisterEngineTypes(Registry& registry) {
  RegisterPhysicsTypes(registry);
  RegisterRenderTypes(registry);
  RegisterAudioTypes(registry);
  RegisterUiTypes(registry);
  RegisterAnimTypes(registry);
  RegisterServiceTypes(registry);
}

void RegisterEngineAssetKinds(Assets& assets) {
  RegisterRenderAssetKinds(assets);
  RegisterAudioAssetKinds(assets);
  RegisterUiAssetKinds(assets);
  RegisterAnimAssetKinds(assets);
}

}  // namespace tovel
