/*
 * Runs the operations a UI control fires and converts them between scene JSON and memory. Read
 * parses one call and checks its shape, Copy duplicates it with its references remapped, and Write
 * turns it back into JSON. InvokeCalls takes a control's list and sends each call to its target
 * through the world's Registry. `arg` alone decides which argument field counts, and `target`
 * counts only while `onSelf` is false.
 */
#include "platform/ui/UiCall.h"

#include <fmt/format.h>

#include "platform/core/ContentError.h"
#include "platform/core/MessageText.h"
#include "platform/core/Object.h"

namespace tovel {

namespace {

// Read uses this list both to refuse unknown keys and to count arguments, so a new argument kind
// needs its key here as well as a branch there.
constexpr const char* kArgKeys[] = {"string", "int", "float", "object"};

}  // namespace

OpArg UiCall::Argument() const {
  switch (arg) {
    case ArgKind::None:
      break;
    case ArgKind::String:
      return stringArg;
    case ArgKind::Int:
      return static_cast<int>(intArg);
    case ArgKind::Float:
      return floatArg;
    case ArgKind::Object:
      return objectArg.Get();
  }
  return {};
}

int InvokeCalls(Component& control, std::string_view field, std::vector<UiCall>& calls) {
  const Registry* registry = control.GetObject().GetWorld().GetRegistry();
  int reached = 0;
  // By index, with the size read each time: an operation may do anything, even to the control.
  for (std::size_t i = 0; i < calls.size(); ++i) {
    // The target is resolved only when its turn comes, because an earlier call in the list may
    // have destroyed it.
    Object* target = calls[i].onSelf ? &control.GetObject() : calls[i].target.Get();
    const OpArg arg = calls[i].Argument();
    const int n =
        target && registry ? registry->InvokeOnObject(*target, calls[i].operation, arg) : 0;
    reached += n;
    // The operation may have shortened the list, so `i` is checked again before `calls[i]` is
    // touched.
    if (n > 0 || i >= calls.size() || calls[i].reported) continue;
    calls[i].reported = true;
    const std::string what =
        target ? fmt::format("[{}]: {} with {} reaches no component of {}", i,
                             QuoteText(calls[i].operation), ArgKindName(KindOf(arg)),
                             QuoteText(target->Path()))
               : fmt::format("[{}]: the target of {} is gone", i, QuoteText(calls[i].operation));
    ReportContentError(control, field, what);
  }
  return reached;
}

// Returns an empty string on success, else the error text. The call is built in a local and moved
// to `out` last, so a refused value leaves `out` as it was.
std::string FieldTraits<UiCall>::Read(const nlohmann::json& v, UiCall& out, ReadContext& ctx) {
  UiCall call;
  if (v.is_string()) {
    call.operation = v.get<std::string>();
  } else if (v.is_object()) {
    for (const auto& [key, value] : v.items()) {
      bool known = key == "operation" || key == "target";
      for (const char* argKey : kArgKeys) known = known || key == argKey;
      if (!known) {
        return fmt::format(
            "unknown key {} in a call (operation, target, string, int, float, "
            "object)",
            QuoteText(key));
      }
    }
    const auto op = v.find("operation");
    if (op == v.end() || !op->is_string()) {
      return field_detail::Expected("a call with an \"operation\" name", v);
    }
    call.operation = op->get<std::string>();
    if (const auto target = v.find("target"); target != v.end() && !target->is_null()) {
      std::string error = FieldTraits<Ref<Object>>::Read(*target, call.target, ctx);
      if (!error.empty()) return "target: " + error;
      call.onSelf = false;
    }
    int args = 0;
    // Each key present adds 1, whatever its value: {"string": "a", "int": 3} gives 2 and is
    // refused.
    for (const char* argKey : kArgKeys) args += v.contains(argKey);
    if (args > 1) {
      return fmt::format("the call {} has more than one argument", QuoteText(call.operation));
    }
    std::string error;
    if (const auto a = v.find("string"); a != v.end()) {
      call.arg = ArgKind::String;
      error = FieldTraits<std::string>::Read(*a, call.stringArg, ctx);
    } else if (const auto a = v.find("int"); a != v.end()) {
      call.arg = ArgKind::Int;
      error = FieldTraits<std::int32_t>::Read(*a, call.intArg, ctx);
    } else if (const auto a = v.find("float"); a != v.end()) {
      call.arg = ArgKind::Float;
      error = FieldTraits<float>::Read(*a, call.floatArg, ctx);
    } else if (const auto a = v.find("object"); a != v.end()) {
      call.arg = ArgKind::Object;
      error = FieldTraits<Ref<Object>>::Read(*a, call.objectArg, ctx);
    }
    if (!error.empty()) return fmt::format("{}: {}", ArgKindName(call.arg), error);
  } else {
    return field_detail::Expected("a call: an operation's name or {\"operation\": ...}", v);
  }
  // Catches both forms, a bare "" and {"operation": ""}.
  if (call.operation.empty()) return "a call needs an operation's name";
  out = std::move(call);
  return {};
}

// The assignment brings over references as the source has them, so both are then copied again
// through `remap`.
void FieldTraits<UiCall>::Copy(const UiCall& from, UiCall& to, const IdRemap& remap) {
  to = from;
  to.reported = false;
  FieldTraits<Ref<Object>>::Copy(from.target, to.target, remap);
  FieldTraits<Ref<Object>>::Copy(from.objectArg, to.objectArg, remap);
}

// Writes the object form even for a call read from a plain string: "PlayClick" comes back as
// {"operation": "PlayClick"}. Without a "target" key, Read leaves `onSelf` true.
nlohmann::json FieldTraits<UiCall>::Write(const UiCall& v, const Registry& registry) {
  nlohmann::json out = {{"operation", v.operation}};
  if (!v.onSelf) out["target"] = FieldTraits<Ref<Object>>::Write(v.target, registry);
  switch (v.arg) {
    case ArgKind::None:
      break;
    case ArgKind::String:
      out["string"] = v.stringArg;
      break;
    case ArgKind::Int:
      out["int"] = v.intArg;
      break;
    case ArgKind::Float:
      out["float"] = v.floatArg;
      break;
    case ArgKind::Object:
      out["object"] = FieldTraits<Ref<Object>>::Write(v.objectArg, registry);
      break;
  }
  return out;
}

// Compares only what the call uses: a leftover `target` on a call to itself, or a value in another
// argument's field, makes no difference.
bool FieldTraits<UiCall>::Same(const UiCall& a, const UiCall& b) {
  if (a.operation != b.operation || a.onSelf != b.onSelf || a.arg != b.arg) return false;
  if (!a.onSelf && !(a.target == b.target)) return false;
  switch (a.arg) {
    case ArgKind::None:
      return true;
    case ArgKind::String:
      return a.stringArg == b.stringArg;
    case ArgKind::Int:
      return a.intArg == b.intArg;
    case ArgKind::Float:
      return field_detail::Near(a.floatArg, b.floatArg);
    case ArgKind::Object:
      return a.objectArg == b.objectArg;
  }
  return false;
}

}  // namespace tovel
