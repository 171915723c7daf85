/*
 * Runs the frame as a fixed sequence and keeps the pointer to the current runtime. RunFrame passes
 * control from input and the queue to the world's hooks, the routines and the stage callbacks, and
 * advances the clock last. The functions of Time read the current runtime's clock and give zero
 * when there is no runtime.
 */
#include "platform/core/Runtime.h"

#include "platform/core/Assert.h"

namespace tovel {

namespace {
Runtime* currentRuntime = nullptr;
}

// Remembers the runtime that was current so the destructor can bring it back. Runtimes that
// overlap therefore have to be destroyed in reverse order of creation.
Runtime::Runtime(const Registry* registry)
    : _registry(registry), _world(registry), _previous(currentRuntime) {
  currentRuntime = this;
  Log::SetCurrent(&_log);
}

Runtime::~Runtime() {
  // Objects go while this runtime is still current, so their last hooks can reach it and its log.
  _world.DestroyAll();
  _world.ReleaseGarbage();
  if (currentRuntime == this) currentRuntime = _previous;
  Log::SetCurrent(currentRuntime ? &currentRuntime->_log : nullptr);
}

Runtime* Runtime::Current() { return currentRuntime; }

void Runtime::PhysicsSteps() {
  RoutineScheduler& routines = _world.Routines();
  int steps = 0;
  while (_clock.PhysicsStepDue() && steps < GameClock::kMaxPhysicsStepsPerFrame) {
    ++steps;
    _clock.BeginPhysicsStep();
    _world.RunFixedUpdate();
    if (_stages.physicsStep) _stages.physicsStep();
    routines.ResumePhysicsStep();
    _clock.EndPhysicsStep();
  }
  // A step still due here means the loop ended at the cap; without the drop, the backlog would
  // carry over into the next frame.
  if (_clock.PhysicsStepDue()) _clock.DropBacklog();
}

void Runtime::RunFrame(double nextDeltaSeconds) {
  TOVEL_ASSERT(!_inFrame, "RunFrame was called from inside a frame (a hook or a stage)");
  _inFrame = true;
  // Counted from 1, so that a routine started before the first frame counts as started
  // before frame 0 and resumes in it.
  _world.Routines().SetClock(_clock.FrameCount() + 1, _clock.FrameTimeNs());

  _input.BeginFrame();  // 1
  if (std::optional<bool> focus = _input.FocusChangedThisFrame()) {
    _world.SendApplicationPause(!*focus);
  }
  _queue.Deliver();                                                             // 2
  _world.RunPendingCreation();                                                  // 3
  _world.RunStart();                                                            // 4
  // The flag is read again at each guarded step, so a hook can suspend the rest of its own frame.
  if (!_suspended) PhysicsSteps();                                              // 5
  if (_stages.uiDispatch) _stages.uiDispatch();                                 // 6
  _world.RunUpdate();                                                           // 7
  if (!_suspended) _world.Routines().ResumeFrame();                             // 8
  if (_stages.animators && !_suspended) _stages.animators(_clock.DeltaTime());  // 9
  _world.RunLateUpdate();                                                       // 10
  if (_stages.render) _stages.render();                                         // 11
  if (_stages.audio) _stages.audio(_clock.DeltaTime());                         // 11, after drawing
  if (!_suspended) _world.Routines().ResumeEndOfFrame();                        // 12
  if (_stages.endOfFrame) _stages.endOfFrame();
  if (_stages.sceneActivation) _stages.sceneActivation();  // 13
  // Destroyed objects are freed here, after the frame's hook walks, because those walks hold plain
  // pointers to them.
  _world.ReleaseGarbage();
  _clock.Advance(_suspended ? 0 : GameClock::DeltaFromSeconds(nextDeltaSeconds));  // 14
  _inFrame = false;
}

float Time::time() { return currentRuntime ? currentRuntime->Clock().Time() : 0.0f; }
float Time::deltaTime() { return currentRuntime ? currentRuntime->Clock().DeltaTime() : 0.0f; }
float Time::unscaledTime() {
  return currentRuntime ? currentRuntime->Clock().UnscaledTime() : 0.0f;
}
std::uint64_t Time::frameCount() {
  return currentRuntime ? currentRuntime->Clock().FrameCount() : 0;
}

void Runtime::ReportContentError(const std::string& message) {
  _log.Write(message);
  if (_contentError.empty()) _contentError = message;
}

}  // namespace tovel
