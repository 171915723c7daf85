/*
 * Sets the drag flag before running the bound operations, so they see the new state.
 */
#include "platform/ui/DragEvents.h"

namespace tovel {

void DragEvents::BeginDrag() {
  _dragging = true;
  InvokeCalls(*this, "_onBeginDrag", _onBeginDrag);
}

void DragEvents::EndDrag() {
  _dragging = false;
  InvokeCalls(*this, "_onEndDrag", _onEndDrag);
}

}  // namespace tovel
