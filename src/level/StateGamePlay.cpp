#include "level/StateGamePlay.h"

#include <algorithm>
#include <cmath>

#include "level/GameValue.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/input/Input.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "puzzle/Block.h"
#include "puzzle/GameLayer.h"
#include "puzzle/PossiblePositionUtil.h"
#include "services/AnalyticsManager.h"
#include "services/EventID.h"
#include "services/Helper.h"
#include "services/ValueText.h"

namespace tovel {

namespace {

Input& CurrentInput() { return Runtime::Current()->GetInput(); }

Vec3 ScreenPoint(glm::vec2 p) { return Vec3(p.x, p.y, 0.0f); }

// The signed turn of a report. An unturned pivot reports 0 whatever the sign: a tap, or a drag
// that came back to where it started, never reports "-0.0000".
float SignedTurn(float sign, float angle) { return angle > 0.0f ? sign * angle : 0.0f; }

float Sign(float difference) { return difference >= 0.0f ? 1.0f : -1.0f; }

}  // namespace

GameController::StateGamePlay::StateGamePlay(GameController& controller)
    : _controller(controller) {}

void GameController::StateGamePlay::OnEnter() {
  _timerDoubleTap = 0;
  _timerHold = 0;
  _prevTouchCount = 0;
  _deadZoneLock = true;
  _joystick = std::make_unique<Joystick>();
}

void GameController::StateGamePlay::OnExit() {
  if (Block* block = _controller._blockSelected.Get()) block->SetSelected(false, false);
  _controller._blockSelected = nullptr;
}

void GameController::StateGamePlay::OnThink() {
  if (_timerDoubleTap > 0) _timerDoubleTap -= Time::deltaTime();
  std::int32_t touchCondition = kTouchNone;
  Vec3 touchPosition(0.0f);
  UpdateTouch(touchCondition, touchPosition);
  UpdateInputMode3(touchCondition, touchPosition);
}

void GameController::StateGamePlay::UpdateTouch(std::int32_t& touchCondition, Vec3& touchPosition) {
  const Input& input = CurrentInput();
  const int count = input.TouchCount();
  if (count == 0) {
    if (input.GetMouseButtonDown(0)) {
      touchCondition = kTouchDown;
    } else if (input.GetMouseButtonUp(0)) {
      touchCondition = kTouchUp;
    } else if (input.GetMouseButton(0)) {
      touchCondition = kTouchHeld;
    } else {
      touchCondition = kTouchNone;
    }
    touchPosition = ScreenPoint(input.MousePosition());
  } else if (count == 1) {
    const Touch& touch = input.GetTouch(0);
    switch (touch.phase) {
      case TouchPhase::Began:
        touchCondition = kTouchDown;
        break;
      case TouchPhase::Ended:
      case TouchPhase::Canceled:
        touchCondition = kTouchUp;
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        touchCondition = kTouchHeld;
        break;
    }
    // The finger left on the screen after a multi-finger touch starts a gesture of its own.
    if (_prevTouchCount >= 2) touchCondition = kTouchDown;
    touchPosition = ScreenPoint(touch.position);
  } else {
    // A second finger ends the one-finger gesture; more fingers do nothing.
    touchCondition = _prevTouchCount == 1 ? kTouchUp : kTouchNone;
  }
  _prevTouchCount = count;
  if (_controller._resetTouch) {
    if (touchCondition != kTouchNone) touchCondition = kTouchUp;
    _controller._resetTouch = false;
  }
}

Block* GameController::StateGamePlay::BlockUnder(Vec3 touchPosition, bool& hit,
                                                 Vec3& hitPoint) const {
  hit = false;
  Camera* camera = Camera::Main();
  Physics* physics = Physics::Current();
  if (!camera || !physics) return nullptr;
  const Ray ray = camera->ScreenPointToRay(touchPosition);
  RayQuery query;
  query.origin = ray.origin;
  query.direction = ray.direction;
  query.layerMask = GameLayer::Mask(GameLayer::kPick);  // only the blocks' pick colliders
  RayHit result;
  if (!physics->Raycast(query, result)) return nullptr;
  hit = true;
  hitPoint = result.point;
  return result.collider->GetObject().GetComponentInParent<Block>();
}

void GameController::StateGamePlay::UpdateInputMode3(std::int32_t& touchCondition,
                                                     Vec3& touchPosition) {
  Camera* camera = Camera::Main();
  if (touchCondition == kTouchDown) {
    Object* root = _controller._tovelRoot.Get();
    if (!root || !root->ActiveInHierarchy()) return;
    if (Block* last = _blockLastSelected.Get()) last->SetSelected(false, false);
    bool hit = false;
    Vec3 hitPoint(0.0f);
    Block* block = BlockUnder(touchPosition, hit, hitPoint);
    if (block) {
      _controller._blockSelected = block;
      _touchPoint = hitPoint - block->GetTransform().Position();
      _rayDistance = glm::distance(hitPoint, camera->ScreenToWorldPoint(touchPosition));
      block->SetSelected(true, false);
    } else if (IsNormalMode()) {
      UpdateCameraOnTouchDown(touchPosition);
    }
  } else if (touchCondition == kTouchHeld) {
    if (Block* selected = _controller._blockSelected.Get()) {
      bool hit = false;
      Vec3 hitPoint(0.0f);
      Block* under = BlockUnder(touchPosition, hit, hitPoint);
      if (under == selected) {
        _touchPoint = hitPoint - selected->GetTransform().Position();
        _rayDistance = glm::distance(camera->ScreenToWorldPoint(touchPosition), hitPoint);
        selected->SetSelected(true, false);
        _blockInitialPosition = selected->GetTransform().Position();
      } else if (camera) {
        const Ray ray = camera->ScreenPointToRay(touchPosition);
        const Vec3 target =
            camera->ScreenToWorldPoint(touchPosition) + ray.direction * _rayDistance;
        const Vec3 direction =
            PossiblePositionUtil::DirectionToChoose(selected->GetObject(), target);
        selected->DragTo(direction, false);
      }
    } else if (IsNormalMode()) {
      UpdateCameraOnTouchMove(touchPosition);
    }
  } else if (touchCondition == kTouchUp) {
    if (_controller._blockSelected) {
      UpdateBlockOnTouchUp();
    } else if (IsNormalMode()) {
      UpdateCameraOnTouchUp();
    }
    _controller._blockSelected = nullptr;
  }
}

void GameController::StateGamePlay::UpdateBlockOnTouchUp() {
  Block* block = _controller._blockSelected.Get();
  if (!block) return;
  if (_blockLastSelected.Get() == block && _timerDoubleTap > 0) {
    block->SetValidMove(true);
    block->SetSelected(true, false);
    block->Rotate(1, false);
    _timerDoubleTap = 0;  // a third release does not turn it again
  } else {
    block->SetValidMove(true);
    block->SetSelected(true, false);
    _timerDoubleTap = GameValue::timerDoubleTap;
  }
  _blockLastSelected = block;
}

void GameController::StateGamePlay::UpdateCameraOnTouchDown(Vec3 touchPosition) {
  Object* yaw = _controller._cameraYaw.Get();
  Object* pitch = _controller._cameraPitch.Get();
  if (!yaw || !pitch) return;
  _initialCameraYawRotation = initialYaw = yaw->GetTransform().LocalRotation();
  _initialCameraPitchRotation = initialPitch = pitch->GetTransform().LocalRotation();
  _touchPoint = touchPosition;
}

void GameController::StateGamePlay::UpdateCameraOnTouchMove(Vec3 touchPosition) {
  Object* yaw = _controller._cameraYaw.Get();
  Object* pitch = _controller._cameraPitch.Get();
  if (!yaw || !pitch) return;
  Transform& yawPivot = yaw->GetTransform();
  Transform& pitchPivot = pitch->GetTransform();
  if (_deadZoneLock) {
    const Vec3 d = touchPosition - _touchPoint;
    const glm::ivec2 screen = CurrentInput().ScreenSize();
    const int shorter = std::max(1, std::min(screen.x, screen.y));
    if (std::max(std::fabs(d.x), std::fabs(d.y)) / static_cast<float>(shorter) >
        GameValue::cameraDeadZone) {
      UpdateCameraOnTouchDown(touchPosition);
      _deadZoneLock = false;
    }
    return;
  }
  const Vec3 d = touchPosition - _touchPoint;
  Vec3 yawAngles =
      math::ToEuler(_initialCameraYawRotation * math::AngleAxis(kCameraTurnRate * d.x, math::Up()));
  Vec3 pitchAngles = math::ToEuler(_initialCameraPitchRotation *
                                   math::AngleAxis(-kCameraTurnRate * d.y, math::Right()));
  // At a limit the angle is held and the drag re-anchored where the finger is, so reversing
  // turns the view back at once.
  if (yawAngles.y < GameValue::cameraYawMin || yawAngles.y > GameValue::cameraYawMax) {
    yawAngles.y =
        yawAngles.y < GameValue::cameraYawMin ? GameValue::cameraYawMin : GameValue::cameraYawMax;
    _initialCameraYawRotation = yawPivot.LocalRotation();
    _touchPoint = Vec3(touchPosition.x, _touchPoint.y, 0.0f);
  }
  if (pitchAngles.x < GameValue::cameraPitchMin || pitchAngles.x > GameValue::cameraPitchMax) {
    pitchAngles.x = pitchAngles.x < GameValue::cameraPitchMin ? GameValue::cameraPitchMin
                                                              : GameValue::cameraPitchMax;
    _initialCameraPitchRotation = pitchPivot.LocalRotation();
    _touchPoint = Vec3(_touchPoint.x, touchPosition.y, 0.0f);
  }
  yawPivot.SetLocalRotation(math::Euler(yawAngles));
  pitchPivot.SetLocalRotation(math::Euler(pitchAngles));
}

void GameController::StateGamePlay::UpdateCameraOnTouchUp() {
  Object* yaw = _controller._cameraYaw.Get();
  Object* pitch = _controller._cameraPitch.Get();
  if (!yaw || !pitch) return;
  endYaw = yaw->GetTransform().LocalRotation();
  endPitch = pitch->GetTransform().LocalRotation();
  const float horizontalSign = Sign(math::ToEuler(initialYaw).y - math::ToEuler(endYaw).y);
  const float verticalSign = Sign(math::ToEuler(endPitch).x - math::ToEuler(initialPitch).x);
  const float horizontal = SignedTurn(horizontalSign, math::Angle(initialYaw, endYaw));
  const float vertical = SignedTurn(verticalSign, math::Angle(initialPitch, endPitch));
  Vantor::Analytics::AnalyticsManager::LogEvent(
      EventID::clicked_boardrotation,
      {Vantor::Helper::MakePair("camera_rotation_horizontal",
                                Vantor::Analytics::FixedText4(horizontal)),
       Vantor::Helper::MakePair("camera_rotation_vertical",
                                Vantor::Analytics::FixedText4(vertical))});
  _deadZoneLock = true;
}

}  // namespace tovel
