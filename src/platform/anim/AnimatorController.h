#pragma once
// An animator controller: parameters, layers of states with transitions, and the clips the
// states play, all read from one JSON file (docs/animation-format.md). Immutable once loaded and
// shared by every animator that uses it; everything is resolved to indices at load, so an
// animator never looks a name up while it plays.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/core/Asset.h"
#include "platform/math/Math.h"

namespace tovel {

enum class ParamType { Int, Bool, Float, Trigger };

struct AnimParameter {
  std::string name;
  ParamType type = ParamType::Int;
  float defaultValue = 0.0f;  // ints and bools (0 or 1) are held exactly in a float
};

// The closed set of properties a curve drives. A UiRect's anchored position and size delta take
// [x, y] values; the colour of an Image or a Text [r, g, b, a], its alpha one number.
enum class AnimProperty {
  Active,
  LocalPosition,
  LocalScale,
  LocalRotation,
  AnchoredPosition,
  Size,
  Color,
  Alpha
};

// A key's value, as many channels as its property has: a flag or an alpha in x (a flag 0 or 1),
// [x, y] in x and y, [x, y, z] in three, a colour's r, g, b, a in x, y, z, w.
using AnimValue = glm::vec4;

enum class KeyInterp { Constant, Linear, Ease };

// One key; `interp` says how the curve goes from this key to the next.
struct AnimKey {
  float time = 0.0f;
  AnimValue value{0.0f};
  KeyInterp interp = KeyInterp::Linear;
};

struct AnimCurve {
  std::string path;  // below the animator's object, '/'-separated; empty is the object itself
  AnimProperty property = AnimProperty::Active;
  std::vector<AnimKey> keys;  // at least one, in time order
  std::string element;        // where it sits in the file, for messages: "clips.Show.curves[0]"

  AnimValue Sample(float time) const;
};

struct AnimEvent {
  float time = 0.0f;
  std::string operation;
  // None, or the one argument: kind and value.
  enum class Arg { None, String, Int, Float } arg = Arg::None;
  std::string stringArg;
  int intArg = 0;
  float floatArg = 0.0f;
};

struct AnimClip {
  std::string name;
  float length = 1.0f;  // seconds, above 0
  std::vector<AnimCurve> curves;
  std::vector<AnimEvent> events;  // in time order; equal times keep their file order
};

enum class CondMode { Equals, NotEquals, Greater, Less, True, False, Trigger };

struct AnimCondition {
  int parameter = 0;  // index into the controller's parameters
  CondMode mode = CondMode::Equals;
  float value = 0.0f;
};

struct AnimTransition {
  int from = -1;  // state index in the layer; -1 is any state
  int to = 0;
  bool hasExitTime = false;
  float exitTime = 0.0f;  // fraction of the source state's clip, 0 to 1
  std::vector<AnimCondition> conditions;
};

struct AnimState {
  std::string name;
  int clip = 0;  // index into the controller's clips
  float speed = 1.0f;
  bool loop = false;
};

struct AnimLayer {
  std::string name;
  int defaultState = 0;
  std::vector<AnimState> states;
  std::vector<AnimTransition> transitions;  // in file order; the first that holds is taken

  int FindState(std::string_view stateName) const;
};

class AnimatorController : public Asset {
 public:
  static constexpr const char* kAssetType = "AnimatorController";

  // Reads a controller from JSON text; null with `error` naming the element at fault, such as
  // 'layers[0].transitions[1].to: unknown state "Shwo" in layer "Fader"'.
  static std::shared_ptr<AnimatorController> Parse(std::string_view text, std::string& error);
  // The loader Assets uses for this kind. Assets puts the asset's path in front of `error`.
  static std::shared_ptr<Asset> LoadFile(const std::string& fullPath, std::string& error);

  std::vector<AnimParameter> parameters;
  std::vector<AnimClip> clips;
  std::vector<AnimLayer> layers;

  int FindParameter(std::string_view name) const;
  int FindLayer(std::string_view name) const;
};

}  // namespace tovel
