#pragma once
// A directional light: it shines along its object's +Z with a colour and an intensity, and may
// cast shadows. The renderer lights the scene with the first light that counts (see First) and
// gives that one the shadow map. Main thread only.

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace tovel {

class Light : public Component {
 public:
  Color _color;  // white
  float _intensity = 1.0f;
  bool _shadows = true;

  // The direction the light travels in, in world space (unit length).
  Vec3 Direction() const;

  // The first enabled light on an object active in hierarchy, in hierarchy order; null when
  // there is none.
  static Light* First();
};

}  // namespace tovel
