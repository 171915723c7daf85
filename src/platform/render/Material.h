#pragma once
// A material shared by renderers: for now just a colour. Loaded from a JSON file in content/
// ({"color": [r, g, b]} with the same colour forms as scene fields: [r, g, b], [r, g, b, a] or
// "#rrggbb[aa]"; white when absent) or made in code.
//
// Unlike other assets a material may change at run time: setting the colour of a shared
// material changes it for every renderer that uses it. The loader makes materials as mutable
// objects, so MeshRenderer::SharedMaterial may hand out a mutable pointer to a loaded one.
// Main thread only.

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Asset.h"
#include "platform/math/Math.h"

namespace tovel {

class Material : public Asset {
 public:
  static constexpr const char* kAssetType = "Material";

  explicit Material(Color color = {}) : _color(color) {}

  Color GetColor() const { return _color; }
  void SetColor(Color color) { _color = color; }

  // Reads a material document; null with `error` naming the member that is wrong.
  static std::shared_ptr<Material> FromJson(const nlohmann::json& document, std::string& error);
  // The loader Assets uses for this kind. Assets puts the asset's path in front of `error`.
  static std::shared_ptr<Asset> LoadFile(const std::string& fullPath, std::string& error);

 private:
  Color _color;
};

}  // namespace tovel
