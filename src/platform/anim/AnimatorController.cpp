/*
 * Turns a controller's JSON text into an AnimatorController and samples its curves at a given
 * time. Parse works through parameters, then clips, then layers, because conditions are stored as
 * parameter indices and states as clip indices, so each name must already be in the controller
 * when it is looked up. The helpers share one Reader, which writes into the caller's error string;
 * the first fault returns false up the whole chain and Parse gives back null. Checks made while
 * reading, such as at least one key per curve and strictly rising key times, are what
 * AnimCurve::Sample relies on without testing again.
 */
#include "platform/anim/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/assets/JsonFile.h"

namespace tovel {

using nlohmann::json;

namespace {

// Reading one element: each getter writes "path.member: what is wrong" into `error` and returns
// false, so the parser stops at the first fault with one message.
struct Reader {
  // Refers to the caller's string, so a Reader must not outlive it.
  std::string& error;

  // Always returns false, so a caller can report and leave in one expression, as in `return
  // r.Fail(...)` or `!required || Fail(...)`.
  bool Fail(const std::string& path, const std::string& what) {
    error = JsonAt(path, what);
    return false;
  }

  // An object whose members are all in `allowed`: authors' typos must not pass silently.
  bool Object(const json& value, const std::string& path,
              std::initializer_list<const char*> allowed) {
    if (!value.is_object()) return Fail(path, JsonExpected("an object", value));
    for (auto it = value.begin(); it != value.end(); ++it) {
      bool known = false;
      std::string list;
      // The loop runs through every allowed name even after a match, since the message needs the
      // complete list.
      for (const char* name : allowed) {
        known = known || it.key() == name;
        list += list.empty() ? name : fmt::format(", {}", name);
      }
      if (!known)
        return Fail(JsonMemberPath(path, it.key()),
                    fmt::format("unknown key (expected one of {})", list));
    }
    return true;
  }

  // The pointer leads into the parsed document and is valid only while that document lives
  // unchanged; null means the member is absent.
  const json* Member(const json& object, const char* name) {
    auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
  }

  // When an optional member is absent this succeeds and leaves `out` untouched, so whatever the
  // caller put there beforehand is the default. An empty string counts as a fault, even for an
  // optional member.
  bool String(const json& object, const std::string& path, const char* name, std::string& out,
              bool required) {
    const json* value = Member(object, name);
    if (!value) return !required || Fail(JsonMemberPath(path, name), "missing");
    if (!value->is_string() || value->get_ref<const std::string&>().empty()) {
      return Fail(JsonMemberPath(path, name), JsonExpected("a non-empty string", *value));
    }
    out = value->get<std::string>();
    return true;
  }

  // Follows the same rule as String: an absent optional number keeps the value already in `out`.
  bool Number(const json& object, const std::string& path, const char* name, float& out,
              bool required) {
    const json* value = Member(object, name);
    if (!value) return !required || Fail(JsonMemberPath(path, name), "missing");
    if (!value->is_number() || !std::isfinite(value->get<double>())) {
      return Fail(JsonMemberPath(path, name), JsonExpected("a number", *value));
    }
    out = value->get<float>();
    return true;
  }

  bool Bool(const json& object, const std::string& path, const char* name, bool& out) {
    const json* value = Member(object, name);
    if (!value) return true;
    if (!value->is_boolean())
      return Fail(JsonMemberPath(path, name), JsonExpected("true or false", *value));
    out = value->get<bool>();
    return true;
  }

  // An optional array; a missing one reads as empty.
  const json* Array(const json& object, const std::string& path, const char* name, bool& ok) {
    // Static, so that the pointer handed out for a missing array stays valid after the return.
    static const json kEmpty = json::array();
    const json* value = Member(object, name);
    if (!value) return &kEmpty;
    // `ok` is cleared on a fault but never set to true, so callers must start it as true and test
    // it before using the result: a member of the wrong type is still returned, not null.
    if (!value->is_array()) ok = Fail(JsonMemberPath(path, name), JsonExpected("an array", *value));
    return value;
  }
};

// The bound keeps the value inside the range of a 32-bit int (largest 2147483647), so it can be
// converted without overflow. 3.0 passes; 2.5 fails the floor test and 3.0e9 fails the bound.
bool IsWhole(float v) { return std::floor(v) == v && std::fabs(v) < 2.0e9f; }

bool ReadParameter(Reader& r, const json& value, const std::string& path, AnimParameter& out) {
  std::string type;
  if (!r.Object(value, path, {"name", "type", "default"}) ||
      !r.String(value, path, "name", out.name, true) ||
      !r.String(value, path, "type", type, true)) {
    return false;
  }
  // Null when no default is given. The integer check below dereferences it once IsWhole has
  // failed, which relies on a fresh AnimParameter starting with a whole default value.
  const json* def = r.Member(value, "default");
  const std::string defPath = JsonMemberPath(path, "default");
  if (type == "int" || type == "float") {
    out.type = type == "int" ? ParamType::Int : ParamType::Float;
    if (!r.Number(value, path, "default", out.defaultValue, false)) return false;
    if (out.type == ParamType::Int && !IsWhole(out.defaultValue)) {
      return r.Fail(defPath, JsonExpected("an integer", *def));
    }
  } else if (type == "bool") {
    out.type = ParamType::Bool;
    bool on = false;
    if (!r.Bool(value, path, "default", on)) return false;
    // All types share one float field for the default, so a flag is stored as exactly 1 or 0.
    out.defaultValue = on ? 1.0f : 0.0f;
  } else if (type == "trigger") {
    out.type = ParamType::Trigger;
    if (def) return r.Fail(defPath, "a trigger has no default");
  } else {
    // Indexing the const object with "type" needs the key to exist; the required read above has
    // made sure of that.
    return r.Fail(JsonMemberPath(path, "type"),
                  JsonExpected("\"int\", \"bool\", \"float\" or \"trigger\"", value["type"]));
  }
  return true;
}

// How many numbers a key of `property` holds, and how messages write its shape.
struct KeyShape {
  std::size_t count;
  const char* shape;
};

// The default case serves position, scale and rotation. Active and Alpha would land there too, but
// ReadKeyValue deals with both before it asks for a shape.
KeyShape ShapeOf(AnimProperty property) {
  switch (property) {
    case AnimProperty::AnchoredPosition:
    case AnimProperty::Size:
      return {2, "[x, y]"};
    case AnimProperty::Color:
      return {4, "[r, g, b, a]"};
    default:
      return {3, "[x, y, z]"};
  }
}

// Colour channels and alpha are fractions: a value like 255 is a mistake, not a brighter white.
bool IsFraction(const json& value) {
  // The value must already be known to be a number, since get<double>() throws on other JSON
  // types; both callers test is_number() first.
  const double v = value.get<double>();
  return v >= 0.0 && v <= 1.0;
}

// The property decides the accepted form: a boolean for Active, a single number for Alpha,
// otherwise an array of exactly the length ShapeOf gives. Single values go into x, and components
// the property does not use keep what the key was constructed with.
bool ReadKeyValue(Reader& r, const json& value, const std::string& path, AnimProperty property,
                  AnimValue& out) {
  if (property == AnimProperty::Active) {
    if (value.is_boolean()) {
      out.x = value.get<bool>() ? 1.0f : 0.0f;
      return true;
    }
    return r.Fail(path, JsonExpected("true or false", value));
  }
  if (property == AnimProperty::Alpha) {
    if (!value.is_number() || !IsFraction(value)) {
      return r.Fail(path, JsonExpected("a number from 0 to 1", value));
    }
    out.x = value.get<float>();
    return true;
  }
  const KeyShape shape = ShapeOf(property);
  if (!value.is_array() || value.size() != shape.count) {
    return r.Fail(path, JsonExpected(shape.shape, value));
  }
  // Elements go into the components in order, so a size of [100, 40] sets components 0 and 1. On a
  // fault part of `out` may already be written; callers drop the whole key then.
  for (std::size_t i = 0; i < shape.count; ++i) {
    if (!value[i].is_number()) return r.Fail(path, JsonExpected(shape.shape, value));
    if (property == AnimProperty::Color && !IsFraction(value[i])) {
      return r.Fail(path, JsonExpected("[r, g, b, a], each from 0 to 1", value));
    }
    out[static_cast<int>(i)] = value[i].get<float>();
  }
  return true;
}

// `length` is the clip's length, which must be read before its curves because key times are
// checked against it. The property is settled before the keys, since it decides how each key's
// value is read.
bool ReadCurve(Reader& r, const json& value, const std::string& path, float length,
               AnimCurve& out) {
  std::string property;
  if (!r.Object(value, path, {"path", "property", "keys"}) ||
      !r.String(value, path, "property", property, true)) {
    return false;
  }
  // `element` is this curve's place in the JSON document, while `out.path` below holds the text of
  // its "path" member; the two are unrelated.
  out.element = path;
  // Read by hand because Reader::String refuses empty text, which is accepted here.
  if (const json* p = r.Member(value, "path")) {
    if (!p->is_string()) return r.Fail(JsonMemberPath(path, "path"), JsonExpected("a string", *p));
    out.path = p->get<std::string>();
  }
  if (property == "active") {
    out.property = AnimProperty::Active;
  } else if (property == "position") {
    out.property = AnimProperty::LocalPosition;
  } else if (property == "scale") {
    out.property = AnimProperty::LocalScale;
  } else if (property == "rotation") {
    out.property = AnimProperty::LocalRotation;
  } else if (property == "anchoredPosition") {
    out.property = AnimProperty::AnchoredPosition;
  } else if (property == "size") {
    out.property = AnimProperty::Size;
  } else if (property == "color") {
    out.property = AnimProperty::Color;
  } else if (property == "alpha") {
    out.property = AnimProperty::Alpha;
  } else {
    return r.Fail(JsonMemberPath(path, "property"),
                  JsonExpected("\"active\", \"position\", \"scale\", \"rotation\", "
                               "\"anchoredPosition\", \"size\", \"color\" or \"alpha\"",
                               value["property"]));
  }
  bool ok = true;
  const json* keys = r.Array(value, path, "keys", ok);
  if (!ok) return false;
  // A missing "keys" member reads as an empty array, so it ends here as well. Sample takes the
  // first and last key without checking, so a curve without keys must never get through.
  if (keys->empty()) return r.Fail(JsonMemberPath(path, "keys"), "a curve needs at least one key");
  for (std::size_t i = 0; i < keys->size(); ++i) {
    const std::string keyPath = JsonIndexPath(JsonMemberPath(path, "keys"), i);
    const json& k = (*keys)[i];
    AnimKey key;
    // String leaves this alone when "interp" is absent, which makes linear the default.
    std::string interp = "linear";
    if (!r.Object(k, keyPath, {"time", "value", "interp"}) ||
        !r.Number(k, keyPath, "time", key.time, true) ||
        !r.String(k, keyPath, "interp", interp, false)) {
      return false;
    }
    // Both ends are allowed: a key may sit at 0 or exactly at the clip's length.
    if (key.time < 0.0f || key.time > length) {
      return r.Fail(JsonMemberPath(keyPath, "time"),
                    fmt::format("{} lies outside the clip (0 to {})", key.time, length));
    }
    // Equal times are refused too, so 0, 0.5, 0.5 fails at the third key. Sample divides by the
    // gap between neighbouring keys and walks them in order, so it needs strictly rising times.
    if (!out.keys.empty() && key.time <= out.keys.back().time) {
      return r.Fail(JsonMemberPath(keyPath, "time"), "keys must come in rising time order");
    }
    const json* v = r.Member(k, "value");
    if (!v) return r.Fail(JsonMemberPath(keyPath, "value"), "missing");
    if (!ReadKeyValue(r, *v, JsonMemberPath(keyPath, "value"), out.property, key.value))
      return false;
    if (interp == "constant") {
      key.interp = KeyInterp::Constant;
    } else if (interp == "linear") {
      key.interp = KeyInterp::Linear;
    } else if (interp == "ease") {
      key.interp = KeyInterp::Ease;
    } else {
      // This branch implies that "interp" was given, as the preset "linear" matches above, so
      // indexing the const object finds the key.
      return r.Fail(JsonMemberPath(keyPath, "interp"),
                    JsonExpected("\"constant\", \"linear\" or \"ease\"", k["interp"]));
    }
    // An on/off flag has no in-between: its keys always hold until the next.
    if (out.property == AnimProperty::Active) key.interp = KeyInterp::Constant;
    out.keys.push_back(key);
  }
  return true;
}

// Reads one event with at most one argument. `arg` records which kind was given; without one it
// stays as the event was constructed.
bool ReadEvent(Reader& r, const json& value, const std::string& path, float length,
               AnimEvent& out) {
  if (!r.Object(value, path, {"time", "operation", "string", "int", "float"}) ||
      !r.Number(value, path, "time", out.time, true) ||
      !r.String(value, path, "operation", out.operation, true)) {
    return false;
  }
  if (out.time < 0.0f || out.time > length) {
    return r.Fail(JsonMemberPath(path, "time"),
                  fmt::format("{} lies outside the clip (0 to {})", out.time, length));
  }
  int args = 0;
  if (const json* s = r.Member(value, "string")) {
    if (!s->is_string())
      return r.Fail(JsonMemberPath(path, "string"), JsonExpected("a string", *s));
    out.arg = AnimEvent::Arg::String;
    out.stringArg = s->get<std::string>();
    ++args;
  }
  if (const json* i = r.Member(value, "int")) {
    // Comparing the 64-bit and 32-bit readings catches values that do not fit: 3000000000 turns
    // into -1294967296 in 32 bits and is refused. 2.0 is refused as well, because it is stored as
    // a floating-point number.
    if (!i->is_number_integer() || i->get<std::int64_t>() != i->get<std::int32_t>()) {
      return r.Fail(JsonMemberPath(path, "int"), JsonExpected("a 32-bit integer", *i));
    }
    out.arg = AnimEvent::Arg::Int;
    out.intArg = i->get<int>();
    ++args;
  }
  if (r.Member(value, "float")) {
    if (!r.Number(value, path, "float", out.floatArg, true)) return false;
    out.arg = AnimEvent::Arg::Float;
    ++args;
  }
  // Each argument read overwrites `arg`, so without the count the last of several would silently
  // win.
  if (args > 1) return r.Fail(path, "an event takes at most one of string, int and float");
  return true;
}

bool ReadClip(Reader& r, const json& value, const std::string& path, AnimClip& out) {
  if (!r.Object(value, path, {"name", "length", "curves", "events"}) ||
      !r.String(value, path, "name", out.name, true) ||
      !r.Number(value, path, "length", out.length, true)) {
    return false;
  }
  // Checked before the curves and events, whose times must lie between 0 and this length.
  if (out.length <= 0.0f) return r.Fail(JsonMemberPath(path, "length"), "must be above 0");
  bool ok = true;
  const json* curves = r.Array(value, path, "curves", ok);
  // Skipped after a fault in "curves", so that a second fault cannot replace the first message.
  const json* events = ok ? r.Array(value, path, "events", ok) : nullptr;
  if (!ok) return false;
  for (std::size_t i = 0; i < curves->size(); ++i) {
    AnimCurve curve;
    if (!ReadCurve(r, (*curves)[i], JsonIndexPath(JsonMemberPath(path, "curves"), i), out.length,
                   curve)) {
      return false;
    }
    out.curves.push_back(std::move(curve));
  }
  for (std::size_t i = 0; i < events->size(); ++i) {
    AnimEvent event;
    if (!ReadEvent(r, (*events)[i], JsonIndexPath(JsonMemberPath(path, "events"), i), out.length,
                   event)) {
      return false;
    }
    out.events.push_back(std::move(event));
  }
  // Unlike keys, events may be written in any order. The stable sort keeps events of equal time in
  // file order: A at 0.5, B at 0.2, C at 0.5 becomes B, A, C.
  std::stable_sort(out.events.begin(), out.events.end(),
                   [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
  return true;
}

// Resolves the parameter name to its index and checks that the mode suits the parameter's type.
// The controller's parameters must be complete by now, and their order must not change afterwards,
// or the stored index would point at another one.
bool ReadCondition(Reader& r, const json& value, const std::string& path,
                   const AnimatorController& controller, AnimCondition& out) {
  std::string parameter;
  std::string mode;
  if (!r.Object(value, path, {"parameter", "mode", "value"}) ||
      !r.String(value, path, "parameter", parameter, true) ||
      !r.String(value, path, "mode", mode, true)) {
    return false;
  }
  out.parameter = controller.FindParameter(parameter);
  if (out.parameter < 0) {
    return r.Fail(JsonMemberPath(path, "parameter"),
                  fmt::format("unknown parameter {}", JsonQuote(parameter)));
  }
  const ParamType type = controller.parameters[static_cast<std::size_t>(out.parameter)].type;
  struct Mode {
    const char* name;
    CondMode mode;
    bool ints, floats, bools, triggers;
  };
  // Each row lists the parameter types the mode can test. Floats get greater and less but no
  // equality, and bools and triggers have modes of their own.
  static constexpr Mode kModes[] = {
      {"equals", CondMode::Equals, true, false, false, false},
      {"notEquals", CondMode::NotEquals, true, false, false, false},
      {"greater", CondMode::Greater, true, true, false, false},
      {"less", CondMode::Less, true, true, false, false},
      {"true", CondMode::True, false, false, true, false},
      {"false", CondMode::False, false, false, true, false},
      {"trigger", CondMode::Trigger, false, false, false, true},
  };
  // Stays null for an unknown mode, which then gets the same message as a known mode of the wrong
  // type. "greater" on a bool is found, for instance, but its `bools` flag is false, so it does
  // not fit.
  const Mode* found = nullptr;
  for (const Mode& m : kModes) {
    if (mode == m.name) found = &m;
  }
  const bool fits = found && ((type == ParamType::Int && found->ints) ||
                              (type == ParamType::Float && found->floats) ||
                              (type == ParamType::Bool && found->bools) ||
                              (type == ParamType::Trigger && found->triggers));
  if (!fits) {
    // Indexed by the numeric value of ParamType, so the entries must follow that enum's order:
    // int, bool, float, trigger. Reordering or extending the enum means changing this list too.
    static constexpr const char* kByType[] = {"equals, notEquals, greater or less", "true or false",
                                              "greater or less", "trigger"};
    return r.Fail(JsonMemberPath(path, "mode"),
                  fmt::format("{} does not apply to parameter {} (use {})", JsonQuote(mode),
                              JsonQuote(parameter), kByType[static_cast<int>(type)]));
  }
  out.mode = found->mode;
  const bool needsValue = type == ParamType::Int || type == ParamType::Float;
  if (!needsValue) {
    // A value that would have no effect is reported rather than ignored.
    if (r.Member(value, "value"))
      return r.Fail(JsonMemberPath(path, "value"), "this mode takes no value");
    return true;
  }
  if (!r.Number(value, path, "value", out.value, true)) return false;
  if (type == ParamType::Int && !IsWhole(out.value)) {
    return r.Fail(JsonMemberPath(path, "value"), JsonExpected("an integer", value["value"]));
  }
  return true;
}

// Reads the states first, because the default state and both ends of every transition are looked
// up among them and stored as indices. The controller must already hold its parameters and clips.
bool ReadLayer(Reader& r, const json& value, const std::string& path,
               const AnimatorController& controller, AnimLayer& out) {
  std::string defaultState;
  if (!r.Object(value, path, {"name", "default", "states", "transitions"}) ||
      !r.String(value, path, "name", out.name, true) ||
      !r.String(value, path, "default", defaultState, true)) {
    return false;
  }
  bool ok = true;
  const json* states = r.Array(value, path, "states", ok);
  const json* transitions = ok ? r.Array(value, path, "transitions", ok) : nullptr;
  if (!ok) return false;
  for (std::size_t i = 0; i < states->size(); ++i) {
    const json& s = (*states)[i];
    const std::string statePath = JsonIndexPath(JsonMemberPath(path, "states"), i);
    AnimState state;
    std::string clip;
    if (!r.Object(s, statePath, {"name", "clip", "speed", "loop"}) ||
        !r.String(s, statePath, "name", state.name, true) ||
        !r.String(s, statePath, "clip", clip, true) ||
        !r.Number(s, statePath, "speed", state.speed, false) ||
        !r.Bool(s, statePath, "loop", state.loop)) {
      return false;
    }
    // Tested before the state is added, so it is compared with the earlier ones and not with
    // itself.
    if (out.FindState(state.name) >= 0) {
      return r.Fail(JsonMemberPath(statePath, "name"),
                    fmt::format("a second state {}", JsonQuote(state.name)));
    }
    // A speed of 0 is accepted.
    if (state.speed < 0.0f)
      return r.Fail(JsonMemberPath(statePath, "speed"), "must not be negative");
    state.clip = -1;
    // Parse refuses a second clip of the same name, so at most one clip can match although the
    // loop does not stop early.
    for (std::size_t c = 0; c < controller.clips.size(); ++c) {
      if (controller.clips[c].name == clip) state.clip = static_cast<int>(c);
    }
    if (state.clip < 0)
      return r.Fail(JsonMemberPath(statePath, "clip"),
                    fmt::format("unknown clip {}", JsonQuote(clip)));
    out.states.push_back(std::move(state));
  }
  // Looked up once all states are in, so the default may name any of them. A layer without states
  // fails here, as no name can be found.
  out.defaultState = out.FindState(defaultState);
  if (out.defaultState < 0) {
    return r.Fail(
        JsonMemberPath(path, "default"),
        fmt::format("unknown state {} in layer {}", JsonQuote(defaultState), JsonQuote(out.name)));
  }
  for (std::size_t i = 0; i < transitions->size(); ++i) {
    const json& t = (*transitions)[i];
    const std::string tPath = JsonIndexPath(JsonMemberPath(path, "transitions"), i);
    AnimTransition transition;
    std::string from;
    std::string to;
    if (!r.Object(t, tPath, {"from", "to", "exitTime", "conditions"}) ||
        !r.String(t, tPath, "from", from, true) || !r.String(t, tPath, "to", to, true)) {
      return false;
    }
    // -1 stands for any state, but FindState also returns -1 for an unknown name, so the next
    // check looks at the text again to tell them apart. The word "any" wins even when a state
    // bears that name; in "to" it has no special meaning and is looked up like other names.
    transition.from = from == "any" ? -1 : out.FindState(from);
    transition.to = out.FindState(to);
    if (from != "any" && transition.from < 0) {
      return r.Fail(
          JsonMemberPath(tPath, "from"),
          fmt::format("unknown state {} in layer {}", JsonQuote(from), JsonQuote(out.name)));
    }
    if (transition.to < 0) {
      return r.Fail(JsonMemberPath(tPath, "to"), fmt::format("unknown state {} in layer {}",
                                                             JsonQuote(to), JsonQuote(out.name)));
    }
    if (r.Member(t, "exitTime")) {
      // A separate flag is needed because 0 is a valid exit time and could not also mean that none
      // was given.
      transition.hasExitTime = true;
      if (!r.Number(t, tPath, "exitTime", transition.exitTime, true)) return false;
      if (transition.exitTime < 0.0f || transition.exitTime > 1.0f) {
        return r.Fail(JsonMemberPath(tPath, "exitTime"), "must lie between 0 and 1");
      }
    }
    // `ok` is still true at this point, since every earlier fault has returned, so it can be used
    // again for each transition.
    const json* conditions = r.Array(t, tPath, "conditions", ok);
    if (!ok) return false;
    for (std::size_t c = 0; c < conditions->size(); ++c) {
      AnimCondition condition;
      if (!ReadCondition(r, (*conditions)[c], JsonIndexPath(JsonMemberPath(tPath, "conditions"), c),
                         controller, condition)) {
        return false;
      }
      transition.conditions.push_back(condition);
    }
    // With neither, nothing would say when the transition is to be taken.
    if (!transition.hasExitTime && transition.conditions.empty()) {
      return r.Fail(tPath, "a transition needs an exit time or a condition");
    }
    out.transitions.push_back(std::move(transition));
  }
  return true;
}

}  // namespace

namespace {

// Blends the four components separately, whichever of them the property uses. Rotations are no
// exception: halfway from 350 to 10 is 180, not 0, so a curve that should turn the short way needs
// keys written as 350 and 370.
AnimValue Lerp(const AnimValue& a, const AnimValue& b, float f) {
  return AnimValue(math::Lerp(a.x, b.x, f), math::Lerp(a.y, b.y, f), math::Lerp(a.z, b.z, f),
                   math::Lerp(a.w, b.w, f));
}

}  // namespace

// Holds the first value before the first key and the last value after the last, and blends in
// between. There must be at least one key, with times strictly rising, as ReadCurve makes sure.
AnimValue AnimCurve::Sample(float time) const {
  if (time <= keys.front().time) return keys.front().value;
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    const AnimKey& a = keys[i];
    const AnimKey& b = keys[i + 1];
    // Skipping at equality lets a key take over exactly at its own time, so a constant curve
    // switches on the key and not after it. Past this line a.time <= time < b.time holds, so the
    // fraction below is at least 0 and below 1 and the divisor is above 0.
    if (time >= b.time) continue;
    if (a.interp == KeyInterp::Constant) return a.value;
    float f = (time - a.time) / (b.time - a.time);
    // Slow at both ends, with 0, 0.5 and 1 unchanged. Between a key of 10 at time 0 and one of 20
    // at time 1, time 0.25 gives f = 0.25 and a linear value of 12.5; eased, f becomes 0.0625 *
    // 2.5 = 0.15625 and the value 11.5625.
    if (a.interp == KeyInterp::Ease) f = f * f * (3.0f - 2.0f * f);
    return Lerp(a.value, b.value, f);
  }
  // Reached at or after the last key's time, and by a curve with a single key once its time has
  // passed.
  return keys.back().value;
}

// Exact, case-sensitive match that returns -1 when nothing is found. Transitions keep the index,
// so the order of `states` must stay fixed once they are read.
int AnimLayer::FindState(std::string_view stateName) const {
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (states[i].name == stateName) return static_cast<int>(i);
  }
  return -1;
}

// ReadCondition stores the returned index; -1 means no such parameter, which Parse also uses to
// detect duplicates.
int AnimatorController::FindParameter(std::string_view name) const {
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

int AnimatorController::FindLayer(std::string_view name) const {
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (layers[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// Returns null with `error` describing the first fault, or a complete controller; one that is half
// read is never handed out. The three sections are optional, so `{}` yields a controller without
// parameters, clips or layers.
std::shared_ptr<AnimatorController> AnimatorController::Parse(std::string_view text,
                                                              std::string& error) {
  json document;
  if (!ParseJson(text, document, error)) return nullptr;
  Reader r{error};
  auto controller = std::make_shared<AnimatorController>();
  if (!r.Object(document, "", {"parameters", "clips", "layers"})) return nullptr;
  bool ok = true;
  const json* parameters = r.Array(document, "", "parameters", ok);
  // Each section is fetched only while the earlier ones were well formed, which keeps the first
  // message and leaves no null pointer in use after the `ok` check.
  const json* clips = ok ? r.Array(document, "", "clips", ok) : nullptr;
  const json* layers = ok ? r.Array(document, "", "layers", ok) : nullptr;
  if (!ok) return nullptr;
  for (std::size_t i = 0; i < parameters->size(); ++i) {
    AnimParameter parameter;
    const std::string path = JsonIndexPath("parameters", i);
    if (!ReadParameter(r, (*parameters)[i], path, parameter)) return nullptr;
    // Names must be unique because conditions refer to parameters by name and the search stops at
    // the first match, which would leave a second one out of reach.
    if (controller->FindParameter(parameter.name) >= 0) {
      r.Fail(JsonMemberPath(path, "name"),
             fmt::format("a second parameter {}", JsonQuote(parameter.name)));
      return nullptr;
    }
    controller->parameters.push_back(std::move(parameter));
  }
  for (std::size_t i = 0; i < clips->size(); ++i) {
    AnimClip clip;
    if (!ReadClip(r, (*clips)[i], JsonIndexPath("clips", i), clip)) return nullptr;
    // Duplicates are refused here, before any layer is read, so a state's clip name cannot be
    // ambiguous.
    for (const AnimClip& other : controller->clips) {
      if (other.name == clip.name) {
        r.Fail(JsonMemberPath(JsonIndexPath("clips", i), "name"),
               fmt::format("a second clip {}", JsonQuote(clip.name)));
        return nullptr;
      }
    }
    controller->clips.push_back(std::move(clip));
  }
  for (std::size_t i = 0; i < layers->size(); ++i) {
    AnimLayer layer;
    const std::string path = JsonIndexPath("layers", i);
    // The controller is passed in partly built: its parameters and clips are complete, and its
    // layers are those read so far.
    if (!ReadLayer(r, (*layers)[i], path, *controller, layer)) return nullptr;
    if (controller->FindLayer(layer.name) >= 0) {
      r.Fail(JsonMemberPath(path, "name"), fmt::format("a second layer {}", JsonQuote(layer.name)));
      return nullptr;
    }
    controller->layers.push_back(std::move(layer));
  }
  return controller;
}

// A file that cannot be read and text that cannot be parsed both end in null, with the same
// `error` string passed to either step.
std::shared_ptr<Asset> AnimatorController::LoadFile(const std::string& fullPath,
                                                    std::string& error) {
  std::string text;
  if (!ReadTextFile(fullPath, text, error)) return nullptr;
  return Parse(text, error);
}

}  // namespace tovel
