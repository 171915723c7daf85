/*
 * Enters the menus' component types in the registry by calling each class's own Register in a
 * fixed order.
 */
#include "menus/MenusTypes.h"

#include "menus/ChapterSelectButton.h"
#include "menus/CinematicController.h"
#include "menus/InitializeNewUser.h"
#include "menus/LevelSelect.h"
#include "menus/LevelSelectButton.h"
#include "menus/MainMenuController.h"
#include "menus/PageIndicator.h"
#include "menus/PageSelectButton.h"
#include "menus/PagedScroll.h"
#include "menus/PlayButtonBehaviour.h"
#include "menus/SoundToggle.h"
#include "menus/TogglerBehaviour.h"
#include "menus/VantorCheatBuild.h"

namespace tovel {

void RegisterMenusTypes(Registry& registry) {
  InitializeNewUser::Register(registry);
  TogglerBehaviour::Register(registry);
  // Comes after TogglerBehaviour: SoundToggle names that class as its base when it registers and
  // adds no fields or operations of its own, so its scene data and button go through the base's
  // entries.
  SoundToggle::Register(registry);
  PlayButtonBehaviour::Register(registry);
  VantorCheatBuild::Register(registry);
  ChapterSelectButton::Register(registry);
  PageIndicator::Register(registry);
  PageSelectButton::Register(registry);
  PagedScroll::Register(registry);
  LevelSelectButton::Register(registry);
  LevelSelect::Register(registry);
  MainMenuController::Register(registry);
  CinematicController::Register(registry);
}

}  // namespace tovel
