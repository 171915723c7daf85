#pragma once
// An integer-keyed state machine. A change asked for with SetState waits for the next OnThink,
// never taking effect inside the request, so a button handler can ask for a change and finish
// its own work first. A tick that performs a change runs, in this order: exit of the old state,
// enter of the new one, think of the new one.
//
// Ownership: the owner creates the states and registers them; the manager shares ownership for
// as long as it lives (or until ClearStates). A state may clear or replace the table from its
// own hooks: the manager keeps the state it is calling alive until the call returns.
//
// A number with no state registered under it (never done by the game): changing to it exits the
// old state, enters nothing and thinks nothing, logs one line
// "StateManager: no state registered under N", and still makes N current, so a later SetState
// leaves it like any other state. The same holds for a current state whose registration was
// cleared: it is neither thought nor exited. A null state registered counts as none.
//
// Main thread only.

#include <cstdint>
#include <map>
#include <memory>

#include "level/State.h"

namespace tovel {

class StateManager {
 public:
  // Replaced by RegisterState; never removed one by one.
  std::map<std::int32_t, std::shared_ptr<State>> states;

  // Stores `state` under `index`, replacing what was there. The current and the requested
  // numbers stay as they are.
  void RegisterState(std::int32_t index, std::shared_ptr<State> state);
  // Empties the table; the current and the requested numbers stay as they are.
  void ClearStates();
  // Asks for a change to `state` (-1: no state) at the next tick; the last request before a
  // tick wins, and requesting the current number cancels a pending change.
  void SetState(std::int32_t state) { nextState = state; }
  // -1 while no state runs.
  std::int32_t GetCurrentState() const { return currentState; }
  // One tick: the pending change, if any, then the current state's think.
  void OnThink();

 private:
  std::shared_ptr<State> Find(std::int32_t index) const;

  std::int32_t currentState = -1;
  // Equal to currentState when no change is pending.
  std::int32_t nextState = -1;
};

}  // namespace tovel
