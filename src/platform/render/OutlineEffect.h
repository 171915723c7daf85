#pragma once
// The outline effect, on the main camera: draws a line around every renderer whose outline
// marker is on, in one of two colours, `_lineThickness` pixels wide.

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace tovel {

class OutlineEffect : public Component {
 public:
  Color _lineColor0{1.0f, 1.0f, 1.0f, 1.0f};
  Color _lineColor1{1.0f, 0.0f, 0.0f, 1.0f};
  float _lineThickness = 1.5f;

  // The colour for a marker's index: 1 is the second colour, anything else the first, so a
  // bad index still draws a line rather than none.
  Color LineColor(std::int32_t index) const;
};

}  // namespace tovel
