#pragma once
// Draws a mesh with a colour: its own material instance colour, tinting the shared material
// when it has one (as a material's colour tints its texture), so the drawn colour is
// own colour x shared colour. White leaves the other untouched: a renderer without a shared
// material draws its own colour, one whose own colour is white draws the shared colour.
// Setting the own colour changes this renderer only; setting the shared material's colour
// changes every renderer that uses it. Drawn only while enabled on an object active in
// hierarchy. Main thread only.

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Asset.h"
#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/render/Material.h"

namespace tovel {

class MeshRenderer : public Component {
 public:
  // A built-in mesh (BuiltinMeshTable: "cube", "plane", ...), or the path of a mesh asset
  // in content/ ("meshes/arch.obj").
  std::string _mesh = "cube";
  Color _color;  // the own material instance colour
  AssetRef<Material> _sharedMaterial;
  bool _castShadows = true;
  // A shape drawn on the mesh's upward face (Emblem.h: "circle", "star", ...); "" for none.
  std::string _emblem;

  Color GetColor() const { return _color; }
  void SetColor(Color color) { _color = color; }

  // Null when there is none. Mutable on purpose: changing it changes every user.
  Material* SharedMaterial() const;
  void SetSharedMaterial(std::shared_ptr<Material> material);

  // What is drawn: the own colour times the shared material's colour (each channel).
  Color DrawnColor() const;

  static bool IsBuiltinMesh(std::string_view mesh);
  // Whether `mesh` can name a mesh; if not, `error` says why. A bare word (no '/' or '.') must
  // be a built-in mesh, so "Cube" or "sphere" is caught rather than looked up as a file.
  static bool CheckMesh(std::string_view mesh, std::string& error);

  // Whether `emblem` names a shape of Emblem.h (or none); if not, `error` says why.
  static bool CheckEmblem(std::string_view emblem, std::string& error);

  // Logs a mesh name that cannot name a mesh, and an emblem that names no shape.
  void Awake() override;
};

}  // namespace tovel
