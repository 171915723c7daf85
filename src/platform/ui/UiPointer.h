#pragma once
// Routes the pointer to the UI once a frame, in the UI dispatch step right after the layout pass
// (UiLayout runs both). The pointer is the first touch, or the mouse's primary button when no
// touch pressed first. Its press goes to the topmost raycast target under it (UiLayout::HitTest);
// from there the nearest enabled Button on that object or above it takes the click, and the
// nearest object above it with an enabled ScrollStrip or DragEvents takes the drag. A canvas's
// object ends that walk upwards.
//
// - A press that moves more than kDragThreshold canvas units from where it went down becomes a
//   drag: the drag target's DragEvents fire their begin (then their end at the release or a
//   cancelled touch) and its ScrollStrip moves its content. A drag clicks nothing, so a press
//   on a button inside a strip that drags the strip does not click the button.
// - A press that ends over the button it began on clicks it, if the button is interactable and
//   still enabled; one that ends elsewhere (on another button, off it) clicks neither.
// - The pressed tint shows while the press is on its button and the pointer over it.
// - A non-interactable button still takes the press (nothing below it gets it) and does
//   nothing. Disabled canvases, inactive objects and disabled components take nothing.
//
// The press belongs to the finger (or button) that made it until that one is released: other
// fingers are ignored meanwhile. The raw input is left as it is; gameplay still reads every
// press. While nothing is pressed a frame costs nothing; a held pointer hit-tests only when it
// moved, into buffers that are reused. Main thread only.

#include <vector>

#include "platform/core/Handle.h"
#include "platform/math/Math.h"

namespace tovel {

class Button;
class DragEvents;
class Input;
class ScrollStrip;
class UiLayout;
class UiRect;

class UiPointer {
 public:
  static constexpr float kDragThreshold = 10.0f;  // canvas units

  // One frame's routing of `input`. Returns whether it called or moved anything, so the layout
  // can run again before Update reads positions.
  bool Route(UiLayout& layout, const Input& input);

 private:
  enum class Source { None, Mouse, Touch };

  void Press(UiLayout& layout, Vec2 at);
  bool Move(UiLayout& layout, Vec2 at);
  bool Release(UiLayout& layout, Vec2 at, bool cancelled);
  // The button under `at` that would take a click, or null.
  Button* ButtonAt(UiLayout& layout, Vec2 at);

  Source _source = Source::None;
  int _finger = -1;
  Vec2 _start{0, 0};  // screen pixels
  Vec2 _last{0, 0};
  float _scale = 1.0f;  // pixels per canvas unit of the pressed target's canvas
  bool _dragging = false;
  Ref<Button> _button;
  Ref<ScrollStrip> _strip;
  Ref<DragEvents> _drag;
  std::vector<UiRect*> _hits;
};

}  // namespace tovel
