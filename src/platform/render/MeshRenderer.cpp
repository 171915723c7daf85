/*
 * Works out a renderer's final colour and checks its mesh and emblem names. The checks only
 * report: a wrong name stays in its field, and Awake logs it. DrawnColor reads the shared material
 * on each call, so a colour changed there shows at the next call.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/assets/Assets.h"
#include "platform/assets/JsonFile.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/render/BuiltinMeshes.h"
#include "platform/render/Emblem.h"

namespace tovel {

Material* MeshRenderer::SharedMaterial() const {
  // Materials are made mutable by their loader and by SetSharedMaterial (see Material.h).
  return const_cast<Material*>(_sharedMaterial.Get());
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> material) {
  // The path must be read before the next line moves `material` away. Null clears both path and
  // asset.
  _sharedMaterial.path = material ? material->GetPath() : std::string();
  _sharedMaterial.asset = std::move(material);
}

Color MeshRenderer::DrawnColor() const {
  if (!_sharedMaterial) return _color;
  const Color shared = _sharedMaterial->GetColor();
  // Own (1, 0.5, 0, 1) times shared (0.5, 0.5, 1, 1) gives (0.5, 0.25, 0, 1).
  return Color{_color.r * shared.r, _color.g * shared.g, _color.b * shared.b, _color.a * shared.a};
}

bool MeshRenderer::IsBuiltinMesh(std::string_view mesh) {
  return FindBuiltinMesh(mesh).has_value();
}

bool MeshRenderer::CheckMesh(std::string_view mesh, std::string& error) {
  if (IsBuiltinMesh(mesh)) return true;
  // "Cube" has neither character, so it is refused here with the built-in names listed;
  // "meshes/arch.obj" goes on to the path check.
  if (mesh.find_first_of("/.") == std::string_view::npos) {
    std::string names;
    for (const BuiltinMeshEntry& entry : BuiltinMeshTable()) {
      if (!names.empty()) names += ", ";
      names += entry.name;
    }
    error = JsonQuote(mesh) + " is not a built-in mesh (" + names + ") nor a mesh path";
    return false;
  }
  return Assets::CheckPath(mesh, error);
}

bool MeshRenderer::CheckEmblem(std::string_view emblem, std::string& error) {
  if (FindEmblem(emblem)) return true;
  error = JsonQuote(emblem) + " is not an emblem (" + EmblemNames() + ")";
  return false;
}

void MeshRenderer::Awake() {
  std::string error;
  if (!CheckMesh(_mesh, error)) {
    Log::Format("MeshRenderer on {}: {}", JsonQuote(GetObject().GetName()), error);
  }
  // Runs even when the mesh check failed, so both mistakes are logged at once.
  if (!CheckEmblem(_emblem, error)) {
    Log::Format("MeshRenderer on {}: _emblem {}; drawing none", JsonQuote(GetObject().GetName()),
                error);
  }
}

}  // namespace tovel
