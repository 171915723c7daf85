/*
 * Chooses between the two line colours by a marker's index.
 */
#include "platform/render/OutlineEffect.h"

namespace tovel {

Color OutlineEffect::LineColor(std::int32_t index) const {
  return index == 1 ? _lineColor1 : _lineColor0;
}

}  // namespace tovel
