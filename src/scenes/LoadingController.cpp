/*
 * Loads the next scene behind the loading screen in three stages. Start begins the load with
 * activation held back, CheckNextScene polls it once a frame and plays the fade, and
 * ActivateNextScene releases it. The stages share _sceneAsyncOp, which stays null when there is no
 * scene manager.
 */
#include "scenes/LoadingController.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"

namespace tovel {

std::string LoadingController::_nextScene = "MainMenu";

void LoadingController::Start() {
  _animator = GetComponent<Animator>();
  SceneManager* scenes = Runtime::Current()->Services().scenes;
  if (!scenes) {
    Log::Line("LoadingController: this run has no scene manager");
    return;
  }
  _sceneAsyncOp = scenes->LoadAsync(_nextScene);
  _sceneAsyncOp->SetAllowActivation(false);
}

void LoadingController::CheckNextScene() {
  // CheckStep uses the operation without testing it, so no routine may start without one.
  if (!_sceneAsyncOp) return;
  StartRoutine([this] { return CheckStep(); });
}

Wait LoadingController::CheckStep() {
  // A scene that failed to load never opens: the loading screen stays (the manager said why).
  if (_sceneAsyncOp->Failed()) return Wait::Done();
  SceneManager* scenes = Runtime::Current()->Services().scenes;
  // The loading screen is itself one open scene, so a count of 2 means the target has opened
  // beside it.
  if (_sceneAsyncOp->IsDone() || scenes->OpenSceneCount() > 1) {
    if (Animator* animator = _animator.Get()) animator->Play("ImageFade.ImageFade");
    return Wait::Done();
  }
  return Wait::EndOfFrame();
}

void LoadingController::ActivateNextScene() {
  if (_sceneAsyncOp) _sceneAsyncOp->SetAllowActivation(true);
}

void LoadingController::Register(Registry& registry) {
  registry.Register<LoadingController>("LoadingController")
      .Operation("CheckNextScene", &LoadingController::CheckNextScene)
      .Operation("ActivateNextScene", &LoadingController::ActivateNextScene);
}

}  // namespace tovel
