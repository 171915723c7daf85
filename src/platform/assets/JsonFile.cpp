#include "platform/assets/JsonFile.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fmt/format.h>

namespace tovel {

namespace {

using json = nlohmann::json;

std::string Reason(int err) {
  std::string text = std::error_code(err, std::generic_category()).message();
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Builds nothing; it only remembers where and why the parser gave up. The DOM parse has no
// position to offer once it fails, and throwing is not an option.
class ErrorFinder {
 public:
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(json::number_integer_t) { return true; }
  bool number_unsigned(json::number_unsigned_t) { return true; }
  bool number_float(json::number_float_t, const json::string_t&) { return true; }
  bool string(json::string_t&) { return true; }
  bool binary(json::binary_t&) { return true; }
  bool start_object(std::size_t) { return true; }
  bool key(json::string_t&) { return true; }
  bool end_object() { return true; }
  bool start_array(std::size_t) { return true; }
  bool end_array() { return true; }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& ex) {
    found = true;
    this->position = position;
    message = ex.what();
    return false;
  }

  bool found = false;
  std::size_t position = 0;
  std::string message;
};

// The parser reports how many bytes it had read; the last of them is where it gave up (or the
// end of the text). Columns count characters, not bytes, and the byte order mark is not one.
void LineAndColumn(std::string_view text, std::size_t position, int& line, int& column) {
  std::size_t at = position == 0 ? 0 : position - 1;
  if (at > text.size()) at = text.size();
  std::size_t start = 0;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") start = 3;
  line = 1;
  column = 1;
  for (std::size_t i = start; i < at; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else if (!IsContinuation(text[i])) {
      ++column;
    }
  }
}

// nlohmann's message without its exception tag and its own position, and with a long
// "last read" token cut to its end, where the trouble is.
std::string ShortMessage(std::string message) {
  if (!message.empty() && message[0] == '[') {
    std::size_t close = message.find("] ");
    if (close != std::string::npos) message.erase(0, close + 2);
  }
  if (message.rfind("parse error", 0) == 0) {
    std::size_t colon = message.find(": ");
    if (colon != std::string::npos) message.erase(0, colon + 2);
  }
  const std::string_view marker = "; last read: '";
  std::size_t last = message.find(marker);
  if (last != std::string::npos && message.size() > last + marker.size() &&
      message.back() == '\'') {
    std::size_t begin = last + marker.size();
    std::size_t length = message.size() - 1 - begin;
    constexpr std::size_t kKeep = 32;
    if (length > kKeep) {
      std::size_t cut = message.size() - 1 - kKeep;
      while (cut < message.size() - 1 && IsContinuation(message[cut])) ++cut;
      message = message.substr(0, begin) + "..." + message.substr(cut);
    }
  }
  return message;
}

bool IsPlainName(std::string_view name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    bool digit = c >= '0' && c <= '9';
    if (!letter && !(digit && i > 0)) return false;
  }
  return true;
}

}  // namespace

bool ReadTextFile(const std::string& path, std::string& out, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = fmt::format("cannot read {}: {}", path, Reason(errno));
    return false;
  }
  std::string text;
  char buffer[16384];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  // A folder opens fine on some systems and only fails on the first read.
  bool failed = std::ferror(file) != 0;
  int err = errno;
  std::fclose(file);
  if (failed) {
    error = fmt::format("cannot read {}: {}", path, Reason(err));
    return false;
  }
  out = std::move(text);
  return true;
}

bool ParseJson(std::string_view text, nlohmann::json& out, std::string& error) {
  json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!value.is_discarded()) {
    out = std::move(value);
    return true;
  }
  ErrorFinder finder;
  json::sax_parse(text, &finder);
  if (!finder.found) {
    // Both parsers read the same grammar; this only guards against them ever disagreeing.
    error = "not valid JSON";
    return false;
  }
  int line = 0;
  int column = 0;
  LineAndColumn(text, finder.position, line, column);
  error = fmt::format("line {}, column {}: {}", line, column, ShortMessage(finder.message));
  return false;
}

bool ReadJsonFile(const std::string& path, nlohmann::json& out, std::string& error) {
  std::string text;
  if (!ReadTextFile(path, text, error)) return false;
  if (!ParseJson(text, out, error)) {
    error = fmt::format("{}: {}", path, error);
    return false;
  }
  return true;
}

std::string JsonMemberPath(std::string_view parent, std::string_view member) {
  if (IsPlainName(member)) {
    if (parent.empty()) return std::string(member);
    return fmt::format("{}.{}", parent, member);
  }
  return fmt::format("{}[{}]", parent, JsonQuote(member));
}

std::string JsonIndexPath(std::string_view parent, std::size_t index) {
  return fmt::format("{}[{}]", parent, index);
}

std::string JsonAt(std::string_view path, std::string_view message) {
  if (path.empty()) return std::string(message);
  return fmt::format("{}: {}", path, message);
}

std::string ShowJson(const nlohmann::json& value) {
  std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
  constexpr std::size_t kLongest = 60;
  if (text.size() > kLongest) {
    std::size_t cut = kLongest - 3;
    while (cut > 0 && IsContinuation(text[cut])) --cut;
    text = text.substr(0, cut) + "...";
  }
  return text;
}

std::string JsonQuote(std::string_view text) {
  return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string JsonExpected(std::string_view what, const nlohmann::json& value) {
  return fmt::format("expects {}, got {}", what, ShowJson(value));
}

}  // namespace tovel
