/*
 * Start counts the enabled goals below this object, then each goal's report moves that count.
 * Start assigns the count, so a report arriving earlier would be lost.
 */
#include "puzzle/EndTrigger.h"

#include "hud/GameMenuController.h"
#include "platform/core/ContentError.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "puzzle/BlockTrigger.h"

namespace tovel {

void EndTrigger::Register(Registry& registry) { registry.Register<EndTrigger>("EndTrigger"); }

void EndTrigger::Start() {
  std::int32_t goals = 0;
  for (BlockTrigger* goal : GetComponentsInChildren<BlockTrigger>()) {
    if (goal->IsEnabled()) ++goals;
  }
  _countBlockTrigger = goals;
  _gameMenuController = GameMenuController::__gameplayInstance.Get();
  if (!_gameMenuController) {
    ReportContentError(*this, "_gameMenuController",
                       "the level has no GameMenuController to tell when it is complete");
  }
}

void EndTrigger::AddTriggeredBlock(std::int32_t value) {
  _countBlockTrigger += value;
  // With two goals the first -1 leaves 1 and returns; the second reaches 0 and calls GameEnd.
  if (_countBlockTrigger > 0) return;
  if (GameMenuController* hud = _gameMenuController.Get()) hud->GameEnd();
}

}  // namespace tovel
