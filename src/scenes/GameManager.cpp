/*
 * Moves the current scene index to the previous one before storing the new.
 */
#include "scenes/GameManager.h"

namespace tovel {

std::int32_t GameManager::currentScene = 0;
std::int32_t GameManager::previousScene = 0;

void GameManager::SetNextScene(std::int32_t sceneBuildIndex) {
  previousScene = currentScene;
  currentScene = sceneBuildIndex;
}

}  // namespace tovel
