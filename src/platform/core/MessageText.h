#pragma once
// Text from outside (a scene key, a field name, an object name, a script token, a --set value,
// a log line) echoed into a message. Every message is one readable line whatever the input
// holds: control characters are escaped (\n, \t, \r, and \xNN for the others and DEL), bytes
// that are not UTF-8 show as \xNN, the C1 controls and the Unicode line separators as \uNNNN,
// and a long value is cut to kShownLength bytes of its rendering, ending in "...".
// Every message that echoes input goes through these.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tovel {

// Bytes of a shown value, "..." included, before it is cut.
inline constexpr std::size_t kShownLength = 60;
// File paths, object paths and whole script lines are shown longer: their end is what tells.
inline constexpr std::size_t kShownLineLength = 240;

// `text` escaped and cut: `unknown key name Space\nbar`.
std::string ShowText(std::string_view text, std::size_t longest = kShownLength);

// `text` in double quotes, with `"` and `\` escaped as well: `unknown key "a\"b"`. A cut value
// loses its closing quote: `"aaaa...`.
std::string QuoteText(std::string_view text, std::size_t longest = kShownLength);

// A JSON value written compactly as nlohmann's dump() would (strings quoted as QuoteText does),
// cut. Only what is shown is rendered, so a huge or deep value costs no more than a small one.
std::string ShowValue(const nlohmann::json& value, std::size_t longest = kShownLength);

}  // namespace tovel
