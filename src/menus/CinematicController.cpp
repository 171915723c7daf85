/*
 * Runs the opening cinematic's scene: `Start` arms the first level and clears the marker that
 * sends the play button here, and `Update` turns the back key into a skip. Animation events are
 * expected to arm and disarm that skip through the two registered operations.
 */
#include "menus/CinematicController.h"

#include "menus/Helper.h"
#include "platform/core/ContentError.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/input/Input.h"
#include "platform/store/PreferenceStore.h"

namespace tovel {

void CinematicController::Register(Registry& registry) {
  using C = CinematicController;
  registry.Register<C, MenuController>("CinematicController")
      .Operation("SetBackKeyAction", &C::SetBackKeyAction)
      .Operation("ClearBackKeyAction", &C::ClearBackKeyAction);
}

void CinematicController::Start() {
  Init();
  LoadScene(Helper::LevelKey(1, 1));
  if (PreferenceStore* store = Helper::Store()) {
    store->DeleteKey(Helper::kCinematicPlayKey);
    store->Save();
  }
  _animator = GetComponent<Animator>();
  if (!_animator) ReportContentError(*this, "", "the cinematic's object has no Animator");
}

void CinematicController::Update() {
  if (!Runtime::Current()->GetInput().GetKeyDown(Key::Escape) || _backKeyAction.empty()) return;
  // The name is copied before the member is cleared, since `Play` still needs it. Clearing before
  // `Play` also means that a name armed during that call is kept.
  const std::string action = _backKeyAction;
  _backKeyAction.clear();
  if (Animator* animator = _animator.Get()) animator->Play(action);
}

void CinematicController::SetBackKeyAction(const std::string& animationName) {
  Log::Line(animationName);
  _backKeyAction = animationName;
}

void CinematicController::ClearBackKeyAction() { _backKeyAction.clear(); }

}  // namespace tovel
