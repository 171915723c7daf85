#pragma once
// The UI of one runtime: lays out the rectangles of every canvas, finds the rectangles under
// a screen point and routes the pointer to buttons, drag events and scroll strips (UiPointer).
// Created by the program next to the runtime (and destroyed before it); it plugs both into the
// frame's UI dispatch step (step 6): the layout pass first, so presses are routed to where the
// rectangles are now, then the routing, then the pass again when the routing called or moved
// anything, so Update reads positions as they stand. Main thread only.
//
// A pass lays out only what changed. A canvas's rectangle is recomputed when the screen size
// (from Input) or its scaler's values changed, or a scaler came or went. A rectangle is
// recomputed when its parent's rectangle was, when one of its values changed (its version), or
// when it moved to another parent. Activation and sort order change nothing in the layout:
// inactive objects and disabled canvases are laid out too, so showing them needs no pass.
//
// A rectangle is laid out only when its parent is a canvas's object or has a rectangle itself;
// a plain object in between cuts its subtree off the layout. A canvas below another canvas is a
// root of its own. The layout sets the local position's x and y to the pivot's offset from the
// parent's pivot (a canvas's origin), leaving z, rotation and scale alone; a transform moved by
// code stays where it was put until its rectangle is laid out again.
//
// A scene's Awake and Start hooks run before its first pass (steps 3 and 4 of the frame): one
// that reads UI positions then calls UiLayout::Current()->LayOut() first.
//
// Values a scene gave that a rectangle or a scaler refuses (see their Check) are reported as a
// content error once per change of the values, and laid out as made usable.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/math/Math.h"
#include "platform/ui/UiPointer.h"
#include "platform/ui/UiRect.h"

namespace tovel {

class Canvas;
class Runtime;
class Transform;

class UiLayout {
 public:
  explicit UiLayout(Runtime& runtime);
  ~UiLayout();  // unplugs the stage
  UiLayout(const UiLayout&) = delete;
  UiLayout& operator=(const UiLayout&) = delete;

  // The layout of the current runtime; null when the program made none.
  static UiLayout* Current();

  // One layout pass; the frame runs it, and it is safe to call again at any time (a second call
  // with nothing changed computes nothing).
  void LayOut();
  // How many rectangles (canvases included) the last pass computed.
  int LastPassComputed() const { return _computed; }

  // The raycast-target rectangles that contain `screenPoint` (pixels, bottom-left origin),
  // topmost first: canvases by sort order, higher first, equal orders later in hierarchy
  // order first; within a canvas later in hierarchy order first (a child above its parent).
  // Disabled canvases, disabled rectangles and objects inactive in hierarchy are skipped.
  // Lays out what changed first. The pointers are for this frame only.
  std::vector<UiRect*> HitTest(Vec2 screenPoint);
  // The same into `hits` (cleared first), reusing this layout's buffers: no allocation once they
  // have grown.
  void HitTest(Vec2 screenPoint, std::vector<UiRect*>& hits);

  // The UI dispatch step: the layout pass and the pointer's routing.
  void Dispatch();

 private:
  void RefreshCanvases();
  void LayOutCanvas(Canvas& canvas, glm::ivec2 screen);
  void LayOutChildren(Transform& parent, const CanvasRect& parentRect, bool parentChanged);
  static void CollectHits(Transform& parent, Vec2 point, std::vector<UiRect*>& hits);

  Runtime& _runtime;
  UiPointer _pointer;
  std::vector<Ref<Canvas>> _canvases;  // every canvas, in hierarchy order
  std::uint64_t _orderVersion = ~std::uint64_t(0);
  int _computed = 0;
  std::vector<std::pair<Canvas*, std::size_t>> _live;  // HitTest's canvases, reused
  std::vector<UiRect*> _inCanvas;                      // HitTest's hits in one canvas, reused
};

}  // namespace tovel
