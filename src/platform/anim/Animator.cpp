/*
 * Plays a controller's layered state machines on an object. Prepare builds the parameter values
 * and layer states for the current controller, and Bind resolves its curves to objects and
 * components. Advance runs both, moves every layer through its events and transitions, and then
 * writes the curves. Events fire in the middle of a layer's step and may play a state, swap the
 * controller or end this animator, so the code checks after them whether it may go on.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "platform/assets/JsonFile.h"
#include "platform/core/ContentError.h"
#include "platform/core/Object.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace tovel {

namespace {

// A safety net against content that never settles (two states whose transitions always hold,
// a looping clip far shorter than a frame): a layer takes at most this many steps per frame and
// drops the rest of the frame's time.
constexpr int kMaxStepsPerFrame = 4096;

// Each setter writes one property. `component` is the target's component that the property
// lives on, bound with the target (null for the transform's properties).
void ApplyActive(Object& object, Component*, AnimValue value) {
  // The sampled float is cut at 0.5: 0.49 is off, 0.5 is on. Curves are written every frame, so
  // SetActive is called only when the state really changes.
  const bool active = value.x >= 0.5f;
  if (object.ActiveSelf() != active) object.SetActive(active);
}
void ApplyPosition(Object& object, Component*, AnimValue value) {
  object.GetTransform().SetLocalPosition(Vec3(value));
}
void ApplyScale(Object& object, Component*, AnimValue value) {
  object.GetTransform().SetLocalScale(Vec3(value));
}
void ApplyRotation(Object& object, Component*, AnimValue value) {
  object.GetTransform().SetLocalEulerAngles(Vec3(value));
}
void ApplyAnchoredPosition(Object&, Component* rect, AnimValue value) {
  // This cast, like those in the setters below, relies on BindSetter, which returns each setter
  // only together with a component of the matching type.
  static_cast<UiRect*>(rect)->SetAnchoredPosition(Vec2(value.x, value.y));
}
void ApplySize(Object&, Component* rect, AnimValue value) {
  static_cast<UiRect*>(rect)->SetSizeDelta(Vec2(value.x, value.y));
}
Color ColorOf(AnimValue value) { return Color{value.x, value.y, value.z, value.w}; }
void ApplyImageColor(Object&, Component* image, AnimValue value) {
  static_cast<Image*>(image)->SetColor(ColorOf(value));
}
void ApplyImageAlpha(Object&, Component* image, AnimValue value) {
  static_cast<Image*>(image)->SetAlpha(value.x);
}
void ApplyTextColor(Object&, Component* text, AnimValue value) {
  static_cast<Text*>(text)->SetColor(ColorOf(value));
}
void ApplyTextAlpha(Object&, Component* text, AnimValue value) {
  static_cast<Text*>(text)->SetAlpha(value.x);
}

using Setter = void (*)(Object&, Component*, AnimValue);

// The setter of `property` on `target`, and the component it writes; a null setter when the
// target lacks that component, with `missing` saying what it lacks.
Setter BindSetter(AnimProperty property, Object& target, Component*& component,
                  const char*& missing) {
  // Stays null for the properties that need no component; ApplyCurves tells that case from a
  // component that has gone.
  component = nullptr;
  switch (property) {
    case AnimProperty::Active:
      return &ApplyActive;
    case AnimProperty::LocalPosition:
      return &ApplyPosition;
    case AnimProperty::LocalScale:
      return &ApplyScale;
    case AnimProperty::LocalRotation:
      return &ApplyRotation;
    case AnimProperty::AnchoredPosition:
    case AnimProperty::Size:
      component = target.GetComponent<UiRect>();
      missing = "has no UiRect to move";
      if (!component) return nullptr;
      return property == AnimProperty::Size ? &ApplySize : &ApplyAnchoredPosition;
    case AnimProperty::Color:
    case AnimProperty::Alpha: {
      // An Image first: a picture with a label on it keeps the label on a child of its own.
      const bool color = property == AnimProperty::Color;
      missing = "has no Image or Text to colour";
      if (Image* image = target.GetComponent<Image>()) {
        component = image;
        return color ? &ApplyImageColor : &ApplyImageAlpha;
      }
      if (Text* text = target.GetComponent<Text>()) {
        component = text;
        return color ? &ApplyTextColor : &ApplyTextAlpha;
      }
      return nullptr;
    }
  }
  missing = "has a property the animator cannot set";
  return nullptr;
}

const char* TypeName(ParamType type) {
  switch (type) {
    case ParamType::Int:
      return "an integer";
    case ParamType::Bool:
      return "a boolean";
    case ParamType::Float:
      return "a float";
    case ParamType::Trigger:
      return "a trigger";
  }
  return "?";
}

}  // namespace

// The path is copied before the pointer is moved from. Preparing at once puts the layers in their
// default states; the curves are bound at the next Advance.
void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  _controller.path = controller ? controller->GetPath() : std::string();
  _controller.asset = std::move(controller);
  Prepare();
}

// Cheap when nothing changed: it compares the controller pointer with the one last prepared. On a
// change it drops all parameter values and layer states and starts from the controller's defaults.
// The parameter and playback calls go through it first, so a value set before the first Advance is
// kept. Returns false when there is no controller.
bool Animator::Prepare() {
  const AnimatorController* controller = _controller.Get();
  if (controller == _prepared) return controller != nullptr;
  _prepared = controller;
  _values.clear();
  _layers.clear();
  if (!controller) return false;
  for (const AnimParameter& parameter : controller->parameters) {
    _values.push_back(parameter.defaultValue);
  }
  _layers.resize(controller->layers.size());
  for (std::size_t i = 0; i < _layers.size(); ++i) {
    Enter(_layers[i], controller->layers[i].defaultState);
  }
  return true;
}

// Needs a controller, which Advance ensures by calling Prepare first. The result is indexed as
// _bindings[clip][curve], parallel to the controller's own lists, and is rebuilt only when the
// controller changes, so an object that appears later under a missing path is not picked up.
void Animator::Bind() {
  const AnimatorController* controller = _controller.Get();
  if (_bound == controller) return;
  _bound = controller;
  _bindings.assign(controller->clips.size(), {});
  for (std::size_t c = 0; c < controller->clips.size(); ++c) {
    for (const AnimCurve& curve : controller->clips[c].curves) {
      Binding binding;
      Transform* target =
          curve.path.empty() ? &GetTransform() : GetTransform().FindPath(curve.path);
      if (!target) {
        ReportContentError(
            *this, "_controller",
            fmt::format("{}: {}.path: no object {} below {}", controller->GetPath(), curve.element,
                        JsonQuote(curve.path), JsonQuote(GetObject().GetName())));
        // The empty binding holds the curve's place. Without it, later curves of the clip would
        // use their neighbour's target; ApplyCurves skips it because its target is null.
        _bindings[c].push_back(binding);
        continue;
      }
      Component* component = nullptr;
      const char* missing = "";
      binding.apply = BindSetter(curve.property, target->GetObject(), component, missing);
      if (binding.apply) {
        // The target is set only along with a setter, so the null check on the target in
        // ApplyCurves also covers a missing setter.
        binding.target = &target->GetObject();
        binding.component = component;
      } else {
        ReportContentError(
            *this, "_controller",
            fmt::format("{}: {}.property: {} {}", controller->GetPath(), curve.element,
                        JsonQuote(target->GetObject().GetName()), missing));
      }
      _bindings[c].push_back(binding);
    }
  }
}

// Counting plays lets AdvanceLayer notice that an event entered a state even when it is the same
// state again, which the state index alone would not show.
void Animator::Enter(Layer& layer, int state) {
  layer.state = state;
  layer.time = 0.0f;
  layer.passes = 0;
  layer.fired = 0;
  ++layer.plays;
}

// Takes "layer.state" or a bare state name, which is looked up in layer 0. The split is at the
// first dot: "Base.Run.Fast" means state "Run.Fast" in layer "Base". Playing the state that is
// already current restarts it from time 0.
void Animator::Play(const std::string& layerAndState) {
  if (!Prepare()) {
    ReportOnce("controller", "_controller", "no controller to play " + JsonQuote(layerAndState));
    return;
  }
  const AnimatorController& controller = *_controller.Get();
  const std::size_t dot = layerAndState.find('.');
  const int layer =
      dot == std::string::npos ? 0 : controller.FindLayer(layerAndState.substr(0, dot));
  const std::string state =
      dot == std::string::npos ? layerAndState : layerAndState.substr(dot + 1);
  const int index = layer >= 0 && layer < static_cast<int>(_layers.size())
                        ? controller.layers[static_cast<std::size_t>(layer)].FindState(state)
                        : -1;
  // An unknown layer and an unknown state both end up here as -1, and the layer keeps playing what
  // it had.
  if (index < 0) {
    ReportOnce(
        "play " + layerAndState, "",
        fmt::format("Play: no state {} in {}", JsonQuote(layerAndState), controller.GetPath()));
    return;
  }
  Enter(_layers[static_cast<std::size_t>(layer)], index);
}

// Finds the index of a parameter in _values, or reports and returns -1 when there is no
// controller, no such name or another type. The getters turn -1 into 0 or false, and the setters
// then write nothing.
int Animator::Parameter(std::string_view name, ParamType type) {
  if (!Prepare()) {
    ReportOnce("controller", "_controller",
               fmt::format("no controller for the parameter {}", JsonQuote(name)));
    return -1;
  }
  const AnimatorController& controller = *_controller.Get();
  const int index = controller.FindParameter(name);
  if (index >= 0 && controller.parameters[static_cast<std::size_t>(index)].type == type)
    return index;
  const std::string what =
      index < 0 ? fmt::format("no parameter {} in {}", JsonQuote(name), controller.GetPath())
                : fmt::format("the parameter {} in {} is not {}", JsonQuote(name),
                              controller.GetPath(), TypeName(type));
  // The key holds only the name, so once a parameter has been reported, a different complaint
  // about the same name stays silent.
  ReportOnce(fmt::format("parameter {}", name), "", what);
  return -1;
}

int Animator::GetInteger(std::string_view name) {
  const int i = Parameter(name, ParamType::Int);
  return i < 0 ? 0 : static_cast<int>(_values[static_cast<std::size_t>(i)]);
}

void Animator::SetInteger(std::string_view name, int value) {
  const int i = Parameter(name, ParamType::Int);
  // Held in a float: exact up to 2^24, far beyond what state numbers use.
  if (i >= 0) _values[static_cast<std::size_t>(i)] = static_cast<float>(value);
}

bool Animator::GetBool(std::string_view name) {
  const int i = Parameter(name, ParamType::Bool);
  return i >= 0 && _values[static_cast<std::size_t>(i)] != 0.0f;
}

void Animator::SetBool(std::string_view name, bool value) {
  const int i = Parameter(name, ParamType::Bool);
  if (i >= 0) _values[static_cast<std::size_t>(i)] = value ? 1.0f : 0.0f;
}

float Animator::GetFloat(std::string_view name) {
  const int i = Parameter(name, ParamType::Float);
  return i < 0 ? 0.0f : _values[static_cast<std::size_t>(i)];
}

void Animator::SetFloat(std::string_view name, float value) {
  const int i = Parameter(name, ParamType::Float);
  if (i >= 0) _values[static_cast<std::size_t>(i)] = value;
}

// The value stays set until a transition that has it as a trigger condition is taken, so it may
// wait over many frames.
void Animator::SetTrigger(const std::string& name) {
  const int i = Parameter(name, ParamType::Trigger);
  if (i >= 0) _values[static_cast<std::size_t>(i)] = 1.0f;
}

// Lets a single string argument set a parameter of whichever type the controller declares.
// "state=3" splits into "state" and "3", which parses as an int and is stored as 3.0. The split is
// at the first equals sign, so any later one belongs to the value. A refused value leaves the
// parameter as it was.
void Animator::SetParameter(const std::string& assignment) {
  const std::size_t eq = assignment.find('=');
  const std::string name = assignment.substr(0, eq);
  const std::string value = eq == std::string::npos ? std::string() : assignment.substr(eq + 1);
  auto refuse = [&](const std::string& why) {
    ReportOnce("set " + assignment, "",
               fmt::format("SetParameter: {} {}", JsonQuote(assignment), why));
  };
  if (eq == std::string::npos || name.empty() || value.empty()) {
    refuse("is not name=value");
    return;
  }
  if (!Prepare()) {
    ReportOnce("controller", "_controller",
               fmt::format("no controller for the parameter {}", JsonQuote(name)));
    return;
  }
  const int index = _controller->FindParameter(name);
  if (index < 0) {
    Parameter(name, ParamType::Int);  // reports the unknown name once
    return;
  }
  const std::size_t i = static_cast<std::size_t>(index);
  const char* first = value.data();
  const char* last = value.data() + value.size();
  switch (_controller->parameters[i].type) {
    case ParamType::Int: {
      int v = 0;
      auto [end, ec] = std::from_chars(first, last, v);
      // The whole text must be used up, so "3x" is refused. So are "+3", since from_chars takes no
      // plus sign, and a number too big for an int.
      if (ec != std::errc() || end != last) return refuse("needs a whole number");
      _values[i] = static_cast<float>(v);
      return;
    }
    case ParamType::Bool:
      if (value != "true" && value != "false") return refuse("needs true or false");
      _values[i] = value == "true" ? 1.0f : 0.0f;
      return;
    case ParamType::Float: {
      // strtof rather than from_chars: the web build's standard library lacks the float form.
      char* end = nullptr;
      const float v = std::strtof(value.c_str(), &end);
      // strtof stops at the first character it can't use, so the end pointer catches "1.5s". The
      // finite check refuses "inf", "nan" and overflow such as "1e999".
      if (end != value.c_str() + value.size() || !std::isfinite(v)) return refuse("needs a number");
      _values[i] = v;
      return;
    }
    case ParamType::Trigger:
      return refuse("names a trigger: use SetTrigger");
  }
}

int Animator::LayerCount() {
  Prepare();
  return static_cast<int>(_layers.size());
}

std::string Animator::StateName(int layer) {
  // LayerCount also prepares the controller. Without one it gives 0, so every index is refused
  // here and the code below can rely on the controller being there.
  if (layer < 0 || layer >= LayerCount()) return std::string();
  const Layer& l = _layers[static_cast<std::size_t>(layer)];
  return _controller->layers[static_cast<std::size_t>(layer)]
      .states[static_cast<std::size_t>(l.state)]
      .name;
}

float Animator::NormalizedTime(int layer) {
  if (layer < 0 || layer >= LayerCount()) return 0.0f;
  const Layer& l = _layers[static_cast<std::size_t>(layer)];
  const AnimatorController& c = *_controller.Get();
  const AnimState& state =
      c.layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(l.state)];
  // Whole passes plus the share of the current one: after two full passes of a 2-second clip, 0.5
  // seconds into the third, this is 2 + 0.25 = 2.25.
  return static_cast<float>(l.passes) +
         l.time / c.clips[static_cast<std::size_t>(state.clip)].length;
}

void Animator::ReportOnce(const std::string& key, std::string_view field, const std::string& what) {
  // Repeats are judged by key, not by message, which keeps a fault met every frame from flooding
  // the log.
  if (std::find(_reported.begin(), _reported.end(), key) != _reported.end()) return;
  _reported.push_back(key);
  ReportContentError(*this, field, what);
}

bool Animator::Holds(const AnimCondition& condition) const {
  const float v = _values[static_cast<std::size_t>(condition.parameter)];
  switch (condition.mode) {
    case CondMode::Equals:
      // Exact float comparison is sound for integer parameters in the range a float holds exactly;
      // a float parameter must match to the last bit.
      return v == condition.value;
    case CondMode::NotEquals:
      return v != condition.value;
    case CondMode::Greater:
      return v > condition.value;
    case CondMode::Less:
      return v < condition.value;
    case CondMode::True:
    case CondMode::Trigger:
      return v != 0.0f;
    case CondMode::False:
      return v == 0.0f;
  }
  return false;
}

// Takes at most one transition, the first in the controller's list that applies, so the list order
// is the priority. Returns whether the layer entered a new state.
bool Animator::TakeTransition(std::size_t index) {
  const AnimatorController& c = *_controller.Get();
  const AnimLayer& layer = c.layers[index];
  Layer& l = _layers[index];
  const float length =
      c.clips[static_cast<std::size_t>(layer.states[static_cast<std::size_t>(l.state)].clip)]
          .length;
  for (const AnimTransition& t : layer.transitions) {
    // An any-state transition never restarts the state it leads to.
    if (t.from < 0 ? t.to == l.state : t.from != l.state) continue;
    // The exit time is a fraction of the clip: 0.75 of a 2-second clip blocks the transition until
    // 1.5 seconds. The layer's time restarts at each wrap, so a looping state is held back again
    // in every pass.
    if (t.hasExitTime && l.time < t.exitTime * length) continue;
    // With no conditions this stays true, so such a transition is taken as soon as its exit time,
    // if it has one, is reached.
    bool holds = true;
    for (const AnimCondition& condition : t.conditions) holds = holds && Holds(condition);
    if (!holds) continue;
    // Triggers are cleared only after every condition has held, so a transition that fails on
    // another condition leaves them set. The values are shared by the layers: a later layer no
    // longer sees a trigger used up here.
    for (const AnimCondition& condition : t.conditions) {
      if (condition.mode == CondMode::Trigger)
        _values[static_cast<std::size_t>(condition.parameter)] = 0.0f;
    }
    Enter(l, t.to);
    return true;
  }
  return false;
}

// Invokes the event's operation by name on this animator's own object, passing the argument in the
// kind the event declares. A world without a registry counts as reaching nothing.
void Animator::Fire(const AnimEvent& event) {
  OpArg arg;
  switch (event.arg) {
    case AnimEvent::Arg::None:
      break;
    case AnimEvent::Arg::String:
      arg = event.stringArg;
      break;
    case AnimEvent::Arg::Int:
      arg = event.intArg;
      break;
    case AnimEvent::Arg::Float:
      arg = event.floatArg;
      break;
  }
  const Registry* registry = GetObject().GetWorld().GetRegistry();
  const int reached = registry ? registry->InvokeOnObject(GetObject(), event.operation, arg) : 0;
  // The operation may have destroyed this animator, in which case nothing is reported on it. The
  // key includes the argument kind, so the same operation with another kind is reported
  // separately.
  if (reached == 0 && !IsDestroyed()) {
    ReportOnce("event " + event.operation + ArgKindName(KindOf(arg)), "",
               fmt::format("the animation event {} with {} reaches no component of this object",
                           event.operation, ArgKindName(KindOf(arg))));
  }
}

// Moves one layer through the frame in steps, halting at each moment that matters. With a looping
// 1-second clip at 0.9, speed 1 and a delta of 0.25, the first step uses 0.1 to reach 1.0, where
// end events and transitions get their turn; then the clip wraps to 0 and the remaining 0.15 plays
// in the next pass.
void Animator::AdvanceLayer(std::size_t index, float deltaSeconds) {
  const AnimatorController& c = *_controller.Get();
  const AnimLayer& layer = c.layers[index];
  // A negative delta counts as 0. Due events and open transitions are still handled with no time
  // left, because they are looked at before the time runs out below.
  float remaining = std::max(0.0f, deltaSeconds);
  for (int step = 0; step < kMaxStepsPerFrame; ++step) {
    Layer& l = _layers[index];
    const AnimState& state = layer.states[static_cast<std::size_t>(l.state)];
    const AnimClip& clip = c.clips[static_cast<std::size_t>(state.clip)];
    // Every event due at this moment fires before any transition is looked at, so an event at
    // a clip's end still fires when an exit-time transition leaves there.
    if (l.fired < clip.events.size() && clip.events[l.fired].time <= l.time) {
      // The play count is copied because the operation can change the layer. It cannot reveal a
      // controller swap, which rebuilds the layers, so the prepared controller is compared as
      // well.
      const std::uint32_t plays = l.plays;
      // The index moves on before the operation runs. If the operation plays a state, the reset to
      // 0 in Enter therefore stands.
      Fire(clip.events[l.fired++]);
      // The operation may have played a state, swapped the controller or removed us.
      if (!StillRunning() || _prepared != &c || _layers[index].plays != plays) return;
      continue;
    }
    // The rest of the frame's time carries over into the new state, whose events at time 0 fire in
    // this same frame.
    if (TakeTransition(index)) continue;
    if (l.time >= clip.length) {
      // The wrap waits for time to go on, so the end of a pass is a moment of its own.
      if (!state.loop || remaining <= 0.0f) return;
      l.time = 0.0f;
      l.fired = 0;
      ++l.passes;
      continue;
    }
    // A state with speed 0 or less holds its time, which also keeps the division below from a zero
    // divisor. Its transitions were still tried above.
    if (remaining <= 0.0f || state.speed <= 0.0f) return;
    // Stop at the next moment something can happen: an event, an exit time, the clip's end.
    float stop = clip.length;
    if (l.fired < clip.events.size()) stop = std::min(stop, clip.events[l.fired].time);
    for (const AnimTransition& t : layer.transitions) {
      const bool from = t.from < 0 ? t.to != l.state : t.from == l.state;
      const float exit = t.exitTime * clip.length;
      // Only exit times still ahead need a stop; those already passed are tested by TakeTransition
      // in every step.
      if (from && t.hasExitTime && exit > l.time) stop = std::min(stop, exit);
    }
    // Converts clip time to frame time: 0.5 seconds of clip at speed 2 uses 0.25 seconds of the
    // frame.
    const float needed = (stop - l.time) / state.speed;
    if (needed >= remaining) {
      // The minimum keeps rounding from carrying the time past the clip's end.
      l.time = std::min(clip.length, l.time + remaining * state.speed);
      remaining = 0.0f;
    } else {
      // Assigned, not added up, so the time equals the event or exit time exactly and the
      // comparisons at the top of the loop hold in the next step.
      l.time = stop;
      remaining -= needed;
    }
  }
}

// Writes only the state each layer ended the frame in; states passed through on the way leave no
// values. Layers go in order, so where two of them drive the same property, the later one wins.
void Animator::ApplyCurves() {
  const AnimatorController& c = *_controller.Get();
  for (std::size_t i = 0; i < _layers.size(); ++i) {
    const Layer& l = _layers[i];
    const int clip = c.layers[i].states[static_cast<std::size_t>(l.state)].clip;
    const std::vector<AnimCurve>& curves = c.clips[static_cast<std::size_t>(clip)].curves;
    for (std::size_t k = 0; k < curves.size(); ++k) {
      const Binding& binding = _bindings[static_cast<std::size_t>(clip)][k];
      Object* target = binding.target.Get();
      if (!target) continue;
      // The component it was bound with may have been removed since; the object then stays.
      Component* component = binding.component.Get();
      // An id of 0 marks a binding made without a component, such as a transform property, and
      // that one goes on with a null component.
      if (!component && binding.component.GetId() != 0) continue;
      binding.apply(*target, component, curves[k].Sample(l.time));
      // A curve may switch off this animator's own object (or a parent of it).
      if (!StillRunning()) return;
    }
  }
}

// All layers advance before any curve is written, so the curves see the final times. If an event
// stops this animator or swaps its controller, the remaining layers and the curves are left out
// for this frame.
void Animator::Advance(float deltaSeconds) {
  if (!Prepare()) return;
  Bind();
  // Kept for comparison, since an event can make Prepare replace both _prepared and the list being
  // looped over.
  const AnimatorController* playing = _prepared;
  for (std::size_t i = 0; i < _layers.size(); ++i) {
    AdvanceLayer(i, deltaSeconds);
    if (!StillRunning() || _prepared != playing) return;
  }
  ApplyCurves();
}

}  // namespace tovel
