/*
 * Connects this game to the platform layer: each function hands the game's own types, script
 * commands, configuration or debug colours to a registry, extension set, runtime or list that the
 * platform works with. They keep no state here, so what matters is when and in which order they
 * are called. Type registration runs from the engine outwards, since later types refer to or
 * derive from earlier ones. StartGame needs a runtime whose services already exist, and reports
 * failure through its return value and error text.
 */
#include "app/GameTypes.h"

#include "hud/HudTypes.h"
#include "level/BoardFraming.h"
#include "level/CameraController.h"
#include "level/DebugCamera.h"
#include "level/DebugCenterMark.h"
#include "level/GameController.h"
#include "level/GameValue.h"
#include "level/GameValueTuner.h"
#include "level/HintsContainer.h"
#include "level/LevelScriptCommands.h"
#include "level/LightColors.h"
#include "level/Rotate.h"
#include "menus/MenusTypes.h"
#include "platform/app/EngineTypes.h"
#include "platform/app/ScriptExtensions.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "puzzle/Block.h"
#include "puzzle/BlockTrigger.h"
#include "puzzle/ClearMark.h"
#include "puzzle/EndTrigger.h"
#include "puzzle/GameLayer.h"
#include "puzzle/InvisibleTrigger.h"
#include "puzzle/MirrorLink.h"
#include "puzzle/MoveHistory.h"
#include "puzzle/PairLink.h"
#include "puzzle/ShadowTestBlock.h"
#include "puzzle/ValidBlockPosition.h"
#include "scenes/ScenesTypes.h"
#include "services/AdsTypes.h"
#include "services/AnalyticsTypes.h"
#include "services/GPGSIds.h"

namespace tovel {

void RegisterAllTypes(Registry& registry) {
  // The engine's components first: the game's fields refer to them.
  RegisterEngineTypes(registry);
  Vantor::Analytics::RegisterAnalyticsTypes(registry);
  Vantor::Ads::RegisterAdsTypes(registry);
  GameValueTuner::Register(registry);
  Block::Register(registry);
  PairLink::Register(registry);
  MirrorLink::Register(registry);
  InvisibleTrigger::Register(registry);
  ShadowTestBlock::Register(registry);
  ValidBlockPosition::Register(registry);
  ClearMark::Register(registry);
  BlockTrigger::Register(registry);
  EndTrigger::Register(registry);
  MoveHistory::Register(registry);
  HintsContainer::Register(registry);
  GameController::Register(registry);
  BoardFraming::Register(registry);
  DebugCamera::Register(registry);
  DebugCenterMark::Register(registry);
  CameraController::Register(registry);
  Rotate::Register(registry);
  LightColors::Register(registry);
  RegisterScenesTypes(registry);
  // After the scenes: the menus' controllers derive from MenuController.
  RegisterMenusTypes(registry);
  // After the menus: the HUD derives from MenuController too.
  RegisterHudTypes(registry);
}

void RegisterGameScriptCommands(ScriptExtensions& extensions) {
  // Scripts aim where the game's touch ray looks.
  extensions.SetPickLayer(GameLayer::kPick);
  // The commands go into the same extensions object as the pick layer, so a script parsed with
  // that object gets both.
  RegisterLevelScriptCommands(extensions);
}

bool StartGame(Runtime& runtime, std::string& error) {
  Assets* assets = runtime.Services().assets;
  // The pointer is dereferenced below, so a runtime without assets is turned away here with a
  // message.
  if (!assets) {
    error = "the game needs its content";
    return false;
  }
  // The first failure ends the start-up: when the identifiers do not load, the games service ids
  // are not tried.
  return GameValue::LoadIdentifiers(*assets, error) && LoadGamesServiceIds(*assets, error);
}

std::vector<DebugBoxClass> GameDebugBoxClasses() {
  // The grid cells' class is placed ahead of the defaults, which keep their own order behind it.
  std::vector<DebugBoxClass> classes = {
      {GameLayer::Mask(GameLayer::kCell), TriggerFilter::Any, DebugColour(50, 115, 240)}};
  for (const DebugBoxClass& c : DefaultDebugBoxClasses()) classes.push_back(c);
  return classes;
}

}  // namespace tovel
