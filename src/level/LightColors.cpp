/*
 * Looks up the light and the renderer's shared material afresh on each update and copies the
 * colour across, so a component added later is picked up.
 */
#include "level/LightColors.h"

#include "platform/core/ContentError.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

namespace tovel {

void LightColors::Register(Registry& registry) { registry.Register<LightColors>("LightColors"); }

void LightColors::Update() {
  const Light* light = GetComponent<Light>();
  const MeshRenderer* renderer = GetComponent<MeshRenderer>();
  Material* material = renderer ? renderer->SharedMaterial() : nullptr;
  if (!light || !material) {
    // The flag is never cleared, so a second failure after a recovery is not reported.
    if (!_reported) {
      // The light is tested first: with both components missing, only the light is named.
      ReportContentError(*this, "",
                         !light     ? "needs a Light on its object"
                         : renderer ? "its MeshRenderer has no shared material"
                                    : "needs a MeshRenderer on its object");
    }
    _reported = true;
    return;
  }
  material->SetColor(light->_color);
}

}  // namespace tovel
