#pragma once
// The headless runner: the game without a window, at a fixed frame delta (or the deltas a
// recorded script carries), with scripted input and the engine log on standard output.

#include <functional>
#include <string>
#include <vector>

namespace tovel {

class Registry;
class Runtime;
class ScriptExtensions;

struct HeadlessOptions {
  std::string contentRoot;
  std::string scene;   // empty: the first scene of the build list
  std::string script;  // empty: no script
  int frames = -1;     // -1: one frame after the script's last step (1 without a script)
  int width = 1080;
  int height = 1920;
  std::string dataDir;                // empty: a fresh temporary folder, removed afterwards
  std::vector<std::string> settings;  // "key=value" overrides of the settings file
  // Non-empty: the last frame of the run is rendered offscreen (EGL, no display) with the GL
  // renderer and written here as a PNG; a run that cannot make the context fails.
  std::string screenshot;
  // The game's own start-up, once the runtime and its services exist and before the first
  // scene loads; false with a message stops the run.
  std::function<bool(Runtime&, std::string& error)> startGame;
  // The game's pick layer and script commands; null: the engine's commands only. Must outlive
  // the run.
  const ScriptExtensions* scriptExtensions = nullptr;
};

// Runs to the end; returns the process exit status (0 on success). Errors are one line on
// standard error.
int RunHeadless(const HeadlessOptions& options, const Registry& registry);

}  // namespace tovel
