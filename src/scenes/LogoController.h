#pragma once
// The boot scene's controller: before the first frame it begins loading "Loading" with
// activation forbidden, and lets it activate once the logo's animation has called
// ActivateNextScene and "Loading" is open (two open scenes), or once the load reports done. So
// the logo shows at least until its event, and a logo that never fires its event stays. A
// "Loading" that cannot be loaded leaves the logo up (the scene manager logs why).
// Main thread only.

#include <memory>

#include "platform/core/Component.h"
#include "platform/scene/SceneManager.h"

namespace tovel {

class Registry;

class LogoController : public Component {
 public:
  void Start() override;
  void ActivateNextScene();
  static void Register(Registry& registry);

 private:
  Wait ActivationStep();

  std::shared_ptr<SceneLoad> _sceneAsyncOp;
  bool _canLoadNextScene = false;
};

}  // namespace tovel
