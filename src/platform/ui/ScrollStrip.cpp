/*
 * Moves the content rectangle sideways during a drag: BeginDrag records its x, and DragTo places
 * it relative to that.
 */
#include "platform/ui/ScrollStrip.h"

#include "platform/core/ContentError.h"
#include "platform/core/Object.h"

namespace tovel {

UiRect* ScrollStrip::Viewport() const {
  UiRect* viewport = _viewport.Get();
  return viewport ? viewport : GetComponent<UiRect>();
}

void ScrollStrip::BeginDrag() {
  UiRect* content = _content.Get();
  if (!content) {
    if (!_reported) ReportContentError(*this, "_content", "the strip has no content to scroll");
    _reported = true;
    return;
  }
  _dragging = true;
  _startX = content->AnchoredPosition().x;
}

void ScrollStrip::DragTo(float dx) {
  UiRect* content = _content.Get();
  if (!_dragging || !content) return;
  const Vec2 at = content->AnchoredPosition();
  // Measured from the start, so repeated calls do not add up: from 10, a `dx` of -30 gives -20
  // however often it comes.
  if (at.x != _startX + dx) content->SetAnchoredPosition({_startX + dx, at.y});
}

}  // namespace tovel
