#pragma once
// Reading text files and JSON documents with messages a content author can act on: parse
// errors carry the line and column, and paths into a document read like "lines[2].text".
// Never throws: the web build runs with exceptions off.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tovel {

// Reads the whole file as bytes. On failure `error` reads "cannot read <path>: <reason>".
bool ReadTextFile(const std::string& path, std::string& out, std::string& error);

// Parses strict JSON. On failure `error` reads like
// "line 3, column 14: syntax error while parsing object - unexpected '}'; expected string literal"
// and `out` is left as it was.
bool ParseJson(std::string_view text, nlohmann::json& out, std::string& error);

// ReadTextFile then ParseJson; a parse error is prefixed with the path: "<path>: line 3, ...".
bool ReadJsonFile(const std::string& path, nlohmann::json& out, std::string& error);

// Paths into a document for messages: "lines" + 2 -> "lines[2]", "lines[2]" + "text" ->
// "lines[2].text"; a member that is not a plain name is quoted: "[\"ads.fill\"]".
std::string JsonMemberPath(std::string_view parent, std::string_view member);
std::string JsonIndexPath(std::string_view parent, std::size_t index);
// "<path>: <message>", or just the message at the document's root (an empty path).
std::string JsonAt(std::string_view path, std::string_view message);

// A short rendering of a value for messages (long values are cut), and a string as a JSON
// literal (quotes, escapes; invalid UTF-8 replaced).
std::string ShowJson(const nlohmann::json& value);
std::string JsonQuote(std::string_view text);
// "expects <what>, got <value>".
std::string JsonExpected(std::string_view what, const nlohmann::json& value);

}  // namespace tovel
