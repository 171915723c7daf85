#include "level/StateManager.h"

#include <utility>

#include "platform/core/Log.h"

namespace tovel {

void StateManager::RegisterState(std::int32_t index, std::shared_ptr<State> state) {
  states[index] = std::move(state);
}

void StateManager::ClearStates() { states.clear(); }

std::shared_ptr<State> StateManager::Find(std::int32_t index) const {
  auto it = states.find(index);
  return it == states.end() ? nullptr : it->second;
}

void StateManager::OnThink() {
  if (currentState != nextState) {
    if (currentState != -1) {
      if (std::shared_ptr<State> old = Find(currentState)) old->OnExit();
    }
    // The exit may have asked for another number; that one is entered instead.
    std::int32_t entering = nextState;
    if (entering != -1) {
      if (std::shared_ptr<State> state = Find(entering)) state->OnEnter();
    }
    // An enter that asks for yet another number makes that one current without entering it.
    currentState = nextState;
    if (currentState != -1 && !Find(currentState)) {
      Log::Format("StateManager: no state registered under {}", currentState);
    }
  }
  if (currentState != -1) {
    if (std::shared_ptr<State> state = Find(currentState)) state->OnThink();
  }
}

}  // namespace tovel
