/*
 * Keeps a symmetric 32 by 32 bit matrix of interacting layers and fills it from JSON. Read loads
 * the file and hands the document to FromJson, which validates it, collects what each listed layer
 * allows and keeps the pairs both sides allow. The result is assigned to out only at the end, so a
 * failed load leaves the caller's table as it was.
 */
#include "platform/physics/LayerTable.h"

#include <fmt/format.h>

#include "platform/assets/JsonFile.h"

namespace tovel {

namespace {

// A layer written as a JSON member name: "0" to "31", no sign, no leading zeros.
bool ParseLayerName(const std::string& text, int& layer) {
  // Refusing leading zeros gives each layer one spelling, so "7" and "07" cannot both set layer 7.
  if (text.empty() || text.size() > 2 || (text.size() == 2 && text[0] == '0')) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > 31) return false;
  layer = v;
  return true;
}

bool ParseLayerValue(const nlohmann::json& value, int& layer) {
  if (!value.is_number_unsigned()) return false;  // negative, fractional or not a number
  const auto v = value.get<std::uint64_t>();
  // Compared at 64 bits before narrowing, so 4294967296 is refused instead of wrapping to 0.
  if (v > 31) return false;
  layer = static_cast<int>(v);
  return true;
}

}  // namespace

LayerTable::LayerTable() {
  for (std::uint32_t& m : _masks) m = 0xffffffffu;
}

void LayerTable::Set(int a, int b, bool interacts) {
  // Wraps the index as Interacts does, so 33 means layer 1 and the shifts stay below 32.
  a &= 31;
  b &= 31;
  if (interacts) {
    _masks[a] |= 1u << b;
    _masks[b] |= 1u << a;
  } else {
    _masks[a] &= ~(1u << b);
    _masks[b] &= ~(1u << a);
  }
}

bool LayerTable::Read(const std::string& path, LayerTable& out, std::string& error) {
  nlohmann::json doc;
  if (!ReadJsonFile(path, doc, error)) return false;
  return FromJson(doc, path, out, error);
}

bool LayerTable::FromJson(const nlohmann::json& doc, const std::string& path, LayerTable& out,
                          std::string& error) {
  auto fail = [&](const std::string& where, const std::string& message) {
    error = fmt::format("{}: {}", path, JsonAt(where, message));
    return false;
  };
  if (!doc.is_object()) return fail("", JsonExpected("an object with \"interactions\"", doc));
  // Runs before the lookup, so a misspelt "interactions" is reported by its own name, not as
  // missing.
  for (const auto& [key, value] : doc.items()) {
    if (key != "interactions") return fail(JsonMemberPath("", key), "unknown member");
  }
  const auto it = doc.find("interactions");
  if (it == doc.end()) return fail("", "missing \"interactions\"");
  if (!it->is_object()) {
    return fail("interactions", JsonExpected("an object of layers and their lists", *it));
  }
  // Each listed layer allows only what it lists; a pair interacts when both sides allow it.
  std::uint32_t allowed[32];
  for (std::uint32_t& m : allowed) m = 0xffffffffu;
  for (const auto& [key, list] : it->items()) {
    const std::string where = JsonMemberPath("interactions", key);
    int layer = 0;
    if (!ParseLayerName(key, layer)) {
      return fail(where, fmt::format("{} is not a layer (0 to 31)", JsonQuote(key)));
    }
    if (!list.is_array()) return fail(where, JsonExpected("an array of layers", list));
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      int other = 0;
      if (!ParseLayerValue(list[i], other)) {
        return fail(JsonIndexPath(where, i), JsonExpected("a layer (0 to 31)", list[i]));
      }
      mask |= 1u << other;
    }
    allowed[layer] = mask;
  }
  LayerTable table;
  for (int a = 0; a < 32; ++a) {
    for (int b = 0; b < 32; ++b) {
      // With only "9": [10] listed, 9 and 10 interact because allowed[10] is still full; 9 and 11
      // do not, nor does 9 with itself. Swapping a and b gives the same answer, so clearing one
      // bit per visit keeps the matrix symmetric.
      const bool both = ((allowed[a] >> b) & 1u) && ((allowed[b] >> a) & 1u);
      if (!both) table._masks[a] &= ~(1u << b);
    }
  }
  out = table;
  return true;
}

}  // namespace tovel
