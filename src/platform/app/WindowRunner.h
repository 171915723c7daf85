#pragma once
// The window program: the game in an SDL window with its OpenGL renderer, real input and a real
// frame clock (each frame advances game time by how long the one before took), with the same
// session and start-up as the headless runner; the loop here only calls GameSession::Tick and
// paces the frames. The log goes to standard error and the data folder's log file. F12 writes
// a screenshot into the data folder, F3 toggles the debug overlay; both keys reach the game
// too, like every other key (Escape is the game's back key). The first content error is shown
// in the window's title and a message box; the game goes on running.

#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/render/DebugBoxClass.h"

namespace tovel {

class Registry;
class Runtime;

struct WindowOptions {
  std::string contentRoot;
  std::string scene;          // empty: the first scene of the build list
  std::string record;         // non-empty: the session's input is written here as an input script
  std::string dataDir;        // empty: the player's data folder (PlayerDataFolder)
  glm::ivec2 size{540, 960};  // points, before fitting to the display
  // The game's own start-up, as for the headless runner.
  std::function<bool(Runtime&, std::string& error)> startGame;
  // How the debug overlay (F3) colours collider boxes, first match wins.
  std::vector<DebugBoxClass> debugBoxClasses =
      std::vector<DebugBoxClass>(DefaultDebugBoxClasses().begin(), DefaultDebugBoxClasses().end());
};

// Runs until the window is closed (or the game asks to quit), then saves the preference store.
// Returns the process exit status: 0 after a clean quit, 1 with one line on standard error when
// the run could not start.
int RunWindow(const WindowOptions& options, const Registry& registry);

}  // namespace tovel
