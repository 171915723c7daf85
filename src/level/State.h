#pragma once
// One state of a StateManager. The base does nothing on enter, exit and think, so a plain State
// is a valid idle state (the level's pause state is one).

namespace tovel {

class State {
 public:
  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  virtual ~State() = default;

  virtual void OnEnter() {}
  virtual void OnExit() {}
  virtual void OnThink() {}
};

}  // namespace tovel
