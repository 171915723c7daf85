/*
 * Pushes the scene's field values out once, at Start. The outline values need an effect on the
 * main camera, while the yaw limits go to the GameValue statics whether or not one is found.
 */
#include "level/GameValueTuner.h"

#include "level/GameValue.h"
#include "platform/core/ContentError.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/render/Camera.h"
#include "platform/render/OutlineEffect.h"

namespace tovel {

void GameValueTuner::Register(Registry& registry) {
  registry.Register<GameValueTuner>("GameValueTuner")
      .Field("_selectedColor", &GameValueTuner::_selectedColor)
      .Field("_invalidColor", &GameValueTuner::_invalidColor)
      .Field("_outlineThickness", &GameValueTuner::_outlineThickness)
      .Field("_cameraHorizontalLimit", &GameValueTuner::_cameraHorizontalLimit);
}

void GameValueTuner::Start() {
  Camera* camera = Camera::Main();
  OutlineEffect* effect = camera ? camera->GetComponent<OutlineEffect>() : nullptr;
  if (effect) {
    effect->_lineColor0 = _selectedColor;
    effect->_lineColor1 = _invalidColor;
    effect->_lineThickness = _outlineThickness;
  } else {
    // A level with a tuner needs both; the yaw limits still apply.
    ReportContentError(*this, "", "the main camera has no OutlineEffect to tune");
  }
  // A limit of 30 gives 120 to 240 degrees. At 90 both ends meet at 180, and a larger limit would
  // put the minimum above the maximum.
  GameValue::cameraYawMin = 90 + _cameraHorizontalLimit;
  GameValue::cameraYawMax = 270 - _cameraHorizontalLimit;
}

}  // namespace tovel
