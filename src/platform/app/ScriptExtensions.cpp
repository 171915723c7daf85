/*
 * Keeps the pick layer and two lists of named factories, one for checks and one for gesture
 * commands. Both kinds of registration end in Add, which aborts on a bad entry, so a stored name
 * is a bare word, unique in its list and paired with a callable factory. The lookups scan those
 * lists by name. Slide stands apart from them and builds the run of moves inside a gesture's plan.
 */
#include "platform/app/ScriptExtensions.h"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "platform/app/InputScript.h"

namespace tovel {

namespace {

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "script extensions: %s\n", message.c_str());
  std::abort();
}

// A name the tokenizer reads as one bare word.
bool IsBareWord(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (c == ' ' || c == '\t' || c == '#' || c == '"' || c == '\n' || c == '\r') return false;
  }
  return true;
}

template <class Make>
void Add(std::vector<std::pair<std::string, Make>>& list, std::string name, Make make,
         const char* what, bool builtIn) {
  if (!IsBareWord(name)) Fail(fmt::format("the {} name \"{}\" is not one bare word", what, name));
  if (builtIn) Fail(fmt::format("the {} \"{}\" is one of the engine's", what, name));
  for (const auto& entry : list) {
    if (entry.first == name) Fail(fmt::format("the {} \"{}\" is registered twice", what, name));
  }
  if (!make) Fail(fmt::format("the {} \"{}\" has no factory", what, name));
  list.emplace_back(std::move(name), std::move(make));
}

// Returns a pointer into the list itself, so a later registration, which may reallocate the
// vector, can leave it dangling.
template <class Make>
const Make* Find(const std::vector<std::pair<std::string, Make>>& list, std::string_view name) {
  for (const auto& entry : list) {
    if (entry.first == name) return &entry.second;
  }
  return nullptr;
}

}  // namespace

void ScriptGesturePlan::Slide(int finger, glm::vec2 from, glm::vec2 to, int moves) {
  // Counting from 1 leaves out `from` itself: 3 moves from x = 0 to x = 30 give 10, 20 and 30.
  // Zero moves append nothing.
  for (int k = 1; k <= moves; ++k) {
    const glm::vec2 at =
        k == moves ? to : from + (to - from) * (static_cast<float>(k) / static_cast<float>(moves));
    events.push_back(InputEvent::TouchMove(finger, at));
  }
}

void ScriptExtensions::SetPickLayer(int layer) {
  if (layer < 0 || layer > 31) Fail(fmt::format("the pick layer {} is not in [0, 31]", layer));
  _pickLayer = layer;
}

void ScriptExtensions::RegisterCheck(std::string name, MakeCheck make) {
  // Looked up before the name is moved away; as arguments of one call the two would run in
  // unspecified order.
  const bool builtIn = InputScript::IsBuiltInCheck(name);
  Add(_checks, std::move(name), std::move(make), "check", builtIn);
}

void ScriptExtensions::RegisterGesture(std::string name, MakeGesture make) {
  const bool builtIn = InputScript::IsBuiltInCommand(name);
  Add(_gestures, std::move(name), std::move(make), "command", builtIn);
}

const ScriptExtensions::MakeCheck* ScriptExtensions::FindCheck(std::string_view name) const {
  return Find(_checks, name);
}

const ScriptExtensions::MakeGesture* ScriptExtensions::FindGesture(std::string_view name) const {
  return Find(_gestures, name);
}

std::vector<std::string> ScriptExtensions::CheckNames() const {
  std::vector<std::string> names;
  for (const auto& entry : _checks) names.push_back(entry.first);
  return names;
}

}  // namespace tovel
