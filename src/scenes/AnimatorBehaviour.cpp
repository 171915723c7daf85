/*
 * Turns single text arguments into parameter changes on the object's animator. The setters split
 * the text, parse the value and fetch the animator, and act only if all three succeed. The
 * animator reference is cached by Start or by the first call that needs it.
 */
#include "scenes/AnimatorBehaviour.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <optional>

#include "platform/core/Object.h"
#include "platform/core/Registry.h"

namespace tovel {

namespace {

struct NameValue {
  std::string name;
  std::string value;
};

// Later semicolons stay in the value: "a;b;c" gives the name "a" and the value "b;c". An empty
// name is passed on as it is.
std::optional<NameValue> Split(const std::string& text) {
  const std::size_t semicolon = text.find(';');
  if (semicolon == std::string::npos) return std::nullopt;
  return NameValue{text.substr(0, semicolon), text.substr(semicolon + 1)};
}

std::optional<int> ParseInt(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // strtol skips leading blanks and takes a sign; a sign alone or trailing text is no number.
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would spoil a
  // good number.
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  // Where long has 64 bits, 3000000000 raises no ERANGE and is stopped by the int limits; where it
  // has 32 bits, ERANGE stops it.
  if (end == text.c_str() || *end != '\0' || errno == ERANGE ||
      value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

std::optional<bool> ParseBool(const std::string& text) {
  std::string lower;
  // tolower is undefined for negative values other than EOF, which a plain char may hold, hence
  // the cast.
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "true") return true;
  if (lower == "false") return false;
  return std::nullopt;
}

}  // namespace

void AnimatorBehaviour::Start() { _animator = GetComponent<Animator>(); }

Animator* AnimatorBehaviour::OwnAnimator() {
  // A call that comes before Start (from another component's Start) finds it the same way.
  if (!_animator) _animator = GetComponent<Animator>();
  return _animator.Get();
}

void AnimatorBehaviour::Anim_SetInteger(const std::string& nameValue) {
  const std::optional<NameValue> parts = Split(nameValue);
  if (!parts) return;
  const std::optional<int> value = ParseInt(parts->value);
  Animator* animator = OwnAnimator();
  if (value && animator) animator->SetInteger(parts->name, *value);
}

void AnimatorBehaviour::Anim_SetBool(const std::string& nameValue) {
  const std::optional<NameValue> parts = Split(nameValue);
  if (!parts) return;
  const std::optional<bool> value = ParseBool(parts->value);
  Animator* animator = OwnAnimator();
  if (value && animator) animator->SetBool(parts->name, *value);
}

void AnimatorBehaviour::Anim_ToggleBool(const std::string& name) {
  // The whole argument is the parameter's name here; it is not split at ';'.
  if (Animator* animator = OwnAnimator()) animator->SetBool(name, !animator->GetBool(name));
}

void AnimatorBehaviour::Register(Registry& registry) {
  registry.Register<AnimatorBehaviour>("AnimatorBehaviour")
      .Operation("Anim_SetInteger", &AnimatorBehaviour::Anim_SetInteger)
      .Operation("Anim_SetBool", &AnimatorBehaviour::Anim_SetBool)
      .Operation("Anim_ToggleBool", &AnimatorBehaviour::Anim_ToggleBool);
}

}  // namespace tovel
