#include "app/GameTypes.h"

#include "level/GameController.h"
#include "level/GameValue.h"
#include "level/GameValueTuner.h"
#include "level/HintsContainer.h"
#include "menus/InitializeNewUser.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/RenderTypes.h"
#include "puzzle/Block.h"
#include "puzzle/GameLayer.h"
#include "puzzle/InvisibleTrigger.h"
#include "puzzle/MirrorLink.h"
#include "puzzle/PairLink.h"
#include "puzzle/ShadowTestBlock.h"
#include "services/AnalyticsTypes.h"
#include "services/GPGSIds.h"

namespace tovel {

void RegisterAllTypes(Registry& registry) {
  // The engine's components first: the game's fields refer to them.
  registry.Register<BoxCollider>("BoxCollider")
      .Field("_center", &BoxCollider::_center)
      .Field("_size", &BoxCollider::_size)
      .Field("_isTrigger", &BoxCollider::_isTrigger);
  registry.Register<Rigidbody>("Rigidbody");
  RegisterRenderAndAudioTypes(registry);
  Vantor::Analytics::RegisterAnalyticsTypes(registry);
  GameValueTuner::Register(registry);
  Block::Register(registry);
  PairLink::Register(registry);
  MirrorLink::Register(registry);
  InvisibleTrigger::Register(registry);
  ShadowTestBlock::Register(registry);
  HintsContainer::Register(registry);
  GameController::Register(registry);
  InitializeNewUser::Register(registry);
}

bool StartGame(Runtime& runtime, std::string& error) {
  Assets* assets = runtime.Services().assets;
  if (!assets) {
    error = "the game needs its content";
    return false;
  }
  return GameValue::LoadIdentifiers(*assets, error) && LoadGamesServiceIds(*assets, error);
}

std::vector<DebugBoxClass> GameDebugBoxClasses() {
  std::vector<DebugBoxClass> classes = {
      {GameLayer::Mask(GameLayer::kCell), TriggerFilter::Any, DebugColour(50, 115, 240)}};
  for (const DebugBoxClass& c : DefaultDebugBoxClasses()) classes.push_back(c);
  return classes;
}

}  // namespace tovel
