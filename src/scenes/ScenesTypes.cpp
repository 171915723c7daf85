#include "scenes/ScenesTypes.h"

#include "scenes/AnimatorBehaviour.h"
#include "scenes/MenuController.h"
#include "scenes/ScreenFader.h"
#include "scenes/TouchEffect.h"

namespace tovel {

void RegisterScenesTypes(Registry& registry) {
  MenuController::Register(registry);
  AnimatorBehaviour::Register(registry);
  ScreenFader::Register(registry);
  TouchEffect::Register(registry);
}

}  // namespace tovel
