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

void GameController::StateGamePlay::ForgetSelection() {
  _controller._blockSelected = nullptr;
  _blockLastSelected = nullptr;
  _timerDoubleTap = 0;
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
    // The finger left on the screen after a multi-finger touch starts a gesture of its own; one
    // that is lifting (the fingers came off a frame apart) starts nothing, or it would pick up
    // a block that no release would ever put down.
    if (_prevTouchCount >= 2) {
      const bool lifting = touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
      touchCondition = lifting ? kTouchNone : kTouchDown;
    }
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
    // A new gesture never carries on with a block an earlier one kept in hand.
    _controller._blockSelected = nullptr;
    if (Block* last = _blockLastSelected.Get()) last->SetSelected(false, false);
    bool hit = false;
    Vec3 hitPoint(0.0f);
    Block* block = BlockUnder(touchPosition, hit, hitPoint);
    if (block) {
      _controller._blockSelected = block;
      _touchPoint = hitPoint - block->GetTransform().Position();
      _grabOffset = _touchPoint;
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
      const Vec3 step = camera ? ChooseStep(*selected, *camera, touchPosition) : Vec3(0.0f);
      const bool stay = step == Vec3(0.0f);
      if (under == selected && stay) {
        _touchPoint = hitPoint - selected->GetTransform().Position();
        _rayDistance = glm::distance(camera->ScreenToWorldPoint(touchPosition), hitPoint);
        selected->SetSelected(true, false);
        _blockInitialPosition = selected->GetTransform().Position();
      } else if (camera) {
        // A step under way carries on in its own direction when the finger is still ahead of
        // it; anything else (stay, back, the other axis) waits until the block has arrived, so
        // a block never turns a corner between cells nor heads on and comes back.
        const bool moving = selected->_tranformFlag & Block::TRANSLATION;
        if (!moving || (!stay && step == RunningStep(*selected))) selected->DragTo(step, false);
      }
    } else if (IsNormalMode()) {
      UpdateCameraOnTouchMove(touchPosition);
    }
  } else if (touchCondition == kTouchUp) {
    if (_controller._blockSelected) {
      UpdateBlockOnTouchUp();
    } else if (IsNormalMode()) {
      UpdateCameraOnTouchUp();
    } else {
      // A camera drag cut short by a switch to an AR mode: the next one starts locked again.
      _deadZoneLock = true;
    }
    _controller._blockSelected = nullptr;
  }
}

Vec3 GameController::StateGamePlay::ChooseStep(Block& block, const Camera& camera,
                                               Vec3 touchPosition) {
  static const Vec3 kSteps[kStepCount] = {{0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
  const Vec3 from = block.MoveDestination();
  if (_stepsOf != block.GetId() || _stepsFrom != from) {
    // Where the block would stand one step from where it is going: on the cell under each step's
    // end, as the drag itself finds it (a cell may be higher or lower); without a cell, at the
    // step's end, where the drag will be refused. Looked up once per place the block goes to.
    _stepsOf = block.GetId();
    _stepsFrom = from;
    const Transform& root = block.GetTransform();
    Physics* physics = Physics::Current();
    for (int i = 0; i < kStepCount; ++i) {
      const Vec3 end = from + kSteps[i] * root.LossyScale();
      _stepPlaces[i] = end;
      if (i == 0 || !physics) continue;
      RayQuery down;
      down.origin = end + root.Up() * 1000.0f;
      down.direction = -root.Up();
      down.layerMask = GameLayer::Mask(GameLayer::kCell);
      RayHit cell;
      if (physics->Raycast(down, cell)) _stepPlaces[i] = cell.collider->GetTransform().Position();
    }
  }
  // The block follows the finger as it was picked up. On the screen, the finger has moved from
  // where the grabbed point shows (the block where it is going) by `moved`; each step would move
  // that point by its own screen vector. The step whose vector points most nearly the finger's
  // way is taken once the finger is more than halfway along it. (The nearest of the five places
  // will not do: a step along the view, seen from a low camera, shows barely off the block, and
  // the first pixel of a drag across it would be nearer to it.) A step that shows no longer than
  // a pixel cannot be told from staying and is never taken.
  const glm::vec2 finger(touchPosition.x, touchPosition.y);
  auto onScreen = [&](Vec3 place) {
    const Vec3 seen = camera.WorldToScreenPoint(place + _grabOffset);
    return glm::vec2(seen.x, seen.y);
  };
  const glm::vec2 here = onScreen(_stepPlaces[0]);
  const glm::vec2 moved = finger - here;
  const float movedLength = glm::length(moved);
  if (movedLength < 1.0f) return kSteps[0];
  int best = 0;
  float bestAlignment = 0.0f;
  glm::vec2 bestVector(0.0f);
  for (int i = 1; i < kStepCount; ++i) {
    const glm::vec2 vector = onScreen(_stepPlaces[i]) - here;
    const float length = glm::length(vector);
    if (length < 1.0f) continue;
    const float alignment = glm::dot(moved, vector) / (movedLength * length);
    if (alignment > bestAlignment) {
      best = i;
      bestAlignment = alignment;
      bestVector = vector;
    }
  }
  if (best == 0) return kSteps[0];
  const float along = glm::dot(moved, bestVector) / glm::dot(bestVector, bestVector);
  return along > 0.5f ? kSteps[best] : kSteps[0];
}

Vec3 GameController::StateGamePlay::RunningStep(const Block& block) {
  const Vec3 d = block._blockSmoothMove._endMarker - block._blockSmoothMove._startMarker;
  if (std::fabs(d.x) < 1e-4f && std::fabs(d.z) < 1e-4f) return Vec3(0.0f);
  return std::fabs(d.x) >= std::fabs(d.z) ? Vec3(d.x > 0 ? 1.0f : -1.0f, 0, 0)
                                          : Vec3(0, 0, d.z > 0 ? 1.0f : -1.0f);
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
