#include "platform/assets/JsonFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include <fmt/format.h>

#include "platform/core/MessageText.h"

namespace tovel {

namespace {

using json = nlohmann::json;

std::string Reason(int err) {
  std::string text = std::error_code(err, std::generic_category()).message();
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

// "16 MiB", "4 KiB" or "300 bytes".
std::string ShowSize(std::size_t bytes) {
  if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0)
    return fmt::format("{} MiB", bytes >> 20);
  if (bytes >= 1024 && bytes % 1024 == 0) return fmt::format("{} KiB", bytes >> 10);
  return fmt::format("{} bytes", bytes);
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Builds the document as nlohmann's own parser does, but refuses to go deeper than the limit
// (nlohmann's parser itself is not recursive; copying, comparing or printing the document
// afterwards is), and keeps where and why the parse stopped: the DOM parse has no position to
// offer once it fails, and throwing is not an option.
class LimitedDom {
 public:
  explicit LimitedDom(json& root) : _dom(root, /*allow_exceptions=*/false) {}

  bool null() { return _dom.null(); }
  bool boolean(bool value) { return _dom.boolean(value); }
  bool number_integer(json::number_integer_t value) { return _dom.number_integer(value); }
  bool number_unsigned(json::number_unsigned_t value) { return _dom.number_unsigned(value); }
  bool number_float(json::number_float_t value, const json::string_t& text) {
    return _dom.number_float(value, text);
  }
  bool string(json::string_t& value) { return _dom.string(value); }
  bool binary(json::binary_t& value) { return _dom.binary(value); }
  bool start_object(std::size_t size) { return Deeper() && _dom.start_object(size); }
  bool key(json::string_t& value) { return _dom.key(value); }
  bool end_object() {
    --_depth;
    return _dom.end_object();
  }
  bool start_array(std::size_t size) { return Deeper() && _dom.start_array(size); }
  bool end_array() {
    --_depth;
    return _dom.end_array();
  }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& ex) {
    failed = true;
    this->position = position;
    message = ex.what();
    return false;
  }

  bool failed = false;
  bool tooDeep = false;
  std::size_t position = 0;
  std::string message;

 private:
  bool Deeper() {
    if (++_depth <= kMaxJsonDepth) return true;
    tooDeep = true;
    return false;
  }

  nlohmann::detail::json_sax_dom_parser<json> _dom;
  int _depth = 0;
};

// Where the bracket that went past the limit is. Only asked once the parser has stopped there,
// so the text before it is valid JSON and only strings need skipping.
std::size_t TooDeepAt(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return text.size();
}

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
// "last read" token cut to its end, where the trouble is. The token sits at the end of the
// message or before "; expected ...".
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
  const std::size_t last = message.find(marker);
  if (last != std::string::npos) {
    const std::size_t begin = last + marker.size();
    std::size_t end = message.rfind("'; expected ");
    if (end == std::string::npos || end < begin) end = message.size() - 1;
    if (end >= begin && message[end] == '\'') {
      constexpr std::size_t kKeep = 32;
      if (end - begin > kKeep) {
        std::size_t from = end - kKeep;
        while (from < end && IsContinuation(message[from])) ++from;
        message = message.substr(0, begin) + "..." + message.substr(from);
      }
    }
  }
  // nlohmann spells out control characters in the token, but passes on bytes that are not
  // UTF-8; the rest is its own text.
  return ShowText(message, kShownLineLength);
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

bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& out,
                   std::string& reason) {
  // Without blocking: a named pipe would otherwise wait here for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = Reason(errno);
    return false;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    reason = Reason(errno);
    return false;
  }
  // A device such as /dev/zero never ends, and a folder has no bytes to give.
  if (S_ISDIR(info.st_mode)) {
    reason = Reason(EISDIR);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    reason = "not a regular file";
    return false;
  }
  const auto tooLarge = [&] {
    reason = fmt::format("larger than {}", ShowSize(maxBytes));
    return false;
  };
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) return tooLarge();
  std::string text;
  text.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      reason = Reason(errno);
      return false;
    }
    // The file may be growing while it is read.
    if (text.size() + static_cast<std::size_t>(n) > maxBytes) return tooLarge();
    text.append(buffer, static_cast<std::size_t>(n));
  }
  out = std::move(text);
  return true;
}

bool ReadTextFile(const std::string& path, std::string& out, std::string& error) {
  std::string reason;
  if (ReadWholeFile(path, kMaxTextFileBytes, out, reason)) return true;
  error = fmt::format("cannot read {}: {}", path, reason);
  return false;
}

bool ParseJson(std::string_view text, nlohmann::json& out, std::string& error, JsonFault* fault) {
  json value;
  LimitedDom dom(value);
  if (json::sax_parse(text, &dom)) {
    out = std::move(value);
    if (fault) *fault = JsonFault::None;
    return true;
  }
  int line = 0;
  int column = 0;
  if (dom.tooDeep) {
    LineAndColumn(text, TooDeepAt(text) + 1, line, column);
    error = fmt::format("line {}, column {}: arrays and objects nest deeper than {} levels", line,
                        column, kMaxJsonDepth);
    if (fault) *fault = JsonFault::TooDeep;
    return false;
  }
  if (fault) *fault = JsonFault::Syntax;
  if (!dom.failed) {
    // Every refusal is either a parse error or the depth; this only guards against a change in
    // nlohmann's parser.
    error = "not valid JSON";
    return false;
  }
  LineAndColumn(text, dom.position, line, column);
  error = fmt::format("line {}, column {}: {}", line, column, ShortMessage(dom.message));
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

std::string ShowJson(const nlohmann::json& value) { return ShowValue(value); }

std::string JsonQuote(std::string_view text) { return QuoteText(text); }

std::string JsonExpected(std::string_view what, const nlohmann::json& value) {
  return fmt::format("expects {}, got {}", what, ShowJson(value));
}

}  // namespace tovel
