#pragma once
// The container of a level grid: `CheckUnlocked` checks every LevelSelectButton below it (the
// active ones, in hierarchy order) against the save. Main thread only.

#include "platform/core/Component.h"

namespace tovel {

class Registry;

class LevelSelect : public Component {
 public:
  void CheckUnlocked();

  static void Register(Registry& registry);
};

}  // namespace tovel
