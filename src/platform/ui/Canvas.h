#pragma once
// A canvas: the root of a tree of UI rectangles, drawn over the 3D view. Its rectangle is the
// whole screen in canvas units: the screen's pixels divided by the scale factor of the
// CanvasScaler on the same object (1 without one). Canvas space has its origin at the canvas's
// bottom-left corner, x right, y up, like screen coordinates (ENGINE.md, input).
//
// The canvas's own transform is not moved by the layout: it is the origin of canvas space, so
// UI objects' world positions are canvas positions when the canvas sits at the world origin
// unrotated and unscaled, as scenes place it.
//
// Canvases with a higher sort order are on top (drawn later, hit first); a disabled canvas is
// neither drawn nor hit, but is still laid out, so enabling it shows it in place at once.
// Main thread only.

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/ui/UiRect.h"

namespace tovel {

class Canvas : public Component {
 public:
  std::int32_t SortOrder() const { return _sortOrder; }
  void SetSortOrder(std::int32_t order) { _sortOrder = order; }

  // The screen in canvas units as the last layout pass found it, and the scale factor from
  // canvas units to screen pixels.
  const CanvasRect& Rect() const { return _rect; }
  float ScaleFactor() const { return _scaleFactor; }
  // A screen point (pixels, bottom-left origin) in this canvas's units.
  Vec2 ScreenToCanvas(Vec2 screenPoint) const { return screenPoint / _scaleFactor; }

 private:
  friend class UiLayout;
  friend void RegisterUiTypes(Registry& registry);

  std::int32_t _sortOrder = 0;

  CanvasRect _rect;
  float _scaleFactor = 1;
  // What the rectangle was last computed from (UiLayout): the screen and the scaler.
  glm::ivec2 _laidScreen{0, 0};
  Id _laidScaler = 0;
  std::uint64_t _laidScalerVersion = 0;
};

}  // namespace tovel
