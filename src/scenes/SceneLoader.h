#pragma once
// A test aid for scene loading. LoadSceneAsync starts the counting routine: "start" and 0 at
// once, then 1, 2, 3 and 4 one frame after another, "end" with the 4. StartLoadCheck (nothing
// calls it) logs "start" with the open-scene count, begins loading "MainMenu" with activation
// forbidden, and after every frame logs "end" once the load is done (or failed: no endless
// loop), or "loop" with the count,
// allowing activation once the count is above 1. Main thread only.

#include <memory>

#include "platform/core/Component.h"
#include "platform/scene/SceneManager.h"

namespace tovel {

class Registry;

class SceneLoader : public Component {
 public:
  void LoadSceneAsync();
  void StartLoadCheck();
  static void Register(Registry& registry);

 private:
  std::shared_ptr<SceneLoad> async;
};

}  // namespace tovel
