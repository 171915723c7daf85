#pragma once
// The gameplay state of a level. Each frame it reads one pointer (a single finger, or the mouse
// when no finger touches), turns it into a touch condition and routes it either to the block
// under the finger (select, drag one cell at a time towards the finger, double tap to turn) or
// to the orbit camera, which answers only in the normal gameplay mode.
//
// The block in hand lives in the controller (_blockSelected) so that a mode switch sees it.
// A held block follows the finger the way it was grabbed: of the four steps from where the block
// is going, the one whose move of the grabbed point on the screen points most nearly the way the
// finger has moved, once the finger is more than halfway along it (ChooseStep). One ray cast a
// frame (on a down, or on a held frame with a block in hand), and four more, down onto the cells
// around it, each time the held block is sent somewhere new.
// Main thread only; one tick per frame from the controller.

#include <cstdint>
#include <memory>

#include "level/GameController.h"
#include "level/State.h"
#include "platform/core/Handle.h"
#include "platform/math/Math.h"

namespace tovel {

class Block;
class Camera;

// Created with every entry into the gameplay state; nothing reads it.
struct Joystick {
  Vec3 _joystickStart{0, 0, 0};
  Vec3 _joystickCurrent{0, 0, 0};
  float _deadZone = 10.0f;
};

class GameController::StateGamePlay : public State {
 public:
  // Touch conditions.
  static constexpr std::int32_t kTouchNone = 0;
  static constexpr std::int32_t kTouchDown = 1;
  static constexpr std::int32_t kTouchUp = 2;
  static constexpr std::int32_t kTouchHeld = 3;

  // Degrees of orbit per pixel of finger travel, on both axes.
  static constexpr float kCameraTurnRate = 0.2f;

  explicit StateGamePlay(GameController& controller);

  void OnEnter() override;
  void OnExit() override;
  void OnThink() override;
  // Lets go of the block in hand and forgets the last one tapped (after an undo).
  void ForgetSelection();

  GameController& _controller;
  Vec3 _touchPoint{0, 0, 0};
  Vec3 _blockInitialPosition{0, 0, 0};
  Ref<Block> _blockLastSelected;
  float _timerDoubleTap = 0;
  float _timerHold = 0;
  Quat _initialCameraYawRotation{1, 0, 0, 0};
  Quat _initialCameraPitchRotation{1, 0, 0, 0};
  bool _deadZoneLock = true;
  std::unique_ptr<Joystick> _joystick;
  std::int32_t _prevTouchCount = 0;
  Vec3 _anchorDistance{0, 0, 0};
  float _rayDistance = 0;
  Quat initialYaw{1, 0, 0, 0};
  Quat initialPitch{1, 0, 0, 0};
  Quat endYaw{1, 0, 0, 0};
  Quat endPitch{1, 0, 0, 0};
  // Hit point minus the block's position at the press; unlike _touchPoint, kept for the whole
  // gesture, so the block is steered by the point it was picked up by.
  Vec3 _grabOffset{0, 0, 0};

 private:
  static constexpr int kStepCount = 5;  // stay, +x, -x, +z, -z

  // The one-cell step (or none) that a held finger asks of the selected block: from where the
  // block is going, the step whose place on the board (on the cell it would stand on) brings the
  // grabbed point nearest the finger on the screen.
  Vec3 ChooseStep(Block& block, const Camera& camera, Vec3 touchPosition);
  // The direction of the block's running slide, as a unit step along x or z.
  static Vec3 RunningStep(const Block& block);
  void UpdateTouch(std::int32_t& touchCondition, Vec3& touchPosition);
  void UpdateInputMode3(std::int32_t& touchCondition, Vec3& touchPosition);
  void UpdateBlockOnTouchUp();
  void UpdateCameraOnTouchDown(Vec3 touchPosition);
  void UpdateCameraOnTouchMove(Vec3 touchPosition);
  void UpdateCameraOnTouchUp();

  // The block whose pick collider the ray through the screen point hits first, if any; `hit`
  // says whether anything on the pick layer was hit and where.
  Block* BlockUnder(Vec3 touchPosition, bool& hit, Vec3& hitPoint) const;
  bool IsNormalMode() const { return _controller._gameplayMode == GameplayMode::GameplayNormal; }

  // ChooseStep's places one step from _stepsFrom, for the block of identity _stepsOf.
  Id _stepsOf = 0;
  Vec3 _stepsFrom{0, 0, 0};
  Vec3 _stepPlaces[kStepCount];
};

}  // namespace tovel
