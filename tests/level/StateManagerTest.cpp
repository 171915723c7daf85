// The level's state machine: a recording state writes every enter, exit and think into one
// journal, so each tick's calls and their order can be compared whole.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "level/StateManager.h"
#include "platform/core/Log.h"

namespace tovel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Journal = std::vector<std::string>;

class RecordingState : public State {
 public:
  RecordingState(std::string name, Journal& journal) : _name(std::move(name)), _journal(journal) {}
  void OnEnter() override { Record("enter", onEnter); }
  void OnExit() override { Record("exit", onExit); }
  void OnThink() override { Record("think", onThink); }

  // Run inside the hook, to request changes from there.
  std::function<void()> onEnter, onExit, onThink;

 private:
  // Recorded after the hook has run, so a state freed during its own call is caught.
  void Record(const char* what, const std::function<void()>& then) {
    if (then) then();
    _journal.push_back(_name + "." + what);
  }
  std::string _name;
  Journal& _journal;
};

class StateManagerTest : public ::testing::Test {
 protected:
  StateManagerTest() : _previousLog(Log::Current()) {
    Log::SetCurrent(&_log);
    _log.AddSink([this](std::string_view line) { logLines.emplace_back(line); });
  }
  ~StateManagerTest() override { Log::SetCurrent(_previousLog); }

  // Registers recording states under 1, 2 and 3.
  void RegisterThree() {
    for (int i = 1; i <= 3; ++i) manager.RegisterState(i, Make(std::to_string(i)));
  }
  std::shared_ptr<RecordingState> Make(std::string name) {
    return std::make_shared<RecordingState>(std::move(name), journal);
  }
  RecordingState& Registered(int index) {
    return static_cast<RecordingState&>(*manager.states.at(index));
  }
  // One tick; returns what it called.
  Journal Tick() {
    journal.clear();
    manager.OnThink();
    return journal;
  }

  StateManager manager;
  Journal journal;
  std::vector<std::string> logLines;

 private:
  Log _log;
  Log* _previousLog;
};

TEST_F(StateManagerTest, ATickPerformsTheLastRequestThenThinks) {
  constexpr int kNone = 0;
  struct Case {
    const char* name;
    int start;  // made current (entered, thought) before the tick under test; -1: none
    std::vector<int> requests;
    int exitOfStartRequests;  // a number state `start` asks for from its exit; kNone: nothing
    Journal expected;
    int current;
  };
  const Case cases[] = {
      {"the first tick enters and thinks at once", -1, {1}, kNone, {"1.enter", "1.think"}, 1},
      {"without a request ticks do nothing", -1, {}, kNone, {}, -1},
      {"of two requests only the last counts",
       1,
       {2, 3},
       kNone,
       {"1.exit", "3.enter", "3.think"},
       3},
      {"of two first requests only the last counts", -1, {2, 3}, kNone, {"3.enter", "3.think"}, 3},
      {"requesting the current state does not re-enter it", 1, {1}, kNone, {"1.think"}, 1},
      {"asking back for the current state cancels the change", 1, {2, 1}, kNone, {"1.think"}, 1},
      {"minus one exits and then nothing thinks", 1, {-1}, kNone, {"1.exit"}, -1},
      {"an exit asking for another number redirects the change",
       1,
       {2},
       3,
       {"1.exit", "3.enter", "3.think"},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager = StateManager();
    RegisterThree();
    if (c.start != -1) {
      manager.SetState(c.start);
      Tick();
      ASSERT_EQ(manager.GetCurrentState(), c.start);
    }
    if (c.exitOfStartRequests != kNone) {
      Registered(c.start).onExit = [this, n = c.exitOfStartRequests] { manager.SetState(n); };
    }
    for (int r : c.requests) manager.SetState(r);
    EXPECT_EQ(Tick(), c.expected);
    EXPECT_EQ(manager.GetCurrentState(), c.current);
    // Settled: the next tick only thinks whatever is current.
    Journal settled;
    if (c.current != -1) settled.push_back(std::to_string(c.current) + ".think");
    EXPECT_EQ(Tick(), settled);
    EXPECT_EQ(manager.GetCurrentState(), c.current);
  }
  EXPECT_THAT(logLines, IsEmpty());
}

TEST_F(StateManagerTest, RegisteringReplacesTheStateButNotTheNumbers) {
  manager.RegisterState(1, Make("a"));
  manager.SetState(1);
  // Registration leaves the pending change pending.
  manager.RegisterState(2, Make("2"));
  EXPECT_EQ(manager.GetCurrentState(), -1);
  EXPECT_THAT(Tick(), ElementsAre("a.enter", "a.think"));

  // The replacement is the one that thinks and is left; the old one is never called again.
  manager.RegisterState(1, Make("b"));
  EXPECT_EQ(manager.GetCurrentState(), 1);
  EXPECT_THAT(Tick(), ElementsAre("b.think"));
  manager.SetState(2);
  EXPECT_THAT(Tick(), ElementsAre("b.exit", "2.enter", "2.think"));
  EXPECT_EQ(manager.states.size(), 2u);
}

TEST_F(StateManagerTest, ClearingKeepsTheNumbersAndCallsNothingMore) {
  RegisterThree();
  manager.SetState(1);
  Tick();
  manager.SetState(2);
  manager.ClearStates();
  EXPECT_THAT(manager.states, IsEmpty());
  EXPECT_EQ(manager.GetCurrentState(), 1);
  // The change to 2 is still pending and happens, with neither state there to call.
  EXPECT_THAT(Tick(), IsEmpty());
  EXPECT_EQ(manager.GetCurrentState(), 2);
  EXPECT_THAT(Tick(), IsEmpty());

  // States registered again work from the number that is current.
  RegisterThree();
  EXPECT_THAT(Tick(), ElementsAre("2.think"));
  manager.SetState(3);
  EXPECT_THAT(Tick(), ElementsAre("2.exit", "3.enter", "3.think"));
}

TEST_F(StateManagerTest, AnEnterAskingForAnotherNumberMakesItCurrentWithoutEnteringIt) {
  RegisterThree();
  Registered(1).onEnter = [this] { manager.SetState(2); };
  manager.SetState(1);
  EXPECT_THAT(Tick(), ElementsAre("1.enter", "2.think"));
  EXPECT_EQ(manager.GetCurrentState(), 2);
  EXPECT_THAT(Tick(), ElementsAre("2.think"));
  // 1 was never current, but it is left normally when 2 is.
  manager.SetState(3);
  EXPECT_THAT(Tick(), ElementsAre("2.exit", "3.enter", "3.think"));
}

TEST_F(StateManagerTest, ARequestDuringAThinkWaitsForTheNextTick) {
  RegisterThree();
  manager.SetState(1);
  Tick();
  Registered(1).onThink = [this] { manager.SetState(2); };
  EXPECT_THAT(Tick(), ElementsAre("1.think"));
  EXPECT_EQ(manager.GetCurrentState(), 1);
  EXPECT_THAT(Tick(), ElementsAre("1.exit", "2.enter", "2.think"));
}

TEST_F(StateManagerTest, AnUnregisteredNumberBecomesCurrentButNothingRunsForIt) {
  RegisterThree();
  manager.SetState(1);
  Tick();
  manager.SetState(7);
  EXPECT_THAT(Tick(), ElementsAre("1.exit"));
  EXPECT_EQ(manager.GetCurrentState(), 7);
  EXPECT_THAT(logLines, ElementsAre("StateManager: no state registered under 7"));
  // Said once, not every tick.
  EXPECT_THAT(Tick(), IsEmpty());
  EXPECT_EQ(logLines.size(), 1u);
  // Left like any other state: nothing to exit, the next one is entered.
  manager.SetState(2);
  EXPECT_THAT(Tick(), ElementsAre("2.enter", "2.think"));
  EXPECT_EQ(logLines.size(), 1u);

  // An enter redirecting to an unregistered number is reported too.
  Registered(3).onEnter = [this] { manager.SetState(9); };
  manager.SetState(3);
  EXPECT_THAT(Tick(), ElementsAre("2.exit", "3.enter"));
  EXPECT_EQ(manager.GetCurrentState(), 9);
  EXPECT_THAT(logLines, ElementsAre("StateManager: no state registered under 7",
                                    "StateManager: no state registered under 9"));

  // A null state counts as none.
  manager.RegisterState(4, nullptr);
  manager.SetState(4);
  EXPECT_THAT(Tick(), IsEmpty());
  EXPECT_EQ(logLines.back(), "StateManager: no state registered under 4");
}

TEST_F(StateManagerTest, AStateMayClearTheTableFromItsOwnHooks) {
  // Only the manager holds these states, so clearing would free a state in the middle of its
  // own call if the manager did not keep it alive (the sanitizer catches that).
  auto one = Make("1");
  one->onExit = [this] { manager.ClearStates(); };
  manager.RegisterState(1, std::move(one));
  manager.RegisterState(2, Make("2"));
  manager.SetState(1);
  Tick();
  manager.SetState(2);
  // The exit took 2 away with the rest, so there is nothing to enter.
  EXPECT_THAT(Tick(), ElementsAre("1.exit"));
  EXPECT_EQ(manager.GetCurrentState(), 2);
  EXPECT_THAT(logLines, ElementsAre("StateManager: no state registered under 2"));

  auto two = Make("2");
  two->onThink = [this] { manager.ClearStates(); };
  manager.RegisterState(2, std::move(two));
  EXPECT_THAT(Tick(), ElementsAre("2.think"));
  EXPECT_THAT(manager.states, IsEmpty());
  EXPECT_THAT(Tick(), IsEmpty());
}

}  // namespace
}  // namespace tovel::testing
