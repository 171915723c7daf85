#pragma once
// A horizontal scroll strip: a viewport rectangle (its own UiRect unless `_viewport` names
// another) and a content rectangle (`_content`) that the finger drags sideways. While the press
// that went down on the strip or below it drags (UiPointer), the content's anchored x is its x
// at the press plus the finger's horizontal movement since the press, in canvas units; the
// release stops it where it is. No inertia and no snapping: game code snaps, from the drag's
// end (a DragEvents on the strip's object is told of the begin and the end).
//
// A strip without content is one content error on `_content` at its first drag. The viewport
// is what the drawing clips the content to. Main thread only.

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/ui/UiRect.h"

namespace tovel {

class ScrollStrip : public Component {
 public:
  UiRect* Viewport() const;
  UiRect* Content() const { return _content.Get(); }
  void SetViewport(UiRect* viewport) { _viewport = viewport; }
  void SetContent(UiRect* content) { _content = content; }

  // Whether a drag is moving the content now.
  bool Dragging() const { return _dragging; }

  void OnDisable() override { _dragging = false; }

 private:
  friend class UiPointer;
  friend void RegisterUiTypes(class Registry& registry);

  void BeginDrag();
  // The finger is `dx` canvas units right of where the press went down.
  void DragTo(float dx);
  void EndDrag() { _dragging = false; }

  Ref<UiRect> _viewport;
  Ref<UiRect> _content;
  bool _dragging = false;
  float _startX = 0.0f;
  bool _reported = false;  // a missing content is reported once
};

}  // namespace tovel
