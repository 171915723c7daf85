/*
 * Two logging routines for watching frame steps and a scene load. The counting one keeps its state
 * in its own captures; the load check shares the handle in async, which its routine reads on later
 * steps, so the handle is set before the routine starts.
 */
#include "scenes/SceneLoader.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"

namespace tovel {

namespace {
int OpenScenes() {
  // Without a scene manager the count is 0, so StartLoadCheck still logs "start 0" before it
  // returns.
  SceneManager* scenes = Runtime::Current()->Services().scenes;
  return scenes ? scenes->OpenSceneCount() : 0;
}
}  // namespace

void SceneLoader::LoadSceneAsync() {
  StartRoutine([next = 0, started = false]() mutable {
    if (!started) {
      started = true;
      Log::Line("start");
    }
    Log::Line(std::to_string(next));
    // The number is logged before this test, so the step with next at 4 logs both 4 and "end".
    if (next == 4) {
      Log::Line("end");
      return Wait::Done();
    }
    ++next;
    return Wait::NextFrame();
  });
}

void SceneLoader::StartLoadCheck() {
  Log::Format("start {}", OpenScenes());
  SceneManager* scenes = Runtime::Current()->Services().scenes;
  if (!scenes) return;
  async = scenes->LoadAsync("MainMenu");
  async->SetAllowActivation(false);
  StartRoutine([this, first = true]() mutable {
    // The first step is the one taken at once: the checks begin after the frame.
    if (first) {
      first = false;
      return Wait::EndOfFrame();
    }
    if (async->IsDone() || async->Failed()) {
      Log::Line("end");
      return Wait::Done();
    }
    const int open = OpenScenes();
    Log::Format("loop {}", open);
    if (open > 1) async->SetAllowActivation(true);
    return Wait::EndOfFrame();
  });
}

void SceneLoader::Register(Registry& registry) {
  registry.Register<SceneLoader>("SceneLoader")
      .Operation("LoadSceneAsync", &SceneLoader::LoadSceneAsync);
}

}  // namespace tovel
