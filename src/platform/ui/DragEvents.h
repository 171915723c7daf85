#pragma once
// Bound operations for the start and the end of a drag on a UI rectangle (UiCall.h): a press
// on the object or below it that moves beyond UiPointer::kDragThreshold calls `_onBeginDrag`;
// its release (or a cancelled touch) calls `_onEndDrag`. A ScrollStrip on the same object moves
// its content meanwhile. Routing is UiPointer's. Main thread only.

#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/UiCall.h"

namespace tovel {

class DragEvents : public Component {
 public:
  // Whether a drag that began here has not ended yet.
  bool Dragging() const { return _dragging; }

  void AddOnBeginDrag(UiCall call) { _onBeginDrag.push_back(std::move(call)); }
  void AddOnEndDrag(UiCall call) { _onEndDrag.push_back(std::move(call)); }

  void OnDisable() override { _dragging = false; }

 private:
  friend class UiPointer;
  friend void RegisterUiTypes(class Registry& registry);

  void BeginDrag();
  void EndDrag();

  std::vector<UiCall> _onBeginDrag;
  std::vector<UiCall> _onEndDrag;
  bool _dragging = false;
};

}  // namespace tovel
