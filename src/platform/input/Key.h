#pragma once
// Keyboard keys as the game sees them, independent of any backend's key codes. Backends map their
// codes onto these; scripts name keys by the strings KeyName returns.

#include <optional>
#include <string_view>

namespace tovel {

enum class Key {
  Escape,  // also the platform's back key
  Return,
  Space,
  Backspace,
  Tab,
  Delete,
  Home,
  End,
  PageUp,
  PageDown,
  Left,
  Right,
  Up,
  Down,
  LeftShift,
  RightShift,
  LeftControl,
  RightControl,
  LeftAlt,
  RightAlt,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Num0,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
};

// Number of keys; every Key value is in [0, kKeyCount).
inline constexpr int kKeyCount = static_cast<int>(Key::Num9) + 1;

// The script name of a key: "Escape", "Left", "F12", "A", "0" (digits are bare). Returns "" for a
// value outside the enum.
const char* KeyName(Key key);

// Parses a name produced by KeyName, ignoring case ("f12", "escape"). No other aliases.
std::optional<Key> KeyFromName(std::string_view name);

}  // namespace tovel
