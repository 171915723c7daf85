/*
 * Computes a canvas's scale factor from the screen size, counting each setter call in _version so
 * a change can be noticed.
 */
#include "platform/ui/CanvasScaler.h"

#include <cmath>

#include <fmt/format.h>

namespace tovel {

void CanvasScaler::SetReferenceResolution(Vec2 resolution) {
  _referenceResolution = resolution;
  ++_version;
}

void CanvasScaler::SetMatchWidthOrHeight(float match) {
  _matchWidthOrHeight = match;
  ++_version;
}

float CanvasScaler::ScaleFactor(Vec2 screenSize) const {
  // The negated comparisons also catch NaN, and unusable values never reach the logarithms.
  if (Check().field || !(screenSize.x > 0) || !(screenSize.y > 0)) return 1;
  const float logWidth = std::log(screenSize.x / _referenceResolution.x);
  const float logHeight = std::log(screenSize.y / _referenceResolution.y);
  // At twice the reference width, the same height and match 0.5, this is exp(0.693 / 2), about
  // 1.414.
  return std::exp(logWidth + (logHeight - logWidth) * _matchWidthOrHeight);
}

CanvasScaler::Fault CanvasScaler::Check() const {
  const Vec2 r = _referenceResolution;
  if (!(r.x > 0) || !(r.y > 0) || !std::isfinite(r.x) || !std::isfinite(r.y)) {
    return {"_referenceResolution", fmt::format("[{}, {}] is not a positive size", r.x, r.y)};
  }
  const float m = _matchWidthOrHeight;
  if (!(m >= 0 && m <= 1)) {
    return {"_matchWidthOrHeight", fmt::format("{} lies outside 0..1", m)};
  }
  return {};
}

}  // namespace tovel
