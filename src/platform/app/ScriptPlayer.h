#pragma once
// Plays a parsed input script against a runtime. The caller owns the frame loop:
//
//   for (;;) {
//     ScriptPlayer::Step step = player.Next();
//     if (step.kind != ScriptPlayer::Step::Kind::Frame) break;
//     runtime.RunFrame(step.delta);
//   }
//
// Next pushes the events due before the next frame and evaluates the checks reached, so events
// take effect in the frame that follows and checks see the frames before them. Log checks see
// the lines written since the player was created. The runtime must outlive the player.
//
// Gestures aim through Camera::Main() at the pick colliders of the physics of the runtime
// (Physics::Current()), on the pick layer the extensions give, and feed one finger's touch
// events, one event per frame. The program's own checks and gestures (ScriptExtensions) are
// played with the same machinery.

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "platform/app/InputScript.h"
#include "platform/app/ScriptExtensions.h"
#include "platform/app/ScriptScene.h"
#include "platform/core/Runtime.h"
#include "platform/store/PreferenceStore.h"

namespace tovel {

class ScriptPlayer {
 public:
  // `prefs` may be null; preference checks then fail saying so. `extensions` (null: none) gives
  // the pick layer and is read here only: the script's registered commands come parsed.
  ScriptPlayer(const InputScript& script, Runtime& runtime, const PreferenceStore* prefs,
               const ScriptExtensions* extensions = nullptr);
  ~ScriptPlayer();  // stops listening to the log
  ScriptPlayer(const ScriptPlayer&) = delete;
  ScriptPlayer& operator=(const ScriptPlayer&) = delete;

  struct Step {
    enum class Kind { Frame, Finished, Failed } kind = Kind::Finished;
    double delta = 0.0;  // Frame: pass to RunFrame
  };
  // Frame with the delta to run, Finished when the script is done, Failed when a check failed
  // (see Error). Once finished or failed it keeps returning that.
  Step Next();

  // "file:line: check failed: <the line as written>: <what was found>"; empty unless failed.
  const std::string& Error() const { return _error; }

 private:
  // What a command wants next: to be done with, a frame, or to stop the run.
  struct Progress {
    enum class Kind { Done, Frame, Failed } kind = Kind::Done;
    double delta = 0.0;
  };

  Progress Play(const ScriptCommand& command);
  Progress PlayWaitUntil(const ScriptCommand& command);
  Progress Fail(const ScriptCommand& command, const std::string& found);
  // True when the check holds; otherwise `found` says what was there instead.
  bool Evaluate(const ScriptCheck& check, std::string& found);
  bool EvaluatePlaying(const ScriptCheck& check, std::string& found);
  bool EvaluateField(const ScriptCheck& check, std::string& found);
  bool EvaluateLog(const ScriptCheck& check, std::string& found);

  // A gesture in progress: its plan, and how its hold at the end has gone.
  struct Gesture {
    ScriptGesturePlan plan;
    double secondsBeforeRest = 0.0;  // the command's game time before its last planned event
    bool released = false;           // the player's release has been pushed
    std::string failure;             // why the run fails once the release has run
  };
  Progress PlayGesture(const ScriptCommand& command);
  // Plans a gesture that starts now; false with `found` saying why it cannot.
  bool PlanGesture(const ScriptCommand& command, ScriptGesturePlan& plan, std::string& found);

  InputScript _script;
  Runtime& _runtime;
  const PreferenceStore* _prefs;
  ScriptScene _scene;
  int _sink = 0;

  std::mutex _linesMutex;  // workers may log
  std::vector<std::string> _lines;

  std::size_t _next = 0;  // the command being played
  // How far the command being played has got, for the ones that span frames.
  int _framesInCommand = 0;
  double _secondsInCommand = 0.0;
  double _delta = 1.0 / 60.0;
  bool _finished = false;
  bool _screenPending = false;  // a screen size pushed that no frame has sampled yet
  Gesture _gesture;
  std::string _error;
};

}  // namespace tovel
