/*
 * Passes one check request on to the level buttons below this object, looking them up again on
 * each call and leaving the decision about the lock to each button.
 */
#include "menus/LevelSelect.h"

#include "menus/LevelSelectButton.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"

namespace tovel {

void LevelSelect::Register(Registry& registry) {
  registry.Register<LevelSelect>("LevelSelect")
      .Operation("CheckUnlocked", &LevelSelect::CheckUnlocked);
}

void LevelSelect::CheckUnlocked() {
  for (LevelSelectButton* button : GetComponentsInChildren<LevelSelectButton>()) {
    button->CheckUnlocked();
  }
}

}  // namespace tovel
