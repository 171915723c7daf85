#pragma once
// Plays an input script against a test's runtime to its end, running the frames it asks for,
// parsed and played with `extensions` when given.

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/app/InputScript.h"
#include "platform/app/ScriptExtensions.h"
#include "platform/app/ScriptPlayer.h"
#include "platform/core/Runtime.h"

namespace tovel::testing {

struct ScriptResult {
  ScriptPlayer::Step::Kind end = ScriptPlayer::Step::Kind::Finished;
  std::string error;
  std::vector<double> deltas;  // every frame the player asked for
};

inline ScriptResult PlayScript(Runtime& runtime, std::string_view source,
                               const PreferenceStore* prefs = nullptr,
                               const ScriptExtensions* extensions = nullptr) {
  using StepKind = ScriptPlayer::Step::Kind;
  ScriptResult result;
  InputScript script;
  std::string error;
  if (!InputScript::Parse(source, "t.script", script, error, extensions)) {
    ADD_FAILURE() << error;
    result.end = StepKind::Failed;
    return result;
  }
  ScriptPlayer player(script, runtime, prefs, extensions);
  for (;;) {
    ScriptPlayer::Step step = player.Next();
    if (step.kind != StepKind::Frame) {
      result.end = step.kind;
      result.error = player.Error();
      return result;
    }
    if (result.deltas.size() >= 10000) {
      ADD_FAILURE() << "the script never ends";
      return result;
    }
    result.deltas.push_back(step.delta);
    runtime.RunFrame(step.delta);
  }
}

}  // namespace tovel::testing
