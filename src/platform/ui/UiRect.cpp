/*
 * Turns anchors, pivot, position and size delta into a rectangle inside the parent's. LayOutRect
 * is the bare arithmetic, Check finds the first value that makes its result unusable, and Compute
 * repairs such values before using the same arithmetic. The setters store what they get unchecked
 * and advance the version.
 */
#include "platform/ui/UiRect.h"

#include <cmath>
#include <initializer_list>
#include <iterator>

#include <fmt/format.h>
#include <glm/common.hpp>

namespace tovel {

namespace {

bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

void UiRect::SetAnchors(Vec2 anchorMin, Vec2 anchorMax) {
  _anchorMin = anchorMin;
  _anchorMax = anchorMax;
  Touch();
}

void UiRect::SetPivot(Vec2 pivot) {
  _pivot = pivot;
  Touch();
}

void UiRect::SetAnchoredPosition(Vec2 position) {
  _anchoredPosition = position;
  Touch();
}

void UiRect::SetSizeDelta(Vec2 sizeDelta) {
  _sizeDelta = sizeDelta;
  Touch();
}

// In a parent 200 wide starting at 0, x anchors 0 and 1, size delta -20, pivot 0.5 and position 0
// give width 180, pivot 100 and min 10: a margin of 10 on both sides.
CanvasRect LayOutRect(const RectValues& v, const CanvasRect& parent) {
  const Vec2 spanMin = parent.min + v.anchorMin * parent.size;
  const Vec2 spanMax = parent.min + v.anchorMax * parent.size;
  CanvasRect rect;
  rect.size = spanMax - spanMin + v.sizeDelta;
  const Vec2 pivotAt = spanMin + (spanMax - spanMin) * v.pivot + v.anchoredPosition;
  rect.min = pivotAt - rect.size * v.pivot;
  rect.pivot = pivotAt;
  return rect;
}

CanvasRect UiRect::Compute(const CanvasRect& parent) const {
  if (!Check(parent).field) return LayOutRect(Values(), parent);
  const RectValues defaults;
  RectValues v = Values();
  Vec2* fields[] = {&v.anchorMin, &v.anchorMax, &v.pivot, &v.anchoredPosition, &v.sizeDelta};
  const Vec2 fallbacks[] = {defaults.anchorMin, defaults.anchorMax, defaults.pivot,
                            defaults.anchoredPosition, defaults.sizeDelta};
  // Done before the clamps, because comparisons with NaN are false and clamping would not reliably
  // remove one.
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    if (!Finite(*fields[i])) *fields[i] = fallbacks[i];
  }
  v.anchorMin = glm::clamp(v.anchorMin, Vec2(0), Vec2(1));
  // Anchors out of order collapse onto the minimum: 0.8 and 0.3 become 0.8 and 0.8.
  v.anchorMax = glm::max(glm::clamp(v.anchorMax, Vec2(0), Vec2(1)), v.anchorMin);
  CanvasRect rect = LayOutRect(v, parent);
  rect.size = glm::max(rect.size, Vec2(0));
  // The pivot stays put and the corner follows the new size: a width of -40 with pivot 0.5 had put
  // min 20 past the pivot, and width 0 puts it on the pivot.
  rect.min = rect.pivot - rect.size * v.pivot;
  return rect;
}

UiRect::Fault UiRect::Check(const CanvasRect& parent) const {
  struct Named {
    const char* field;
    Vec2 value;
  };
  const Named values[] = {{"_anchorMin", _anchorMin},
                          {"_anchorMax", _anchorMax},
                          {"_pivot", _pivot},
                          {"_anchoredPosition", _anchoredPosition},
                          {"_sizeDelta", _sizeDelta}};
  // Finiteness comes first, since NaN would slip through the range tests below.
  for (const Named& v : values) {
    if (!Finite(v.value)) return {v.field, "not a finite number"};
  }
  // Only the anchors are held to 0..1; a pivot outside it is accepted.
  for (const Named& v : {values[0], values[1]}) {
    if (v.value.x < 0 || v.value.x > 1 || v.value.y < 0 || v.value.y > 1) {
      return {v.field, fmt::format("[{}, {}] lies outside 0..1: anchors are fractions of the "
                                   "parent's rectangle",
                                   v.value.x, v.value.y)};
    }
  }
  if (_anchorMin.x > _anchorMax.x || _anchorMin.y > _anchorMax.y) {
    return {"_anchorMax", fmt::format("[{}, {}] is below _anchorMin [{}, {}] on an axis",
                                      _anchorMax.x, _anchorMax.y, _anchorMin.x, _anchorMin.y)};
  }
  // The result depends on the parent: anchors 0 and 1 with delta -50 give 50 in a parent 100 wide,
  // but -10 in one 40 wide.
  const Vec2 size = LayOutRect(Values(), parent).size;
  if (size.x < 0 || size.y < 0) {
    return {"_sizeDelta", fmt::format("gives a negative size [{}, {}]", size.x, size.y)};
  }
  return {};
}

}  // namespace tovel
