#pragma once
// The build indices of the current and the previous scene, process-wide. Nothing in the game
// calls SetNextScene; the values stay 0 unless something does. Not a component: it has no
// instances. Main thread only.

#include <cstdint>

namespace tovel {

class GameManager {
 public:
  static std::int32_t currentScene;
  static std::int32_t previousScene;

  // previousScene takes currentScene, then currentScene takes the index.
  static void SetNextScene(std::int32_t sceneBuildIndex);

  GameManager() = delete;
};

}  // namespace tovel
