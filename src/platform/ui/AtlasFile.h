#pragma once
// What the sprite and font atlas loaders share: reading their JSON file, small fixed-size number
// arrays in it, and the atlas page (a PNG beside the JSON file). Each failure is one message
// naming the element ("sprites.lock.rect: expects [x, y, w, h], got ..."); the loaders' callers
// put the file in front.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/render/DrawList.h"

namespace tovel::atlas_file {

// The JSON document of the atlas at `fullPath`, which must be an object.
bool ReadDocument(const std::string& fullPath, nlohmann::json& document, std::string& error);

// `value` as exactly N integers; `shape` shows the expected form in the message ("[x, y, w, h]").
template <std::size_t N>
bool ReadInts(const nlohmann::json& value, std::string_view path, std::string_view shape,
              std::array<std::int32_t, N>& out, std::string& error);
// `value` as exactly N finite numbers.
template <std::size_t N>
bool ReadNumbers(const nlohmann::json& value, std::string_view path, std::string_view shape,
                 std::array<float, N>& out, std::string& error);
// The required number `member` of `object` (at `path`).
bool ReadNumber(const nlohmann::json& object, std::string_view path, std::string_view member,
                float& out, std::string& error);

// The required rectangle `member` of `object` (at `path`): [x, y, w, h] in page pixels from the
// top-left corner, inside a page of `pageSize`, each side at least `minSide`.
bool ReadRect(const nlohmann::json& object, std::string_view path, std::string_view member,
              glm::ivec2 pageSize, int minSide, glm::ivec4& out, std::string& error);

// A rectangle's corners in 0..1 page coordinates (v down from the top row, as the pages are).
void RectUv(glm::ivec4 rect, glm::ivec2 pageSize, glm::vec2& uvMin, glm::vec2& uvMax);

// Reads the document's "page" (a path relative to the JSON file, checked like an asset path) and
// "size" ([width, height], which the PNG must have) and loads the PNG with `channels` channels
// (4: RGBA, its colours then premultiplied by alpha; 1: grey). Fills the texture's size, pixels
// and key (the same for the same file).
bool ReadPage(const std::string& fullPath, const nlohmann::json& document, int channels,
              UiTexture& page, std::string& error);

}  // namespace tovel::atlas_file
