#pragma once
// The parent of a level's goals: counts the goals beneath it that do not hold yet and tells the
// level's HUD that the level is complete whenever the count comes to zero or below. The count is
// not latched, so a goal that stops and starts holding again after the end ends the level again.
//
// Our own choice: a level whose end trigger finds no HUD when it starts is a content error
// (reported once, at set-up); the count still moves, but nothing is told at zero.

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace tovel {

class GameMenuController;
class Registry;

class EndTrigger : public Component {
 public:
  std::int32_t _countBlockTrigger = 0;
  Ref<GameMenuController> _gameMenuController;

  // A goal passes -1 when it starts to hold and +1 when it stops.
  void AddTriggeredBlock(std::int32_t value);

  void Start() override;

  static void Register(Registry& registry);
};

}  // namespace tovel
