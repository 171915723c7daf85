/*
 * Turns a baked font's JSON into a FontAtlas and answers glyph and kerning lookups on it. LoadFile
 * reads the document, the page and the metrics, then the glyph table and the kerning list, and
 * hands them to Make, which works out the uv rectangles and builds the two maps that Find and
 * Kerning search. The page has to come before the glyphs, whose rectangles are read against its
 * size. The first failure ends the load with null, so a half-read font never gets out.
 */
#include "platform/ui/FontAtlas.h"

#include <algorithm>
#include <array>
#include <charconv>

#include <fmt/format.h>

#include "platform/assets/JsonFile.h"
#include "platform/assets/JsonRecord.h"
#include "platform/ui/AtlasFile.h"

namespace tovel {

namespace {

// Unicode's last code point.
constexpr std::uint32_t kMaxCode = 0x10ffff;

// The left code fills the high 32 bits and the right one the low 32, so order counts: (65, 86)
// gives 0x4100000056 and (86, 65) gives 0x5600000041.
std::uint64_t PairKey(char32_t left, char32_t right) {
  return (std::uint64_t(left) << 32) | std::uint64_t(right);
}

// from_chars skips no spaces and takes no sign for an unsigned value, so asking that `end` reach
// the key's end leaves digits only: "65" passes, "65a" and "-1" fail. `code` is written only on
// success.
bool ReadCode(const std::string& key, char32_t& code) {
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), value);
  if (ec != std::errc() || end != key.data() + key.size() || value > kMaxCode) return false;
  code = char32_t(value);
  return true;
}

// Fills all but the uv rectangle, which Make adds. After a failure `glyph` may be partly filled,
// so the caller must drop it.
bool ReadGlyph(const std::string& key, const nlohmann::json& value, glm::ivec2 pageSize,
               Glyph& glyph, std::string& error) {
  const std::string path = JsonMemberPath("glyphs", key);
  if (!ReadCode(key, glyph.code)) {
    error = JsonAt(path, "expects a character code (a decimal number up to 1114111) as the key");
    return false;
  }
  if (!value.is_object()) {
    error = JsonAt(path, JsonExpected("an object with advance, rect and offset", value));
    return false;
  }
  if (!atlas_file::ReadNumber(value, path, "advance", glyph.advance, error)) return false;
  // An empty rectangle (a space) is allowed anywhere on the page.
  if (!atlas_file::ReadRect(value, path, "rect", pageSize, 0, glyph.rect, error)) return false;
  const std::string offsetPath = JsonMemberPath(path, "offset");
  auto offset = value.find("offset");
  if (offset == value.end()) {
    error = JsonAt(offsetPath, "missing; expects [left, bottom] from the pen");
    return false;
  }
  std::array<float, 2> o{};
  if (!atlas_file::ReadNumbers(*offset, offsetPath, "[left, bottom]", o, error)) return false;
  glyph.offset = {o[0], o[1]};
  return true;
}

bool ReadKerning(const nlohmann::json& value, std::vector<FontAtlas::KerningPair>& pairs,
                 std::string& error) {
  if (!value.is_array()) {
    error = JsonAt("kerning", JsonExpected("an array of [left, right, amount]", value));
    return false;
  }
  for (std::size_t i = 0; i < value.size(); ++i) {
    const nlohmann::json& entry = value[i];
    // Signed, so that a negative code is still negative when the `left < 0` and `right < 0` tests
    // look at it.
    std::int32_t left = -1, right = -1;
    float amount = 0.0f;
    // The array and size tests must come first: indexing a const JSON array past its end is
    // undefined.
    if (!entry.is_array() || entry.size() != 3 ||
        !record_detail::ReadValue(entry[0], left).empty() ||
        !record_detail::ReadValue(entry[1], right).empty() ||
        !record_detail::ReadValue(entry[2], amount).empty() || left < 0 || right < 0 ||
        std::uint32_t(left) > kMaxCode || std::uint32_t(right) > kMaxCode) {
      error = JsonAt(JsonIndexPath("kerning", i),
                     JsonExpected("[left code, right code, amount]", entry));
      return false;
    }
    pairs.push_back({char32_t(left), char32_t(right), amount});
  }
  return true;
}

}  // namespace

// The pointer goes into the font's own map, so it is good only while the font lives.
const Glyph* FontAtlas::Find(char32_t code) const {
  auto it = _glyphs.find(code);
  if (it == _glyphs.end()) it = _glyphs.find(U'?');
  return it == _glyphs.end() ? nullptr : &it->second;
}

// Looks up the codes as given, so a code that Find replaces with '?' does not pick up the kerning
// of '?'.
float FontAtlas::Kerning(char32_t left, char32_t right) const {
  auto it = _kerning.find(PairKey(left, right));
  return it == _kerning.end() ? 0.0f : it->second;
}

std::shared_ptr<FontAtlas> FontAtlas::Make(FontMetrics metrics, std::vector<Glyph> glyphs,
                                           std::vector<KerningPair> kerning, UiTexture page) {
  auto font = std::make_shared<FontAtlas>();
  font->_metrics = metrics;
  for (Glyph& glyph : glyphs) {
    atlas_file::RectUv(glyph.rect, page.size, glyph.uvMin, glyph.uvMax);
    // The glyph is copied with its uv already set. If two glyphs share a code, the later one wins,
    // and the same holds for kerning pairs below.
    font->_glyphs[glyph.code] = glyph;
  }
  for (const KerningPair& pair : kerning)
    font->_kerning[PairKey(pair.left, pair.right)] = pair.amount;
  // Moved last, because the glyph loop still needs `page.size`.
  font->_page = std::move(page);
  return font;
}

std::shared_ptr<Asset> FontAtlas::LoadFile(const std::string& fullPath, std::string& error) {
  nlohmann::json document;
  if (!atlas_file::ReadDocument(fullPath, document, error)) return nullptr;
  UiTexture page;
  page.format = UiTexture::Format::DistanceField;
  if (!atlas_file::ReadPage(fullPath, document, 1, page, error)) return nullptr;

  FontMetrics metrics;
  float range = 0.0f;
  if (!atlas_file::ReadNumber(document, "", "emSize", metrics.emSize, error) ||
      !atlas_file::ReadNumber(document, "", "distanceRange", range, error) ||
      !atlas_file::ReadNumber(document, "", "ascender", metrics.ascender, error) ||
      !atlas_file::ReadNumber(document, "", "descender", metrics.descender, error) ||
      !atlas_file::ReadNumber(document, "", "lineHeight", metrics.lineHeight, error))
    return nullptr;
  // LayOutText divides by this size to get its scale, so zero must not get through.
  if (metrics.emSize <= 0.0f) {
    error = JsonAt("emSize", JsonExpected("a size above 0", document["emSize"]));
    return nullptr;
  }
  if (range <= 0.0f) {
    error = JsonAt("distanceRange", JsonExpected("a range above 0", document["distanceRange"]));
    return nullptr;
  }
  page.distanceRange = range;

  auto table = document.find("glyphs");
  // The end test comes first, since a missing member has no value to ask for its type; the message
  // below tells the two cases apart.
  if (table == document.end() || !table->is_object()) {
    error = JsonAt("glyphs", table == document.end()
                                 ? std::string("missing; expects an object of glyphs by code")
                                 : JsonExpected("an object of glyphs by code", *table));
    return nullptr;
  }
  std::vector<Glyph> glyphs;
  glyphs.reserve(table->size());
  for (auto it = table->begin(); it != table->end(); ++it) {
    Glyph glyph;
    if (!ReadGlyph(it.key(), it.value(), page.size, glyph, error)) return nullptr;
    glyphs.push_back(glyph);
  }
  std::vector<KerningPair> kerning;
  // Kerning is optional: without it the map stays empty and every pair gets 0.
  if (auto pairs = document.find("kerning"); pairs != document.end()) {
    if (!ReadKerning(*pairs, kerning, error)) return nullptr;
  }
  return Make(metrics, std::move(glyphs), std::move(kerning), std::move(page));
}

}  // namespace tovel
