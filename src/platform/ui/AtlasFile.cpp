/*
 * Turns an atlas's JSON file and its PNG page into checked values and texels. ReadDocument yields
 * the JSON object, and ReadPage uses that object together with the file's path to find, verify and
 * decode the image beside it. The smaller readers each check one element, and RectUv converts a
 * pixel rectangle to texture coordinates. The readers return false with a message in `error`, and
 * the first failure ends the call. No state is kept between calls.
 */
#include "platform/ui/AtlasFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <type_traits>
#include <vector>

#include <fmt/format.h>
#include <stb/stb_image.h>

#include "platform/assets/Assets.h"
#include "platform/assets/JsonFile.h"
#include "platform/assets/JsonRecord.h"

namespace tovel::atlas_file {

namespace {

// A page is at most 4096 x 4096 texels; its PNG is smaller than the raw RGBA bytes.
constexpr int kMaxPageSide = 4096;
// 64 << 20 is 67108864, exactly 4096 x 4096 x 4. It also fits the int length that stb_image takes.
constexpr std::size_t kMaxPngBytes = std::size_t{64} << 20;

// Fills a local array and copies it to `out` once all N items have been read, so a failure leaves
// `out` as it was. An item's own reason is dropped: the message shows the whole value against the
// expected shape.
template <class T, std::size_t N>
bool ReadArray(const nlohmann::json& value, std::string_view path, std::string_view shape,
               std::array<T, N>& out, std::string& error) {
  const char* what = std::is_same_v<T, float> ? "numbers" : "integers";
  if (!value.is_array() || value.size() != N) {
    error = JsonAt(path, JsonExpected(fmt::format("{} ({} {})", shape, N, what), value));
    return false;
  }
  std::array<T, N> items{};
  for (std::size_t i = 0; i < N; ++i) {
    if (!record_detail::ReadValue(value[i], items[i]).empty()) {
      error = JsonAt(path, JsonExpected(fmt::format("{} ({} {})", shape, N, what), value));
      return false;
    }
  }
  out = items;
  return true;
}

// Hashes the path's spelling, not the file's contents, so two spellings of one file get different
// keys and an edited file keeps its key. The loop takes unsigned bytes so that those above 127 are
// not sign-extended into the hash. A result of 0 becomes 1, so the key is never 0.
std::uint64_t PageKey(const std::string& path) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : path) hash = (hash ^ c) * 1099511628211ull;
  return hash == 0 ? 1 : hash;
}

}  // namespace

template <std::size_t N>
bool ReadInts(const nlohmann::json& value, std::string_view path, std::string_view shape,
              std::array<std::int32_t, N>& out, std::string& error) {
  return ReadArray(value, path, shape, out, error);
}
template <std::size_t N>
bool ReadNumbers(const nlohmann::json& value, std::string_view path, std::string_view shape,
                 std::array<float, N>& out, std::string& error) {
  return ReadArray(value, path, shape, out, error);
}
// The template bodies live in this source file, so other files can link only against the sizes
// instantiated here, 2 and 4. Another size needs its own line.
template bool ReadInts<2>(const nlohmann::json&, std::string_view, std::string_view,
                          std::array<std::int32_t, 2>&, std::string&);
template bool ReadInts<4>(const nlohmann::json&, std::string_view, std::string_view,
                          std::array<std::int32_t, 4>&, std::string&);
template bool ReadNumbers<2>(const nlohmann::json&, std::string_view, std::string_view,
                             std::array<float, 2>&, std::string&);
template bool ReadNumbers<4>(const nlohmann::json&, std::string_view, std::string_view,
                             std::array<float, 4>&, std::string&);

bool ReadNumber(const nlohmann::json& object, std::string_view path, std::string_view member,
                float& out, std::string& error) {
  const std::string at = JsonMemberPath(path, member);
  auto found = object.find(member);
  if (found == object.end()) {
    error = JsonAt(at, "missing; expects a number");
    return false;
  }
  // An empty reason means the value was read into `out`.
  std::string reason = record_detail::ReadValue(*found, out);
  if (!reason.empty()) {
    error = JsonAt(at, reason);
    return false;
  }
  return true;
}

bool ReadRect(const nlohmann::json& object, std::string_view path, std::string_view member,
              glm::ivec2 pageSize, int minSide, glm::ivec4& out, std::string& error) {
  const std::string rectPath = JsonMemberPath(path, member);
  auto rect = object.find(member);
  if (rect == object.end()) {
    error = JsonAt(rectPath, "missing; expects [x, y, w, h] in page pixels");
    return false;
  }
  std::array<std::int32_t, 4> r{};
  if (!ReadInts(*rect, rectPath, "[x, y, w, h]", r, error)) return false;
  // Compares x with page width minus w, because x + w could overflow on large input. On a 256-wide
  // page with w = 56, x = 200 passes (200 > 200 is false) and 201 fails. The side tests come
  // first, so with a minSide of 0 or more the subtraction never sees a negative side.
  if (r[0] < 0 || r[1] < 0 || r[2] < minSide || r[3] < minSide || r[0] > pageSize.x - r[2] ||
      r[1] > pageSize.y - r[3]) {
    error = JsonAt(rectPath, fmt::format("expects [x, y, w, h] inside the {} x {} page, got {}",
                                         pageSize.x, pageSize.y, ShowJson(*rect)));
    return false;
  }
  out = {r[0], r[1], r[2], r[3]};
  return true;
}

void RectUv(glm::ivec4 rect, glm::ivec2 pageSize, glm::vec2& uvMin, glm::vec2& uvMax) {
  // A zero page side becomes 1 to avoid dividing by zero. In the rectangle, z is the width and w
  // the height: {64, 0, 32, 16} on a 128 x 64 page gives corners (0.5, 0) and (0.75, 0.25).
  const glm::vec2 page(std::max(pageSize.x, 1), std::max(pageSize.y, 1));
  uvMin = glm::vec2(rect.x, rect.y) / page;
  uvMax = glm::vec2(rect.x + rect.z, rect.y + rect.w) / page;
}

bool ReadDocument(const std::string& fullPath, nlohmann::json& document, std::string& error) {
  std::string text;
  if (!ReadTextFile(fullPath, text, error)) return false;
  if (!ParseJson(text, document, error)) return false;
  // An array or a bare number is valid JSON too, but the readers look members up by name, which
  // needs an object.
  if (!document.is_object()) {
    error = JsonExpected("an object", document);
    return false;
  }
  return true;
}

bool ReadPage(const std::string& fullPath, const nlohmann::json& document, int channels,
              UiTexture& page, std::string& error) {
  auto name = document.find("page");
  if (name == document.end() || !name->is_string()) {
    error =
        JsonAt("page", name == document.end() ? std::string("missing; expects the page's PNG file")
                                              : JsonExpected("a file name", *name));
    return false;
  }
  std::string reason;
  // The name must pass the asset path rules before it is joined to the JSON file's folder; a
  // refused name is never opened.
  if (!Assets::CheckPath(name->get<std::string>(), reason)) {
    error = JsonAt("page", reason);
    return false;
  }
  auto size = document.find("size");
  std::array<std::int32_t, 2> declared{};
  if (size == document.end()) {
    error = "size: missing; expects [width, height] of the page";
    return false;
  }
  if (!ReadInts(*size, "size", "[width, height]", declared, error)) return false;
  if (declared[0] < 1 || declared[1] < 1 || declared[0] > kMaxPageSide ||
      declared[1] > kMaxPageSide) {
    error = JsonAt("size", fmt::format("expects a page of 1 to {} texels a side, got {} x {}",
                                       kMaxPageSide, declared[0], declared[1]));
    return false;
  }

  const std::string pngPath =
      (std::filesystem::path(fullPath).parent_path() / name->get<std::string>()).string();
  std::string bytes;
  if (!ReadWholeFile(pngPath, kMaxPngBytes, bytes, reason)) {
    error = JsonAt("page",
                   fmt::format("cannot read {}: {}", JsonQuote(name->get<std::string>()), reason));
    return false;
  }
  int width = 0, height = 0, fileChannels = 0;
  // This reads the image's dimensions without decoding its pixels. The comparison with the
  // declared size follows before the decode, so the limit on page sides also bounds the memory the
  // decode needs.
  if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()),
                             &width, &height, &fileChannels)) {
    error =
        JsonAt("page", fmt::format("{} is not a PNG image", JsonQuote(name->get<std::string>())));
    return false;
  }
  if (width != declared[0] || height != declared[1]) {
    error = JsonAt("size", fmt::format("says {} x {}, but {} is {} x {}", declared[0], declared[1],
                                       JsonQuote(name->get<std::string>()), width, height));
    return false;
  }
  // stb_image converts to `channels` whatever the file holds; fileChannels reports the file's own
  // count and must not be used to size the buffer. The deleter frees the pixels on each way out.
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()),
                            &width, &height, &fileChannels, channels),
      &stbi_image_free);
  if (!pixels) {
    error = JsonAt("page", fmt::format("cannot decode {}: {}", JsonQuote(name->get<std::string>()),
                                       stbi_failure_reason()));
    return false;
  }
  // The cast comes first so the whole product is computed in std::size_t.
  const std::size_t count = std::size_t(width) * height * channels;
  std::vector<std::uint8_t> texels(pixels.get(), pixels.get() + count);
  // Straight alpha on disk (what image tools show and edit), premultiplied for blending.
  if (channels == 4) {
    for (std::size_t i = 0; i < count; i += 4) {
      const unsigned alpha = texels[i + 3];
      // Adding 127 rounds to the nearest value: colour 100 at alpha 129 is 12900 / 255 = 50.6 and
      // gives 51, where plain division would give 50. Alpha 255 leaves a colour unchanged and
      // alpha 0 makes it 0.
      for (std::size_t c = 0; c < 3; ++c)
        texels[i + c] = std::uint8_t((texels[i + c] * alpha + 127) / 255);
    }
  }
  // The page is written only from here on, so a failed load leaves the caller's texture as it was.
  page.size = {width, height};
  page.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(texels));
  page.key = PageKey(pngPath);
  return true;
}

}  // namespace tovel::atlas_file
