#include "platform/core/MessageText.h"

namespace tovel {

namespace {

using nlohmann::json;

// Collects a rendering unit by unit (a character, an escape, a punctuation mark) and remembers
// the last place it could be cut with room for "..." after it, so a cut never splits a
// character or an escape. Stops taking units once the rendering is known to need the cut.
class Shown {
 public:
  explicit Shown(std::size_t longest) : _longest(longest < 4 ? 4 : longest) {}

  bool Full() const { return _width > _longest; }

  void Put(std::string_view unit, std::size_t width) {
    if (Full()) return;
    _out.append(unit);
    _width += width;
    if (_width + 3 <= _longest) _keep = _out.size();
  }
  void Put(char c) { Put(std::string_view(&c, 1), 1); }

  std::string Take() {
    if (Full()) {
      _out.resize(_keep);
      _out += "...";
    }
    return std::move(_out);
  }

 private:
  std::size_t _longest;
  std::size_t _width = 0;  // bytes so far
  std::size_t _keep = 0;   // bytes of _out that leave room for "..."
  std::string _out;
};

// The length of the well-formed UTF-8 sequence at text[i] (1 to 4) and its code point, or 0 for
// a byte that does not start one.
std::size_t Utf8At(std::string_view text, std::size_t i, char32_t& point) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    point = lead;
    return 1;
  }
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char c = byte(i + k);
    if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return 0;
    point = (point << 6) | (c & 0x3Fu);
  }
  return length;
}

constexpr char kHex[] = "0123456789ABCDEF";

void PutByteEscape(Shown& shown, unsigned char c) {
  const char escape[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
  shown.Put(std::string_view(escape, 4), 4);
}

void PutText(Shown& shown, std::string_view text, bool quoted) {
  std::size_t i = 0;
  while (i < text.size() && !shown.Full()) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      shown.Put("\\n", 2);
    } else if (c == '\t') {
      shown.Put("\\t", 2);
    } else if (c == '\r') {
      shown.Put("\\r", 2);
    } else if (quoted && (c == '"' || c == '\\')) {
      const char escape[2] = {'\\', c};
      shown.Put(std::string_view(escape, 2), 2);
    } else if (byte < 0x20 || byte == 0x7F) {
      PutByteEscape(shown, byte);
    } else if (byte < 0x80) {
      shown.Put(c);
    } else {
      char32_t point = 0;
      const std::size_t length = Utf8At(text, i, point);
      if (length == 0) {
        PutByteEscape(shown, byte);
        ++i;
        continue;
      }
      // Terminals and editors break lines at these too.
      if ((point >= 0x80 && point <= 0x9F) || point == 0x2028 || point == 0x2029) {
        const char escape[6] = {'\\',
                                'u',
                                kHex[(point >> 12) & 0xF],
                                kHex[(point >> 8) & 0xF],
                                kHex[(point >> 4) & 0xF],
                                kHex[point & 0xF]};
        shown.Put(std::string_view(escape, 6), 6);
      } else {
        shown.Put(text.substr(i, length), length);
      }
      i += length;
      continue;
    }
    ++i;
  }
}

void PutQuoted(Shown& shown, std::string_view text) {
  shown.Put('"');
  PutText(shown, text, true);
  shown.Put('"');
}

// Each level of nesting puts a bracket first, so the recursion stops by itself at the cut,
// however deep the value.
void PutValue(Shown& shown, const json& value) {
  if (shown.Full()) return;
  switch (value.type()) {
    case json::value_t::object: {
      shown.Put('{');
      bool first = true;
      for (auto it = value.begin(); it != value.end() && !shown.Full(); ++it) {
        if (!first) shown.Put(',');
        first = false;
        PutQuoted(shown, it.key());
        shown.Put(':');
        PutValue(shown, it.value());
      }
      shown.Put('}');
      return;
    }
    case json::value_t::array: {
      shown.Put('[');
      bool first = true;
      for (auto it = value.begin(); it != value.end() && !shown.Full(); ++it) {
        if (!first) shown.Put(',');
        first = false;
        PutValue(shown, *it);
      }
      shown.Put(']');
      return;
    }
    case json::value_t::string:
      PutQuoted(shown, value.get_ref<const std::string&>());
      return;
    default:
      // Numbers, true, false, null: short, and plain ASCII.
      PutText(shown, value.dump(-1, ' ', false, json::error_handler_t::replace), false);
      return;
  }
}

}  // namespace

std::string ShowText(std::string_view text, std::size_t longest) {
  Shown shown(longest);
  PutText(shown, text, false);
  return shown.Take();
}

std::string QuoteText(std::string_view text, std::size_t longest) {
  Shown shown(longest);
  PutQuoted(shown, text);
  return shown.Take();
}

std::string ShowValue(const nlohmann::json& value, std::size_t longest) {
  Shown shown(longest);
  PutValue(shown, value);
  return shown.Take();
}

}  // namespace tovel
