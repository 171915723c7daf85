/*
 * Stops a fuzz run at the first message that would not print as one clean line. CheckMessage asks
 * Fault for the first rule the bytes break; with none it returns silently, otherwise it prints the
 * reason and the escaped bytes to stderr and aborts. CheckEveryLogLine puts log lines through the
 * same check, by way of a sink on a Log it makes current.
 */
#include "FuzzCheck.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/Log.h"

namespace tovel::fuzz {

namespace {

// Longer than any message needs: a path of 64 objects whose names are shown cut to 60 bytes,
// the file, the field and what is wrong.
constexpr std::size_t kLongestMessage = 8192;

bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length; 0 rejects stray continuation bytes (80 to BF), the
    // overlong leads C0 and C1, and F5 upwards.
    std::size_t length = lead < 0x80   ? 1
                         : lead < 0xC2 ? 0
                         : lead < 0xE0 ? 2
                         : lead < 0xF0 ? 3
                         : lead < 0xF5 ? 4
                                       : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
    }
    // After E0, a second byte below A0 is an overlong form; after ED, one above 9F is a surrogate
    // (ED A0 80 would be U+D800).
    if (length == 3) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F)) return false;
    }
    // F0 with a second byte below 90 is overlong; F4 with one above 8F lies past U+10FFFF.
    if (length == 4) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) return false;
    }
    i += length;
  }
  return true;
}

const char* Fault(std::string_view message) {
  if (message.empty()) return "it is empty";
  if (message.size() > kLongestMessage) return "it is too long";
  for (char c : message) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return "it holds a control character";
  }
  if (!IsUtf8(message)) return "it is not UTF-8";
  // The C1 controls and the Unicode line and paragraph separators break lines too.
  for (std::size_t i = 0; i + 1 < message.size(); ++i) {
    // The text is valid UTF-8 by now, so C2 and E2 can only be lead bytes and a bytewise scan
    // cannot match inside another character.
    const auto lead = static_cast<unsigned char>(message[i]);
    const auto second = static_cast<unsigned char>(message[i + 1]);
    if (lead == 0xC2 && second < 0xA0) return "it holds a C1 control character";
    if (lead == 0xE2 && second == 0x80 && i + 2 < message.size() &&
        (message[i + 2] == '\xA8' || message[i + 2] == '\xA9')) {
      return "it holds a line separator";
    }
  }
  return nullptr;
}

}  // namespace

void CheckMessage(std::string_view what, std::string_view message) {
  const char* fault = Fault(message);
  if (!fault) return;
  std::fprintf(stderr, "fuzz: %.*s is not one clean line: %s\n", static_cast<int>(what.size()),
               what.data(), fault);
  std::string shown;
  for (std::size_t i = 0; i < message.size() && i < 2000; ++i) {
    const auto byte = static_cast<unsigned char>(message[i]);
    char escaped[8];
    // The backslash is escaped too, so a \x0A in the output always means a byte, never literal
    // text.
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      shown += static_cast<char>(byte);
    } else {
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    }
  }
  std::fprintf(stderr, "fuzz: the message: %s\n", shown.c_str());
  std::abort();
}

void CheckEveryLogLine() {
  // Made on the first call and never freed, so calling this for every input adds no second sink.
  static Log* log = [] {
    auto* made = new Log;
    made->AddSink([](std::string_view line) { CheckMessage("a log line", line); });
    return made;
  }();
  Log::SetCurrent(log);
}

}  // namespace tovel::fuzz
