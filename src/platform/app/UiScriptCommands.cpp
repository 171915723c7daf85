/*
 * Turns script words that press, drag or inspect UI elements into gesture and check objects. A
 * word is looked up by name in a table whose entry makes an empty object; Parse then stores the
 * arguments, and Plan or Evaluate resolves the stored path against the scene it is given. Gestures
 * find their pixel through PressPoint, UiScreenCentre and ScreenRectOf, which lays out the UI
 * before any rectangle is read, and the visibility check uses the last of these too. The other
 * checks fetch their component through ComponentAt. Plan and Evaluate answer false with the reason
 * in `found`, both when a comparison fails and when it cannot be made.
 */
#include "platform/app/UiScriptCommands.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "platform/anim/Animator.h"
#include "platform/app/InputScript.h"
#include "platform/app/ScriptExtensions.h"
#include "platform/app/ScriptScene.h"
#include "platform/core/MessageText.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiRect.h"

namespace tovel {

namespace {

// drag-ui moves in this many steps unless told: as drag-camera does, enough frames for a
// scroll strip to see a drag rather than a jump.
constexpr int kDragMoves = 10;

std::string PointText(glm::vec2 v) { return fmt::format("({}, {})", v.x, v.y); }

// The rectangle an element covers on the screen, in pixels, and the canvas it is on. A
// canvas's own object covers the canvas's rectangle.
struct ScreenRect {
  // Not owned; set whenever ScreenRectOf returns true.
  Canvas* canvas = nullptr;
  glm::vec2 min{0.0f};
  glm::vec2 size{0.0f};
  // Pixels per canvas unit; `min` and `size` are already multiplied by it.
  float scale = 1.0f;
};

// Fills `out` on success alone; each refusal leaves it untouched and puts the reason in `found`. A
// rectangle laid out at (10, 20) with size (100, 40) on a canvas of scale 2 comes out as min (20,
// 40) and size (200, 80).
bool ScreenRectOf(Object& object, ScreenRect& out, std::string& found) {
  UiLayout* layout = UiLayout::Current();
  if (!layout) {
    found = "this run has no UI layout";
    return false;
  }
  // Laid out afresh on each call, so that changes made to the UI since the last layout are in the
  // rectangles read below.
  layout->LayOut();
  Canvas* canvas = object.GetComponentInParent<Canvas>();
  const UiRect* rect = object.GetComponent<UiRect>();
  // A canvas's own object needs no UiRect, so `rect` may be null from here on when this is true.
  // The refusals below leave both `canvas` and `rect` set in the other case, which is what lets
  // the rectangle be chosen without further null checks.
  const bool isCanvas = canvas && &canvas->GetObject() == &object;
  if (!isCanvas && !rect) {
    found = "it has no UiRect";
    return false;
  }
  if (!canvas) {
    found = "its UiRect is under no canvas, so it is not laid out";
    return false;
  }
  if (!isCanvas && !rect->IsLaidOut()) {
    found = "its UiRect is not laid out: an object without one stands between it and its canvas";
    return false;
  }
  const CanvasRect& laid = isCanvas ? canvas->Rect() : rect->Laid();
  out.canvas = canvas;
  out.scale = canvas->ScaleFactor();
  out.min = laid.min * out.scale;
  out.size = laid.size * out.scale;
  return true;
}

// The far edges are outside: on a 540 x 960 screen x = 539.5 is on it and x = 540 is not. A screen
// of zero size holds no point.
bool OnScreen(glm::vec2 point, glm::ivec2 screen) {
  return point.x >= 0 && point.y >= 0 && point.x < static_cast<float>(screen.x) &&
         point.y < static_cast<float>(screen.y);
}

// The walk starts at `object` itself and goes up through the parents to the root, so an object
// counts as its own ancestor. The argument order matters: the possible ancestor comes first.
bool IsAncestorOrSelf(const Object& ancestor, const Object& object) {
  for (const Transform* t = &object.GetTransform(); t; t = t->GetParent()) {
    if (&t->GetObject() == &ancestor) return true;
  }
  return false;
}

// --- Gestures --------------------------------------------------------------------------------

// Where a finger goes down on an element, refused as a player could not press there: the
// element switched off, its centre off the screen, or another element on top of it (the
// topmost raycast target there must be the element, one of its children, or one it sits in).
bool PressPoint(const ScriptScene& scene, const std::string& path, glm::vec2& pixel, float& scale,
                std::string& found) {
  Object* object = nullptr;
  // This comes before anything else because it sets `object` and lays out the UI; the hit test
  // below relies on both having been done.
  if (!UiScreenCentre(scene, path, object, pixel, scale, found)) return false;
  if (!object->ActiveInHierarchy()) {
    found = "it is inactive, so it is not on the screen to press";
    return false;
  }
  const glm::ivec2 screen = scene.GetRuntime().GetInput().ScreenSize();
  if (!OnScreen(pixel, screen)) {
    found = fmt::format("its centre {} is off the screen ({} x {})", PointText(pixel), screen.x,
                        screen.y);
    return false;
  }
  // Current() is not null here: UiScreenCentre has already refused a run without a layout.
  const std::vector<UiRect*> hits = UiLayout::Current()->HitTest(pixel);
  // No hit at all is accepted: an element that is no raycast target, with none over or under its
  // centre, still gets its touch.
  if (!hits.empty()) {
    const Object& top = hits.front()->GetObject();
    // Either direction will do. Pressing a button may hit the label inside it, and pressing a
    // label that takes no raycasts may hit the button around it. A sibling lying on top is
    // neither, so the press is refused.
    if (!IsAncestorOrSelf(*object, top) && !IsAncestorOrSelf(top, *object)) {
      found = fmt::format("the press at {} lands on {} instead", PointText(pixel),
                          ShowText(top.Path(), kShownLineLength));
      return false;
    }
  }
  return true;
}

// A touch that goes down and up at the same pixel, the element's centre at the time of planning.
// The path is resolved in Plan, not in Parse, which has no scene to look in.
class PressGesture : public RegisteredGesture {
 public:
  bool Parse(ScriptArgs& args) override {
    if (!args.Path(_path)) return false;
    // The callback ignores the option's index because the list holds a single option.
    return args.Options({"finger"}, [&](int) { return args.Finger(_finger); });
  }
  bool Plan(const ScriptScene& scene, ScriptGesturePlan& plan, std::string& found) const override {
    glm::vec2 pixel{0.0f};
    float scale = 1.0f;
    if (!PressPoint(scene, _path, pixel, scale, found)) return false;
    plan.events.push_back(InputEvent::TouchDown(_finger, pixel));
    plan.events.push_back(InputEvent::TouchUp(_finger, pixel));
    return true;
  }

 private:
  std::string _path;
  int _finger = 0;
};

// A drag from the element's centre by an offset in canvas units, so the same script moves by the
// same share of the UI at another canvas scale. Both ends must be on the screen, but only the
// start is hit-tested: the finger may come up over another element.
class DragUiGesture : public RegisteredGesture {
 public:
  bool Parse(ScriptArgs& args) override {
    double dx = 0, dy = 0;
    if (!args.Path(_path) || !args.Number("DX", dx) || !args.Number("DY", dy)) return false;
    _offset = glm::vec2(static_cast<float>(dx), static_cast<float>(dy));
    // `option` is the position in the list just before it, 0 for `in` and 1 for `finger`, so
    // reordering the names means changing the test below.
    return args.Options({"in", "finger"}, [&](int option) {
      if (option == 1) return args.Finger(_finger);
      long long moves = 0;
      // The bounds keep the count at one move or more and within what an int holds, so the cast
      // below loses nothing.
      if (!args.Integer("the number of moves", 1, std::numeric_limits<int>::max(), moves)) {
        return false;
      }
      _moves = static_cast<int>(moves);
      return true;
    });
  }
  bool Plan(const ScriptScene& scene, ScriptGesturePlan& plan, std::string& found) const override {
    glm::vec2 from{0.0f};
    float scale = 1.0f;
    if (!PressPoint(scene, _path, from, scale, found)) return false;
    // With a start at (120, 80), an offset of (50, 0) and a scale of 2, the finger ends at (220,
    // 80).
    const glm::vec2 to = from + _offset * scale;
    const glm::ivec2 screen = scene.GetRuntime().GetInput().ScreenSize();
    if (!OnScreen(to, screen)) {
      found = fmt::format("the finger would leave the screen ({} x {}) at {}", screen.x, screen.y,
                          PointText(to));
      return false;
    }
    // The order of events is the gesture: the finger goes down, slides with the same finger id,
    // and lifts at the point where the slide ends.
    plan.events.push_back(InputEvent::TouchDown(_finger, from));
    plan.Slide(_finger, from, to, _moves);
    plan.events.push_back(InputEvent::TouchUp(_finger, to));
    return true;
  }

 private:
  std::string _path;
  glm::vec2 _offset{0.0f};  // canvas units
  int _moves = kDragMoves;
  int _finger = 0;
};

// --- Checks ----------------------------------------------------------------------------------

// The component of type T on the object at `path`; null with `found` saying what is missing.
template <class T>
T* ComponentAt(const ScriptScene& scene, const std::string& path, const char* type,
               std::string& found) {
  // When the object is missing, the reason in `found` is the one Resolve gave; the message about
  // the component is written only when the object exists.
  Object* object = scene.Resolve(path, found);
  if (!object) return nullptr;
  T* component = object->GetComponent<T>();
  if (!component) found = fmt::format("it has no {}", type);
  return component;
}

// `which` is the position in the keyword list, so 0 means true. On failure `out` keeps the value
// it had.
bool ParseState(ScriptArgs& args, bool& out) {
  int which = 0;
  if (!args.Keyword("the state", {"true", "false"}, which)) return false;
  out = which == 0;
  return true;
}

// The whole text must be equal, letter case and spaces included; there is no match on a part of
// it.
class TextCheck : public RegisteredCheck {
 public:
  bool Parse(ScriptArgs& args) override { return args.Path(_path) && args.Text("the text", _text); }
  bool Evaluate(const ScriptScene& scene, std::string& found) const override {
    const Text* text = ComponentAt<Text>(scene, _path, "Text", found);
    if (!text) return false;
    if (text->GetText() == _text) return true;
    found = fmt::format("its text is {}", QuoteText(text->GetText(), kShownLineLength));
    return false;
  }

 private:
  std::string _path;
  std::string _text;
};

// Quotes each name and joins them with commas for a message that lists the choices; an empty list
// gives an empty string.
std::string Names(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + QuoteText(name);
  return out;
}

// The animator's controller at `path`; null with `found` saying why.
Animator* AnimatorAt(const ScriptScene& scene, const std::string& path, std::string& found) {
  Animator* animator = ComponentAt<Animator>(scene, path, "Animator", found);
  // A null animator passes through with the reason ComponentAt gave. Callers may dereference
  // Controller() on any animator returned from here.
  if (animator && !animator->Controller()) {
    found = "its Animator has no controller";
    return nullptr;
  }
  return animator;
}

// Compares the name of the state a layer is in with the expected one. An unknown layer or state
// gets its own message listing the names that exist, so a misspelt word is not mistaken for an
// animator in the wrong state.
class StateCheck : public RegisteredCheck {
 public:
  bool Parse(ScriptArgs& args) override {
    if (!args.Path(_path) || !args.Text("the state (Layer.State)", _state)) return false;
    // As Play reads it: no layer and dot names a state of the first layer.
    const std::size_t dot = _state.find('.');
    // The split is at the first dot: "Base.Run.Fast" gives the layer "Base" and the state
    // "Run.Fast". The layer must be taken first, since the next assignment overwrites the text
    // that `dot` points into.
    if (dot != std::string::npos) {
      _layer = _state.substr(0, dot);
      _state = _state.substr(dot + 1);
    }
    // An empty layer is allowed only without a dot, where it stands for the first layer. So "Run"
    // passes, while ".Run", "Base." and an empty text are refused.
    if (_state.empty() || (dot != std::string::npos && _layer.empty())) {
      return args.Fail("expects the state as Layer.State");
    }
    return true;
  }
  bool Evaluate(const ScriptScene& scene, std::string& found) const override {
    Animator* animator = AnimatorAt(scene, _path, found);
    if (!animator) return false;
    const AnimatorController& controller = *animator->Controller();
    const int layer = _layer.empty() ? 0 : controller.FindLayer(_layer);
    // The upper bound matters for the default layer 0, which was not looked up: a controller with
    // no layers ends here instead of being indexed.
    if (layer < 0 || layer >= static_cast<int>(controller.layers.size())) {
      std::vector<std::string> layers;
      for (const AnimLayer& l : controller.layers) layers.push_back(l.name);
      found = fmt::format("{} has no layer {} (its layers: {})", controller.GetPath(),
                          QuoteText(_layer), Names(layers));
      return false;
    }
    const AnimLayer& spec = controller.layers[static_cast<std::size_t>(layer)];
    if (spec.FindState(_state) < 0) {
      std::vector<std::string> states;
      for (const AnimState& s : spec.states) states.push_back(s.name);
      found =
          fmt::format("the layer {} of {} has no state {} (its states: {})", QuoteText(spec.name),
                      controller.GetPath(), QuoteText(_state), Names(states));
      return false;
    }
    const std::string now = animator->StateName(layer);
    if (now == _state) return true;
    found = fmt::format("the layer {} is in the state {}", QuoteText(spec.name), QuoteText(now));
    return false;
  }

 private:
  std::string _path;
  std::string _layer;
  std::string _state;
};

// Parse records whether the value was a word or a number, and Evaluate holds that against the
// parameter's type, with a message of its own for a value of the wrong kind.
class ParamCheck : public RegisteredCheck {
 public:
  bool Parse(ScriptArgs& args) override {
    if (!args.Path(_path) || !args.Text("the parameter", _name)) return false;
    // The parameter's type is known only once the controller is: a word true or false, or a
    // number, checked against the type when the check is made.
    const ScriptToken* value = args.Peek();
    // A quoted "true" is not taken as a boolean; it goes on to the number parser. So does a
    // missing value, where `value` is null, leaving Number to deal with it.
    if (value && !value->quoted && (value->text == "true" || value->text == "false")) {
      return args.Text("the value", _value);
    }
    // Kept because the message for an integer parameter shows the value as the script wrote it,
    // which the parsed double no longer tells.
    if (value) _value = value->text;
    _isNumber = true;
    return args.Number("the value (a number, true or false)", _number);
  }
  bool Evaluate(const ScriptScene& scene, std::string& found) const override {
    Animator* animator = AnimatorAt(scene, _path, found);
    if (!animator) return false;
    const AnimatorController& controller = *animator->Controller();
    const int index = controller.FindParameter(_name);
    if (index < 0) {
      std::vector<std::string> names;
      for (const AnimParameter& p : controller.parameters) names.push_back(p.name);
      found = fmt::format("{} has no parameter {} (its parameters: {})", controller.GetPath(),
                          QuoteText(_name), Names(names));
      return false;
    }
    switch (controller.parameters[static_cast<std::size_t>(index)].type) {
      case ParamType::Int: {
        // A value such as 3.0 passes as whole; 2.5 does not, and neither do the words true and
        // false.
        if (!_isNumber || std::floor(_number) != _number) {
          found = fmt::format("{} is an integer parameter, and '{}' is no whole number",
                              QuoteText(_name), ShowText(_value));
          return false;
        }
        const int value = animator->GetInteger(_name);
        // Compared as doubles, which hold every 32-bit int exactly. Casting the expected number to
        // int instead would go wrong for one out of range, such as 3000000000; here it simply does
        // not match.
        if (static_cast<double>(value) == _number) return true;
        found = fmt::format("it holds {}", value);
        return false;
      }
      case ParamType::Bool: {
        // The numbers 0 and 1 do not stand for false and true. Past this test `_value` is one of
        // the two words, so comparing it with "true" settles both.
        if (_isNumber) {
          found = fmt::format("{} is a boolean parameter: expect true or false", QuoteText(_name));
          return false;
        }
        const bool value = animator->GetBool(_name);
        if (value == (_value == "true")) return true;
        found = fmt::format("it holds {}", value ? "true" : "false");
        return false;
      }
      case ParamType::Float: {
        if (!_isNumber) {
          found = fmt::format("{} is a float parameter: expect a number", QuoteText(_name));
          return false;
        }
        // An exact comparison would fail for plain decimals: 0.1 stored as a float and widened to
        // double is about 0.1000000015, not the 0.1 parsed from the script.
        const float value = animator->GetFloat(_name);
        // As field checks compare numbers.
        if (std::fabs(static_cast<double>(value) - _number) <= 1e-4) return true;
        found = fmt::format("it holds {}", value);
        return false;
      }
      // This case alone leaves the switch for the message below; the other cases return.
      case ParamType::Trigger:
        break;
    }
    found = fmt::format("{} is a trigger, which holds no value to check", QuoteText(_name));
    return false;
  }

 private:
  std::string _path;
  std::string _name;
  std::string _value;  // as written
  bool _isNumber = false;
  double _number = 0.0;
};

class InteractableCheck : public RegisteredCheck {
 public:
  bool Parse(ScriptArgs& args) override { return args.Path(_path) && ParseState(args, _on); }
  bool Evaluate(const ScriptScene& scene, std::string& found) const override {
    const Button* button = ComponentAt<Button>(scene, _path, "Button", found);
    if (!button) return false;
    if (button->Interactable() == _on) return true;
    found = button->Interactable() ? "it is interactable" : "it is not interactable";
    return false;
  }

 private:
  std::string _path;
  bool _on = true;
};

// Looks at the sprite's name alone, so an image that is disabled or fully transparent can still
// pass; the `visible` check covers those.
class SpriteCheck : public RegisteredCheck {
 public:
  bool Parse(ScriptArgs& args) override {
    return args.Path(_path) && args.Text("the sprite's name", _sprite);
  }
  bool Evaluate(const ScriptScene& scene, std::string& found) const override {
    const Image* image = ComponentAt<Image>(scene, _path, "Image", found);
    if (!image) return false;
    if (image->SpriteName() == _sprite) return true;
    found = image->SpriteName().empty()
                ? std::string("it names no sprite (a flat colour)")
                : fmt::format("its sprite is {}", QuoteText(image->SpriteName(), kShownLineLength));
    return false;
  }

 private:
  std::string _path;
  std::string _sprite;
};

// Visible here means active, on an enabled canvas, not drawn with zero alpha throughout, and
// overlapping the screen. Being covered by another element does not count as hidden.
class VisibleCheck : public RegisteredCheck {
 public:
  bool Parse(ScriptArgs& args) override { return args.Path(_path) && ParseState(args, _visible); }
  bool Evaluate(const ScriptScene& scene, std::string& found) const override {
    Object* object = scene.Resolve(_path, found);
    if (!object) return false;
    std::string why;
    // When Hidden cannot decide, the check fails whichever state was expected: an active element
    // under no canvas passes neither `true` nor `false`.
    if (!Hidden(scene, *object, why, found)) return false;
    // An empty `why` means the element can be seen. With `false` expected and `why` set to "it is
    // inactive" both sides are false, so the check passes; with `true` expected that same reason
    // becomes the message.
    if (why.empty() == _visible) return true;
    found = why.empty() ? "it is visible" : why;
    return false;
  }

 private:
  // Sets `why` to the reason it cannot be seen (empty when it can); false when the check cannot
  // be made at all, with `found` saying why.
  static bool Hidden(const ScriptScene& scene, Object& object, std::string& why,
                     std::string& found) {
    // Tested before the rectangle, because an inactive object is hidden whatever its layout.
    // Asking ScreenRectOf first could turn a plain "hidden" into a check that cannot be made.
    if (!object.ActiveInHierarchy()) {
      why = "it is inactive";
      return true;
    }
    ScreenRect rect;
    if (!ScreenRectOf(object, rect, found)) return false;
    if (!rect.canvas->IsEnabled()) {
      why = fmt::format("its canvas {} is disabled",
                        ShowText(rect.canvas->GetObject().Path(), kShownLineLength));
      return true;
    }
    why = AlphaReason(object);
    if (!why.empty()) return true;
    const glm::ivec2 screen = scene.GetRuntime().GetInput().ScreenSize();
    const glm::vec2 max = rect.min + rect.size;
    // Any overlap is enough, unlike a press, which needs the centre on the screen. Touching an
    // edge is not overlap: a rectangle from x = -100 to x = 0 is off the screen, one reaching x =
    // 1 is on it. A rectangle without width or height is never visible.
    const bool overlaps = rect.size.x > 0 && rect.size.y > 0 && rect.min.x < screen.x &&
                          rect.min.y < screen.y && max.x > 0 && max.y > 0;
    if (!overlaps) {
      why = fmt::format("its rectangle, {} to {} in pixels, is not on the screen ({} x {})",
                        PointText(rect.min), PointText(max), screen.x, screen.y);
    }
    return true;
  }

  // Why none of its images and texts is drawn with some alpha, or empty. An element with neither
  // (a panel that only holds others) is not hidden by this.
  static std::string AlphaReason(const Object& object) {
    const std::vector<Image*> images = object.GetComponents<Image>();
    const std::vector<Text*> texts = object.GetComponents<Text>();
    // Holds the first reason met, images before texts. It is dropped as soon as one component
    // turns out to be drawn: a disabled Image beside an enabled Text of alpha 1 gives an empty
    // answer.
    std::string why;
    for (const Image* image : images) {
      if (image->IsEnabled() && image->DrawColor().a > 0.0f) return {};
      if (why.empty()) {
        why = image->IsEnabled() ? fmt::format("its Image's alpha is {}", image->DrawColor().a)
                                 : "its Image is disabled";
      }
    }
    for (const Text* text : texts) {
      if (text->IsEnabled() && text->GetColor().a > 0.0f) return {};
      if (why.empty()) {
        why = text->IsEnabled() ? fmt::format("its Text's alpha is {}", text->GetColor().a)
                                : "its Text is disabled";
      }
    }
    return why;
  }

  std::string _path;
  bool _visible = true;
};

// One plain function per type, so that its address fits the table below. Each call makes a new
// object, so two uses of a word in a script do not share arguments.
template <class T>
std::unique_ptr<RegisteredCheck> MakeCheck() {
  return std::make_unique<T>();
}
template <class T>
std::unique_ptr<RegisteredGesture> MakeGesture() {
  return std::make_unique<T>();
}

// The table is searched by `name`, and `make` takes no arguments: what the script wrote reaches
// the object later, through Parse.
struct CheckEntry {
  const char* name;
  std::unique_ptr<RegisteredCheck> (*make)();
};
// A check added here is found by MakeUiCheck and listed by UiCheckNames with no other change in
// either. The order is the order of the names in messages.
const CheckEntry kChecks[] = {
    {"text", MakeCheck<TextCheck>},     {"state", MakeCheck<StateCheck>},
    {"param", MakeCheck<ParamCheck>},   {"interactable", MakeCheck<InteractableCheck>},
    {"sprite", MakeCheck<SpriteCheck>}, {"visible", MakeCheck<VisibleCheck>},
};

struct GestureEntry {
  const char* name;
  std::unique_ptr<RegisteredGesture> (*make)();
};
const GestureEntry kGestures[] = {
    {"press", MakeGesture<PressGesture>},
    {"drag-ui", MakeGesture<DragUiGesture>},
};

}  // namespace

// `object` is set as soon as the path resolves, so it can be non-null even when the answer is
// false; `pixel` and `scale` are written on success alone.
bool UiScreenCentre(const ScriptScene& scene, const std::string& path, Object*& object,
                    glm::vec2& pixel, float& scale, std::string& found) {
  object = scene.Resolve(path, found);
  if (!object) return false;
  ScreenRect rect;
  if (!ScreenRectOf(*object, rect, found)) return false;
  // A rectangle with min (20, 40) and size (200, 80) in pixels has its centre at (120, 80).
  pixel = rect.min + rect.size * 0.5f;
  scale = rect.scale;
  return true;
}

// The object returned has no path yet; Parse must succeed on it before Evaluate means anything.
// Names are matched exactly, letter case included.
std::unique_ptr<RegisteredCheck> MakeUiCheck(std::string_view name) {
  for (const CheckEntry& entry : kChecks) {
    if (name == entry.name) return entry.make();
  }
  return nullptr;
}

// As with checks, the gesture must be parsed before it is planned; until then it has an empty path
// and its default finger 0.
std::unique_ptr<RegisteredGesture> MakeUiGesture(std::string_view name) {
  for (const GestureEntry& entry : kGestures) {
    if (name == entry.name) return entry.make();
  }
  return nullptr;
}

// Read from the table rather than kept as a second list, so the names in messages cannot drift
// from the words that MakeUiCheck accepts.
std::vector<std::string> UiCheckNames() {
  std::vector<std::string> names;
  for (const CheckEntry& entry : kChecks) names.emplace_back(entry.name);
  return names;
}

std::vector<std::string> UiGestureNames() {
  std::vector<std::string> names;
  for (const GestureEntry& entry : kGestures) names.emplace_back(entry.name);
  return names;
}

}  // namespace tovel
