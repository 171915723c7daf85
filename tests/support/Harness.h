#pragma once
// The in-process test harness: a headless runtime to build objects in code, step frames with a
// chosen delta, feed input and read state and the log.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/store/PreferenceStore.h"

namespace tovel::testing {

class RuntimeTest : public ::testing::Test {
 protected:
  RuntimeTest();
  ~RuntimeTest() override;
  // The runtime shuts down (running destroy hooks) here, while the derived fixture's members
  // that those hooks may touch still exist.
  void TearDown() override;
  // A fresh runtime in the same test, for tables of cases that each need a new world.
  void RestartRuntime();

  Runtime& runtime() { return *_runtime; }
  World& world() { return _runtime->GetWorld(); }
  Input& input() { return _runtime->GetInput(); }
  Registry& registry() { return _registry; }

  // Creates objects as a loaded scene would: their hooks run in the next frame's creation step.
  template <class Build>
  void BuildScene(Build&& build) {
    world().BeginSceneBatch();
    build();
    world().EndSceneBatch();
  }
  Object& Make(std::string name, Object* parent = nullptr) {
    return world().CreateObject(std::move(name), parent);
  }

  // Runs `frames` frames, each followed by an advance of `delta` seconds.
  void Step(int frames = 1, double delta = 1.0 / 60.0);

  // The mouse's primary button, one frame a step. Screen pixels, bottom-left origin.
  void MouseDown(Vec2 at) {
    input().Push(InputEvent::MouseMove(at));
    input().Push(InputEvent::MouseDown(0, at));
    Step();
  }
  void MouseMove(Vec2 at) {
    input().Push(InputEvent::MouseMove(at));
    Step();
  }
  void MouseUp(Vec2 at) {
    input().Push(InputEvent::MouseMove(at));
    input().Push(InputEvent::MouseUp(0, at));
    Step();
  }

  const std::vector<std::string>& LogLines() const { return _lines; }
  bool LogHas(std::string_view exact) const;
  bool LogContains(std::string_view text) const;
  void ClearLog() { _lines.clear(); }

 private:
  Registry _registry;
  std::unique_ptr<Runtime> _runtime;
  std::vector<std::string> _lines;
};

// A hash of every live object's name, active flag, layer and local transform, in hierarchy
// order: two runs that end in the same state give the same hash.
// With a store, its keys and values count too.
std::uint64_t StateHash(World& world, const PreferenceStore* prefs = nullptr);

}  // namespace tovel::testing
