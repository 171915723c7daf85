/*
 * Fills the registry with the scene components by calling the Register function of one type after
 * another. Names, fields and operations are set in those functions; this list decides the order.
 * The order matters because a derived type names its base when it registers.
 */
#include "scenes/ScenesTypes.h"

#include "scenes/AnimTest.h"
#include "scenes/AnimatorBehaviour.h"
#include "scenes/GameplayStatic.h"
#include "scenes/GameplayStaticDestroy.h"
#include "scenes/LoadingController.h"
#include "scenes/LoadingImage.h"
#include "scenes/LogoController.h"
#include "scenes/MenuController.h"
#include "scenes/SceneLoader.h"
#include "scenes/ScreenFader.h"
#include "scenes/ScreenFaderBlackStart.h"
#include "scenes/ScreenFaderWhiteStart.h"
#include "scenes/SoundController.h"
#include "scenes/TouchEffect.h"

namespace tovel {

void RegisterScenesTypes(Registry& registry) {
  MenuController::Register(registry);
  // Bases before the types that derive from them.
  AnimatorBehaviour::Register(registry);
  // ScreenFader registers with AnimatorBehaviour as its base, and the two faders below it name
  // ScreenFader, so these lines can't be swapped.
  ScreenFader::Register(registry);
  ScreenFaderBlackStart::Register(registry);
  ScreenFaderWhiteStart::Register(registry);
  LoadingImage::Register(registry);
  AnimTest::Register(registry);
  TouchEffect::Register(registry);
  SoundController::Register(registry);
  GameplayStatic::Register(registry);
  GameplayStaticDestroy::Register(registry);
  LogoController::Register(registry);
  LoadingController::Register(registry);
  SceneLoader::Register(registry);
}

}  // namespace tovel
