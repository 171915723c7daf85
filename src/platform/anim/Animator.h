#pragma once
// Plays an AnimatorController on its object: one current state per layer, the controller's
// parameters, curves on objects below this one and events that call operations on this object's
// components. The frame's animator stage (AnimTypes.h) advances it in step 9; the exact
// rules (event passes, transitions, leftover time, inactive objects, events that change or
// destroy the animator) are in docs/animation-format.md. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Registry.h"
#include "platform/ui/UiRect.h"

namespace tovel {

class Animator : public Component {
 public:
  const AnimatorController* Controller() const { return _controller.Get(); }
  // Starts over with `controller`: parameters at their defaults, layers in their default states.
  void SetController(std::shared_ptr<const AnimatorController> controller);

  // "Layer.State" jumps that layer to the state at time 0; a name without a layer is a state of
  // the first layer. An unknown layer or state is a content error and changes nothing.
  void Play(const std::string& layerAndState);

  // Parameters by name. An unknown name, or one of another type, is a content error naming it
  // (once per name); getters then read 0 or false and setters change nothing.
  int GetInteger(std::string_view name);
  void SetInteger(std::string_view name, int value);
  bool GetBool(std::string_view name);
  void SetBool(std::string_view name, bool value);
  float GetFloat(std::string_view name);
  void SetFloat(std::string_view name, float value);
  // Set until a transition that tests it is taken.
  void SetTrigger(const std::string& name);
  // "name=value" for a button or an event, which carry one argument: an integer, a boolean
  // (true or false) or a float parameter, the value read by the parameter's type. A malformed
  // text or a value of the wrong form is a content error naming it; nothing changes.
  void SetParameter(const std::string& assignment);

  // The current state of each layer.
  int LayerCount();
  // "" when there is no such layer.
  std::string StateName(int layer);
  // Passes through the state's clip since it was entered: 0.5 is halfway through the first,
  // 2.25 a quarter into the third pass of a looping clip.
  float NormalizedTime(int layer);

  // The frame's step for this animator: advances every layer by `deltaSeconds`, firing events
  // and taking transitions, then applies the curves of the states the layers end in.
  void Advance(float deltaSeconds);

  void Awake() override { Prepare(); }

 private:
  friend void RegisterAnimTypes(Registry& registry);

  struct Layer {
    int state = 0;
    float time = 0.0f;        // seconds into the current pass of the state's clip
    int passes = 0;           // completed passes of a looping clip
    std::size_t fired = 0;    // events of the current pass already fired
    std::uint32_t plays = 0;  // bumped by every change of state, so an event can tell
  };
  // A curve bound to its object once; the property (and, for a colour, whether the target has
  // an Image or a Text) picks the setter.
  struct Binding {
    Ref<Object> target;
    Ref<Component> component;  // the target's UiRect, Image or Text the setter writes
    void (*apply)(Object&, Component*, AnimValue) = nullptr;
  };

  // (Re)starts the layers and parameters when the controller changed.
  bool Prepare();
  void Bind();
  void Enter(Layer& layer, int state);
  void AdvanceLayer(std::size_t index, float deltaSeconds);
  bool TakeTransition(std::size_t index);
  bool Holds(const AnimCondition& condition) const;
  void Fire(const AnimEvent& event);
  void ApplyCurves();
  bool StillRunning() const { return !IsDestroyed() && IsActiveAndEnabled(); }
  // The parameter's index when it exists with this type; otherwise reports once and -1.
  int Parameter(std::string_view name, ParamType type);
  void ReportOnce(const std::string& key, std::string_view field, const std::string& what);

  AssetRef<AnimatorController> _controller;

  const AnimatorController* _prepared = nullptr;
  std::vector<float> _values;  // per parameter; ints and bools held exactly
  std::vector<Layer> _layers;
  const AnimatorController* _bound = nullptr;
  std::vector<std::vector<Binding>> _bindings;  // per clip, per curve
  std::vector<std::string> _reported;
};

}  // namespace tovel
