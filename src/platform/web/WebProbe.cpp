/*
 * Answers one line of input script about the running game with a JSON text. Ask parses the line
 * and looks at the current scene: taps and gestures come back as the touch events that would
 * perform them, without being sent from here, and an expect line comes back as ok or as what was
 * found instead. A refusal carries "error" when the line itself cannot be answered and "found"
 * when the scene or the preferences did not fit it.
 */
#include "platform/web/WebProbe.h"

#include <nlohmann/json.hpp>

#include "platform/app/InputScript.h"
#include "platform/app/ScriptExtensions.h"
#include "platform/app/ScriptScene.h"
#include "platform/core/Object.h"
#include "platform/store/PreferenceStore.h"

namespace tovel {

namespace {

using nlohmann::json;

// The list of pairs becomes a JSON object, whose keys the library sorts: "found" with "absent"
// gives {"found":"absent","ok":false}.
std::string Failed(const char* member, const std::string& why) {
  return json{{"ok", false}, {member, why}}.dump();
}

const char* TypeName(InputEventType type) {
  switch (type) {
    case InputEventType::TouchDown:
      return "down";
    case InputEventType::TouchMove:
      return "move";
    case InputEventType::TouchUp:
      return "up";
    case InputEventType::TouchCancel:
      return "cancel";
    default:
      // Null tells Events to leave this event out.
      return nullptr;
  }
}

// Only touch events are listed, so a plan without any still answers ok with an empty list. No
// times are included: spacing the events is up to the receiver.
std::string Events(const std::vector<InputEvent>& events) {
  json list = json::array();
  for (const InputEvent& event : events) {
    const char* type = TypeName(event.type);
    if (!type) continue;
    list.push_back({{"type", type},
                    {"finger", event.fingerId},
                    {"x", event.position.x},
                    {"y", event.position.y}});
  }
  return json{{"ok", true}, {"events", std::move(list)}}.dump();
}

// Tests one expectation; on a mismatch `found` gets the actual state, which Ask returns as the
// reason.
bool Holds(const ScriptCheck& check, const ScriptScene& scene, const PreferenceStore* prefs,
           std::string& found) {
  switch (check.kind) {
    case ScriptCheck::Kind::Active: {
      const Object* object = scene.Resolve(check.subject, found);
      if (!object) return false;
      if (object->ActiveInHierarchy() == check.active) return true;
      found = object->ActiveInHierarchy() ? "active" : "inactive";
      return false;
    }
    case ScriptCheck::Kind::Pref:
    case ScriptCheck::Kind::PrefAbsent: {
      if (!prefs) {
        found = "there is no preference store";
        return false;
      }
      const bool has = prefs->HasKey(check.subject);
      const bool absent = check.kind == ScriptCheck::Kind::PrefAbsent;
      // Reads as absent ? !has : (has && equal). The `has` test is needed because GetInt answers a
      // missing key with its default, which could equal the expected value.
      if (absent ? !has : has && prefs->GetInt(check.subject) == check.value) return true;
      found = has ? std::to_string(prefs->GetInt(check.subject)) : "absent";
      return false;
    }
    case ScriptCheck::Kind::Registered:
      return check.registered->Evaluate(scene, found);
    default:
      found = "the probe answers active, pref and the registered checks only";
      return false;
  }
}

}  // namespace

std::string WebProbe::Ask(const std::string& line) const {
  InputScript script;
  std::string error;
  if (!InputScript::Parse(line, "probe", script, error, _extensions)) return Failed("error", error);
  // A line that parses to no command is refused here too, so front() below has an element.
  if (script.commands.size() != 1) return Failed("error", "the probe takes one command a line");
  const ScriptCommand& command = script.commands.front();
  // Made anew for each question; without extensions there is no pick layer.
  const ScriptScene scene(_runtime, _extensions ? _extensions->PickLayer() : std::nullopt);
  std::string found;
  switch (command.kind) {
    case ScriptCommand::Kind::Tap:
    case ScriptCommand::Kind::DoubleTap: {
      ScriptScene::Press press;
      // The target is resolved to a pixel before any event is made, so a target that cannot be
      // pressed yields a reason and no events.
      if (!scene.PressOn(command.target, press, found)) return Failed("found", found);
      std::vector<InputEvent> events;
      const int taps = command.kind == ScriptCommand::Kind::Tap ? 1 : 2;
      // A tap gives down, up; a double tap gives down, up, down, up, all with the same finger at
      // the same pixel.
      for (int i = 0; i < taps; ++i) {
        events.push_back(InputEvent::TouchDown(command.finger, press.pixel));
        events.push_back(InputEvent::TouchUp(command.finger, press.pixel));
      }
      return Events(events);
    }
    case ScriptCommand::Kind::Gesture: {
      ScriptGesturePlan plan;
      if (!command.gesture->Plan(scene, plan, found)) return Failed("found", found);
      return Events(plan.events);
    }
    case ScriptCommand::Kind::Expect:
      if (Holds(command.check, scene, _prefs, found)) return json{{"ok", true}}.dump();
      return Failed("found", found);
    default:
      return Failed("error", "the probe answers gestures and expect lines only");
  }
}

}  // namespace tovel
