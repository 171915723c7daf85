/*
 * Converts between Key values and their script names through one table, so both directions use the
 * same spelling. KeyName indexes the table by the enum value; KeyFromName scans it from the front
 * and casts the matching index back to a Key.
 */
#include "platform/input/Key.h"

#include <array>
#include <cstddef>

namespace tovel {
namespace {

// Indexed by the enum value; keep in the enum's order.
constexpr std::array<const char*, kKeyCount> kNames = {
    "Escape",  "Return",   "Space",     "Backspace",  "Tab",         "Delete",
    "Home",    "End",      "PageUp",    "PageDown",   "Left",        "Right",
    "Up",      "Down",     "LeftShift", "RightShift", "LeftControl", "RightControl",
    "LeftAlt", "RightAlt", "F1",        "F2",         "F3",          "F4",
    "F5",      "F6",       "F7",        "F8",         "F9",          "F10",
    "F11",     "F12",      "A",         "B",          "C",           "D",
    "E",       "F",        "G",         "H",          "I",           "J",
    "K",       "L",        "M",         "N",          "O",           "P",
    "Q",       "R",        "S",         "T",          "U",           "V",
    "W",       "X",        "Y",         "Z",          "0",           "1",
    "2",       "3",        "4",         "5",          "6",           "7",
    "8",       "9",
};

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoreCase(std::string_view a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size(); ++i) {
    // Testing b's terminator first keeps the scan inside b when a is longer: "F12" against "F1"
    // fails at i = 2.
    if (b[i] == '\0' || AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  // Rejects a mere prefix: "F1" against "F12" ends with b[2] = '2'. An empty name fails here too,
  // as no table entry is empty.
  return b[i] == '\0';
}

}  // namespace

const char* KeyName(Key key) {
  int index = static_cast<int>(key);
  if (index < 0 || index >= kKeyCount) return "";
  return kNames[static_cast<std::size_t>(index)];
}

std::optional<Key> KeyFromName(std::string_view name) {
  for (int i = 0; i < kKeyCount; ++i) {
    if (EqualsIgnoreCase(name, kNames[static_cast<std::size_t>(i)])) return static_cast<Key>(i);
  }
  return std::nullopt;
}

}  // namespace tovel
