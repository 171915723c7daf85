/*
 * Registers End by name, so an animation event can destroy the object that carries this component.
 */
#include "scenes/TouchEffect.h"

#include "platform/core/Object.h"
#include "platform/core/Registry.h"

namespace tovel {

void TouchEffect::End() { GetObject().GetWorld().Destroy(GetObject()); }

void TouchEffect::Register(Registry& registry) {
  registry.Register<TouchEffect>("TouchEffect").Operation("End", &TouchEffect::End);
}

}  // namespace tovel
