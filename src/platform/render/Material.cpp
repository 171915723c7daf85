/*
 * Turns JSON, parsed already or read from a file, into a material, stopping at the first problem
 * with null and a message in `error`.
 */
#include "platform/render/Material.h"

#include <nlohmann/json.hpp>

#include "platform/assets/JsonFile.h"
#include "platform/core/Registry.h"

namespace tovel {

// An empty object is valid and gives a material with its default colour.
std::shared_ptr<Material> Material::FromJson(const nlohmann::json& document, std::string& error) {
  if (!document.is_object()) {
    error = JsonExpected("an object such as {\"color\": [1, 1, 1]}", document);
    return nullptr;
  }
  auto material = std::make_shared<Material>();
  for (const auto& [key, value] : document.items()) {
    if (key != "color") {
      // A misspelt member would otherwise leave the material silently white.
      error = JsonAt(JsonMemberPath("", key), "unknown member; a material has only \"color\"");
      return nullptr;
    }
    Color color;
    if (!field_detail::ReadColor(value, color)) {
      error = JsonAt("color",
                     JsonExpected("a colour [r, g, b], [r, g, b, a] or \"#rrggbb[aa]\"", value));
      return nullptr;
    }
    material->SetColor(color);
  }
  return material;
}

// Reading, parsing and building run in that order and share `error`; the first to fail ends the
// load, so a material comes back only when all three succeed.
std::shared_ptr<Asset> Material::LoadFile(const std::string& fullPath, std::string& error) {
  nlohmann::json document;
  std::string text;
  if (!ReadTextFile(fullPath, text, error)) return nullptr;
  if (!ParseJson(text, document, error)) return nullptr;
  return FromJson(document, error);
}

}  // namespace tovel
