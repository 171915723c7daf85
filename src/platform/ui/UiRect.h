#pragma once
// A rectangle of the UI, laid out inside its parent's rectangle (the canvas's rectangle for a
// direct child of a canvas). All values are canvas units (see Canvas.h).
//
// - The anchors are fractions of the parent's rectangle, (0, 0) its bottom-left corner and
//   (1, 1) its top-right; equal anchors pin a point, different ones stretch with the parent.
// - The size is the anchors' span in the parent plus the size delta.
// - The pivot is a fraction of this rectangle; the anchored position is the pivot's offset from
//   the point of the anchors' span that the pivot fraction names.
//
// UiLayout computes the rectangle and moves the object's transform to the pivot, in canvas
// space, so world positions of UI objects are canvas positions. Change the values through the
// setters: each advances the version that tells the layout this rectangle needs laying out.
// Main thread only.

#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/math/Math.h"

namespace tovel {

class Registry;
void RegisterUiTypes(Registry& registry);

// An axis-aligned rectangle in canvas units: its bottom-left corner, its size, and the point
// its object's transform sits at (a rectangle's pivot; a canvas's origin).
struct CanvasRect {
  Vec2 min{0, 0};
  Vec2 size{0, 0};
  Vec2 pivot{0, 0};

  Vec2 Max() const { return min + size; }
  // Half-open, so a point on the edge two neighbours share belongs to one of them.
  bool Contains(Vec2 point) const {
    return point.x >= min.x && point.y >= min.y && point.x < min.x + size.x &&
           point.y < min.y + size.y;
  }
};

// The values a rectangle is laid out from.
struct RectValues {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};
};

// The layout rule: the rectangle these values give inside `parent`.
CanvasRect LayOutRect(const RectValues& values, const CanvasRect& parent);

class UiRect : public Component {
 public:
  Vec2 AnchorMin() const { return _anchorMin; }
  Vec2 AnchorMax() const { return _anchorMax; }
  Vec2 Pivot() const { return _pivot; }
  Vec2 AnchoredPosition() const { return _anchoredPosition; }
  Vec2 SizeDelta() const { return _sizeDelta; }
  bool RaycastTarget() const { return _raycastTarget; }

  void SetAnchors(Vec2 anchorMin, Vec2 anchorMax);
  void SetPivot(Vec2 pivot);
  void SetAnchoredPosition(Vec2 position);
  void SetSizeDelta(Vec2 sizeDelta);
  void SetRaycastTarget(bool on) { _raycastTarget = on; }

  // Advances with every change of the values above that moves or resizes the rectangle.
  std::uint64_t Version() const { return _version; }

  // The rectangle as the last layout pass left it, in canvas units, and whether a pass has
  // laid it out at all (a rectangle under no canvas never is).
  const CanvasRect& Laid() const { return _laid; }
  bool IsLaidOut() const { return _laidVersion != 0; }

  RectValues Values() const {
    return {_anchorMin, _anchorMax, _pivot, _anchoredPosition, _sizeDelta};
  }
  // The rectangle inside `parent`; values that Check refuses are first made usable (anchors
  // clamped into 0..1 and put in order, values that are not finite taken as their defaults,
  // a negative size as 0 about the pivot), so a faulty rectangle still lands somewhere sane.
  CanvasRect Compute(const CanvasRect& parent) const;

  // What is wrong with the values as a scene gave them, naming the field, or empty. Anchors
  // must lie in 0..1 with min not above max, every value must be finite, and the size the
  // rectangle gets inside `parent` must not be negative.
  struct Fault {
    const char* field = nullptr;
    std::string what;
  };
  Fault Check(const CanvasRect& parent) const;

 private:
  friend class UiLayout;
  friend void RegisterUiTypes(Registry& registry);

  void Touch() { ++_version; }

  Vec2 _anchorMin{0.5f, 0.5f};
  Vec2 _anchorMax{0.5f, 0.5f};
  Vec2 _pivot{0.5f, 0.5f};
  Vec2 _anchoredPosition{0, 0};
  Vec2 _sizeDelta{100, 100};
  bool _raycastTarget = false;

  // Starts at 1 so that a rectangle no pass has seen differs from what was laid (0).
  std::uint64_t _version = 1;
  std::uint64_t _laidVersion = 0;
  std::uint64_t _reportedVersion = 0;  // a fault is reported once per version of the values
  Id _laidParent = 0;                  // the parent object it was laid out in
  CanvasRect _laid;
};

}  // namespace tovel
