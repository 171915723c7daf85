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

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "platform/app/InputScript.h"
#include "platform/core/Runtime.h"
#include "platform/store/PreferenceStore.h"

namespace tovel {

class Object;

class ScriptPlayer {
 public:
  // `prefs` may be null; preference checks then fail saying so.
  ScriptPlayer(const InputScript& script, Runtime& runtime, const PreferenceStore* prefs);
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
  bool EvaluateLog(const ScriptCheck& check, std::string& found);
  Object* Resolve(const std::string& path, std::string& found);

  InputScript _script;
  Runtime& _runtime;
  const PreferenceStore* _prefs;
  int _sink = 0;

  std::mutex _linesMutex;  // workers may log
  std::vector<std::string> _lines;

  std::size_t _next = 0;  // the command being played
  // How far the command being played has got, for the ones that span frames.
  int _framesInCommand = 0;
  double _secondsInCommand = 0.0;
  double _delta = 1.0 / 60.0;
  bool _finished = false;
  std::string _error;
};

}  // namespace tovel
