/*
 * Starts loading the next scene while the logo shows and holds its activation back. A routine
 * polls once a frame for two conditions, the opened scene and the flag that ActivateNextScene
 * sets, in whichever order they come.
 */
#include "scenes/LogoController.h"

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"

namespace tovel {

void LogoController::Start() {
  SceneManager* scenes = Runtime::Current()->Services().scenes;
  if (!scenes) {
    Log::Line("LogoController: this run has no scene manager");
    return;
  }
  _sceneAsyncOp = scenes->LoadAsync("Loading");
  _sceneAsyncOp->SetAllowActivation(false);
  StartRoutine([this] { return ActivationStep(); });
}

Wait LogoController::ActivationStep() {
  if (_sceneAsyncOp->Failed()) return Wait::Done();
  SceneManager* scenes = Runtime::Current()->Services().scenes;
  // A load that reports done passes without the flag; an open scene alone does not.
  if (_sceneAsyncOp->IsDone() || (scenes->OpenSceneCount() >= 2 && _canLoadNextScene)) {
    _sceneAsyncOp->SetAllowActivation(true);
    return Wait::Done();
  }
  return Wait::EndOfFrame();
}

// Only sets the flag, so it may come before the scene is open.
void LogoController::ActivateNextScene() { _canLoadNextScene = true; }

void LogoController::Register(Registry& registry) {
  registry.Register<LogoController>("LogoController")
      .Field("_canLoadNextScene", &LogoController::_canLoadNextScene)
      .Operation("ActivateNextScene", &LogoController::ActivateNextScene);
}

}  // namespace tovel
