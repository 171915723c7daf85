#pragma once
// The controller of a level scene. Before the first frame it finds the level's parts by name
// (the root "TovelRoot", its four variants, the two camera pivots), collects the blocks and the
// hint container, gives the blocks the visit's MoveHistory (on its own object), restores the
// gameplay mode the player last chose and builds the level's state machine: 1 gameplay,
// 2 pause, 3 game end. Every frame it ticks the machine.
//
// Undo takes back the last move (MoveHistory::Undo) and ends the gesture in hand, so the next
// press starts afresh and no double tap spans it. Our own choice: it is refused outside the
// gameplay state (paused, or at the end), as well as while a block moves and with no move.
//
// One controller per level: a new one destroys the live one at once and becomes the instance.
//
// A level scene without the root, a variant or a camera pivot is a content error: it is
// reported once through the runtime (the headless runner stops on it) and the controller then
// stays idle, since there is no level it could run.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "level/State.h"
#include "level/StateManager.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace tovel {

class Block;
class HintsContainer;
class MoveHistory;
class Object;
class Registry;

enum class GameplayMode : std::int32_t {
  GameplayNormal = 0,
  GameplayARMode1 = 1,
  GameplayARMode2 = 2,
  GameplayARMode3 = 3,
};

class GameController : public Component {
 public:
  class StateGamePlay;  // the gameplay state: touches, block gestures, camera orbit

  // The game-end state: writes the player's progress and reports to the games service.
  class StateGameEnd : public State {
   public:
    explicit StateGameEnd(GameController& controller) : _controller(controller) {}
    void OnEnter() override;

   private:
    GameController& _controller;
  };

  static Ref<GameController> __gameplayInstance;

  Ref<Block> _blockSelected;
  Ref<Object> _gridTouch;
  std::unique_ptr<StateManager> _stateManager;
  Ref<HintsContainer> _hintsContainer;
  Ref<Object> _cameraYaw;
  Ref<Object> _cameraPitch;
  Ref<Object> _tovelRoot;
  Ref<Object> _normalMode;
  Ref<Object> _arMode1;
  Ref<Object> _arMode2;
  Ref<Object> _arMode3;
  GameplayMode _gameplayMode = GameplayMode::GameplayNormal;
  std::int32_t _maxGameplayARMode = 2;
  bool _resetTouch = false;
  std::vector<Ref<Block>> _blocks;
  // The moves of this visit, on the controller's own object, handed to every block at set-up.
  Ref<MoveHistory> _moveHistory;

  // The key of the last chosen gameplay mode in the preference store.
  static constexpr const char* kGameplayModeKey = "TovelARMode";

  GameController();
  ~GameController() override;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Takes effect at the next tick.
  void SetState(std::int32_t state);
  void SwitchGameplayMode(GameplayMode gm);
  HintsContainer* GetHintsContainer() const;
  MoveHistory* GetMoveHistory() const;
  // Takes back the last move; false when refused.
  bool Undo();
  // Whether Undo would take a move back now (a block still moving aside).
  bool HasUndo() const;

  // Whether the set-up found everything it needs (false after a content error).
  bool IsReady() const { return _stateManager != nullptr; }

  static void Register(Registry& registry);

 private:
  // Finds the scene's parts; false with `missing` saying what is not there.
  bool FindLevelParts(std::string& missing);
};

}  // namespace tovel
