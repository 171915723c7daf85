#pragma once
// Maps the reference resolution that UI is designed at (1080 x 1920, portrait) onto the screen,
// on a Canvas's object. The scale factor from canvas units to pixels blends, in log space, the
// width ratio (match 0) and the height ratio (match 1):
//
//   scale = exp(lerp(log(screenW / refW), log(screenH / refH), match))
//
// so a match of 0.5 keeps the geometric mean of the two ratios. Main thread only.

#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace tovel {

class Registry;
void RegisterUiTypes(Registry& registry);

class CanvasScaler : public Component {
 public:
  Vec2 ReferenceResolution() const { return _referenceResolution; }
  float MatchWidthOrHeight() const { return _matchWidthOrHeight; }
  void SetReferenceResolution(Vec2 resolution);
  void SetMatchWidthOrHeight(float match);
  std::uint64_t Version() const { return _version; }

  // The scale factor for a screen of this size in pixels; 1 when the values are unusable (see
  // Check) or the screen has no area.
  float ScaleFactor(Vec2 screenSize) const;

  // The field at fault and what is wrong, or a null field: the reference resolution must be
  // positive and the match must lie in 0..1.
  struct Fault {
    const char* field = nullptr;
    std::string what;
  };
  Fault Check() const;

 private:
  friend class UiLayout;
  friend void RegisterUiTypes(Registry& registry);

  Vec2 _referenceResolution{1080, 1920};
  float _matchWidthOrHeight = 0;

  std::uint64_t _version = 1;
  std::uint64_t _reportedVersion = 0;
};

}  // namespace tovel
