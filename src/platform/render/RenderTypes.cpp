/*
 * Ties the names used in scene data to component types and their members. The scene builder hands
 * those names to the registry to create components and set fields, so registration must come
 * before a scene that uses them is checked or built. Each string has to stay as scenes spell it,
 * even if the C++ member is renamed.
 */
#include "platform/render/RenderTypes.h"

#include "platform/assets/Assets.h"
#include "platform/core/Registry.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/OutlineEffect.h"
#include "platform/render/OutlineMarker.h"

namespace tovel {

void RegisterRenderTypes(Registry& registry) {
  // The quoted name, not the C++ class name, is what a component spec's type is looked up by.
  registry.Register<MeshRenderer>("MeshRenderer")
      .Field("_mesh", &MeshRenderer::_mesh)
      .Field("_color", &MeshRenderer::_color)
      .Field("_sharedMaterial", &MeshRenderer::_sharedMaterial)
      .Field("_castShadows", &MeshRenderer::_castShadows)
      .Field("_emblem", &MeshRenderer::_emblem);
  registry.Register<OutlineMarker>("OutlineMarker")
      .Field("_colorIndex", &OutlineMarker::_colorIndex)
      .Field("_eraseRenderer", &OutlineMarker::_eraseRenderer);
  registry.Register<OutlineEffect>("OutlineEffect")
      .Field("_lineColor0", &OutlineEffect::_lineColor0)
      .Field("_lineColor1", &OutlineEffect::_lineColor1)
      .Field("_lineThickness", &OutlineEffect::_lineThickness);
  registry.Register<Camera>("Camera")
      .Field("_orthographic", &Camera::_orthographic)
      .Field("_fieldOfView", &Camera::_fieldOfView)
      .Field("_orthographicSize", &Camera::_orthographicSize)
      .Field("_nearClipPlane", &Camera::_nearClipPlane)
      .Field("_farClipPlane", &Camera::_farClipPlane)
      .Field("_isMain", &Camera::_isMain)
      .Field("_backgroundColor", &Camera::_backgroundColor);
  registry.Register<Light>("Light")
      .Field("_color", &Light::_color)
      .Field("_intensity", &Light::_intensity)
      .Field("_shadows", &Light::_shadows);
}

void RegisterRenderAssetKinds(Assets& assets) {
  // Taking the name from Material keeps this registration and the class in step.
  assets.RegisterKind(Material::kAssetType, &Material::LoadFile);
}

}  // namespace tovel
