#pragma once
// The "Loading" scene's controller: before the first frame it begins loading _nextScene
// ("MainMenu") with activation forbidden. The loading screen's animation calls CheckNextScene,
// which waits until that scene is open (or done) and then plays "ImageFade.ImageFade"; that
// fade's animation calls ActivateNextScene, and the menu replaces the loading screen.
// Main thread only.

#include <memory>
#include <string>

#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/scene/SceneManager.h"

namespace tovel {

class Registry;

class LoadingController : public Component {
 public:
  // The scene the loading screen loads. Nothing in the game changes it.
  static std::string _nextScene;
  static void SetNextScene(const std::string& sceneName) { _nextScene = sceneName; }

  void Start() override;
  void CheckNextScene();
  void ActivateNextScene();
  static void Register(Registry& registry);

 private:
  Wait CheckStep();

  std::shared_ptr<SceneLoad> _sceneAsyncOp;
  Ref<Animator> _animator;
};

}  // namespace tovel
