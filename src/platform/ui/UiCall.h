#pragma once
// One operation a UI control calls when it fires (a button's click, a drag's begin or end): an
// operation name, the object whose components receive it, and an optional argument. Scene
// files write an array of them (docs/scene-format.md, "UI controls"):
//
//   "_onClick": [ { "operation": "OpenChapter", "target": { "ref": "menu" }, "int": 3 },
//                 "PlayClick" ]
//
// A plain string is a call without argument on the control's own object. The object keys:
// "operation" (required), "target" (a reference; left out or null: the control's own object)
// and at most one argument, "string", "int", "float" or "object" (a reference).
//
// A call goes to every component of its target that has an operation of that name taking that
// kind of argument, in component order (Registry::InvokeOnObject). One that reaches no
// component, or whose target is gone, is one content error on the control's field, the first
// time only. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Registry.h"

namespace tovel {

struct UiCall {
  std::string operation;
  bool onSelf = true;  // the control's own object; `target` is unused then
  Ref<Object> target;
  ArgKind arg = ArgKind::None;
  std::string stringArg;
  std::int32_t intArg = 0;
  float floatArg = 0.0f;
  Ref<Object> objectArg;
  // Set once the call reached nothing and was reported; a copy starts unreported.
  bool reported = false;

  OpArg Argument() const;
};

// Calls each of `calls` in order on behalf of `control`; `field` names the scene field they
// came from, for the content error of a call that reaches nothing. Returns how many components
// were reached in all.
int InvokeCalls(Component& control, std::string_view field, std::vector<UiCall>& calls);

template <>
struct FieldTraits<UiCall> {
  static FieldType Type() { return {FieldKind::Call}; }
  static std::string Read(const nlohmann::json& v, UiCall& out, ReadContext& ctx);
  static void Copy(const UiCall& from, UiCall& to, const IdRemap& remap);
  static nlohmann::json Write(const UiCall& v, const Registry& registry);
  static bool Same(const UiCall& a, const UiCall& b);
};

}  // namespace tovel
