#pragma once
// Reading text files and JSON documents with messages a content author can act on: parse
// errors carry the line and column, and paths into a document read like "lines[2].text".
// Never throws: the web build runs with exceptions off.
//
// Every file the engine reads (scenes, prefabs, assets, settings, the build list, the layer
// table, input scripts) comes through here, and so do the limits that keep a damaged or hostile
// file from exhausting memory or the stack: a damaged file gives one message, never a crash.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tovel {

// The largest text or JSON file read. The largest level is about 13 KB; settings, build list and
// layer table are a few hundred bytes.
inline constexpr std::size_t kMaxTextFileBytes = std::size_t{16} << 20;  // 16 MiB
// How deep arrays and objects may sit inside each other in a JSON document. A level nests 18
// deep; the copies, comparisons and renderings of values recurse once per level.
inline constexpr int kMaxJsonDepth = 128;

// Reads a whole regular file of at most `maxBytes` bytes. On failure `reason` says why, without
// the path: "no such file or directory", "is a directory", "not a regular file" (a device, a
// pipe), "larger than 16 MiB"; `out` is then left as it was.
bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& out,
                   std::string& reason);

// ReadWholeFile with the text-file limit. On failure `error` reads "cannot read <path>: <reason>".
bool ReadTextFile(const std::string& path, std::string& out, std::string& error);

// Why ParseJson refused a text.
enum class JsonFault { None, Syntax, TooDeep };

// Parses strict JSON, nested at most kMaxJsonDepth deep. On failure `error` reads like
// "line 3, column 14: syntax error while parsing object - unexpected '}'; expected string literal"
// or "line 1, column 129: arrays and objects nest deeper than 128 levels", `fault` (when given)
// says which, and `out` is left as it was.
bool ParseJson(std::string_view text, nlohmann::json& out, std::string& error,
               JsonFault* fault = nullptr);

// ReadTextFile then ParseJson; a parse error is prefixed with the path: "<path>: line 3, ...".
bool ReadJsonFile(const std::string& path, nlohmann::json& out, std::string& error);

// Paths into a document for messages: "lines" + 2 -> "lines[2]", "lines[2]" + "text" ->
// "lines[2].text"; a member that is not a plain name is quoted: "[\"ads.fill\"]".
std::string JsonMemberPath(std::string_view parent, std::string_view member);
std::string JsonIndexPath(std::string_view parent, std::size_t index);
// "<path>: <message>", or just the message at the document's root (an empty path).
std::string JsonAt(std::string_view path, std::string_view message);

// A short rendering of a value for messages, and a string in quotes for messages: escaped and
// cut as ShowValue and QuoteText (platform/core/MessageText.h) do.
std::string ShowJson(const nlohmann::json& value);
std::string JsonQuote(std::string_view text);
// "expects <what>, got <value>".
std::string JsonExpected(std::string_view what, const nlohmann::json& value);

}  // namespace tovel
