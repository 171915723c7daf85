#pragma once
// The game in the browser: the same session as the window program (GameSession), on the web's
// backends: the canvas with WebGL 2 and the page's input (WebWindow), the GL backend's OpenGL ES
// 3.0 path, Web Audio (WebAudioBackend), and the preference store and games profile as JSON
// files in the data folder kept in IndexedDB (WebStorage). Each animation frame of the browser
// is one Tick, advancing game time by the time since the last one (the runtime clamps a long
// gap, such as a tab coming back from the background, to a third of a second).
//
// Start-up waits, a frame at a time, for the data folder to load from IndexedDB. A start that
// fails is shown on the page and the console. When the game quits (its exit control), the
// session stops and saves, and the page says the game has ended. The page being hidden saves
// the preference store at once. The content is the data package's /content and /built-content.
//
// The test hooks the browser test reads: `Module.tovelState()` gives the active scene, the
// frames run, the syncs completed and the first content error; `Module.tovelProbe(line)` asks
// WebProbe and answers positions in the page's CSS pixels. `index.html?time-frames=N` plays
// nothing: it times N frames of the sample level's simulated frame (FrameTiming.h) and
// tovelState().frameMicros answers the microseconds per frame.

#include <functional>
#include <string>

namespace tovel {

class Registry;
class Runtime;
class ScriptExtensions;

struct WebOptions {
  std::string contentRoot = "/content";
  std::string scene;  // empty: the first of the build list
  std::function<bool(Runtime&, std::string& error)> startGame;
  // The program's script words and pick layer, for the test hooks' probe; may be null.
  const ScriptExtensions* scriptExtensions = nullptr;
};

// Starts the browser's frame loop and returns at once; the page keeps the game running.
// `registry` must live as long as the page.
void RunWeb(const WebOptions& options, const Registry& registry);

}  // namespace tovel
