/*
 * Follows one press at a time from down to up and turns it into a click or a drag. While `_source`
 * is None, Route looks for a new press and Press stores its button and drag targets in handles. On
 * later frames the same source leads to Move, which decides between tint and drag, and at last to
 * Release, which clears the state and then fires the click or the drag's end. The hit tests share
 * `_hits`, so its contents last only until the next one.
 */
#include "platform/ui/UiPointer.h"

#include <algorithm>

#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DragEvents.h"
#include "platform/ui/ScrollStrip.h"
#include "platform/ui/UiLayout.h"

namespace tovel {

namespace {

template <class T>
T* LiveOn(const Object& object) {
  // A disabled T is passed over, not taken as the answer, so a later enabled one on the same
  // object is still found.
  for (std::size_t i = 0; i < object.ComponentCount(); ++i) {
    auto* found = dynamic_cast<T*>(&object.GetComponentAt(i));
    if (found && found->IsActiveAndEnabled()) return found;
  }
  return nullptr;
}

// From the hit object upwards, as far as its canvas's object: the first object `takes` accepts.
template <class Takes>
Object* Nearest(Object& hit, Takes takes) {
  for (Transform* t = &hit.GetTransform(); t; t = t->GetParent()) {
    Object& object = t->GetObject();
    // `takes` is asked before the canvas test, so the canvas's own object can still be accepted.
    if (takes(object)) return &object;
    if (object.GetComponent<Canvas>()) break;
  }
  return nullptr;
}

Button* NearestButton(Object& hit) {
  Object* on = Nearest(hit, [](const Object& o) { return LiveOn<Button>(o) != nullptr; });
  return on ? LiveOn<Button>(*on) : nullptr;
}

// One object supplies both drag roles: a strip on a child hides DragEvents on its parent, as the
// walk stops at the first object with either.
Object* NearestDragTarget(Object& hit) {
  return Nearest(hit, [](const Object& o) {
    return LiveOn<ScrollStrip>(o) != nullptr || LiveOn<DragEvents>(o) != nullptr;
  });
}

}  // namespace

bool UiPointer::Route(UiLayout& layout, const Input& input) {
  switch (_source) {
    case Source::None:
      // Only the touch at index 0 starts a press, and only in its Began frame; a finger already
      // down when the last press ended is not picked up.
      if (input.TouchCount() > 0 && input.GetTouch(0).phase == TouchPhase::Began) {
        _source = Source::Touch;
        _finger = input.GetTouch(0).fingerId;
        Press(layout, input.GetTouch(0).position);
      } else if (input.GetMouseButtonDown(0)) {
        _source = Source::Mouse;
        Press(layout, input.MousePosition());
      }
      return false;  // a press calls nothing yet
    case Source::Touch:
      for (int i = 0; i < input.TouchCount(); ++i) {
        const Touch& touch = input.GetTouch(i);
        if (touch.fingerId != _finger) continue;
        if (touch.phase == TouchPhase::Ended) return Release(layout, touch.position, false);
        if (touch.phase == TouchPhase::Canceled) return Release(layout, touch.position, true);
        return Move(layout, touch.position);
      }
      return Release(layout, _last, true);  // the finger is gone without an end
    case Source::Mouse:
      if (input.GetMouseButtonUp(0)) return Release(layout, input.MousePosition(), false);
      if (input.GetMouseButton(0)) return Move(layout, input.MousePosition());
      // Neither up nor held: the release was missed, so the press is cancelled and clicks nothing.
      return Release(layout, _last, true);
  }
  return false;
}

void UiPointer::Press(UiLayout& layout, Vec2 at) {
  _start = _last = at;
  _scale = 1.0f;
  _dragging = false;
  _button = nullptr;
  _strip = nullptr;
  _drag = nullptr;
  layout.HitTest(at, _hits);
  if (_hits.empty()) return;
  Object& top = _hits[0]->GetObject();
  if (const Canvas* canvas = top.GetComponentInParent<Canvas>()) {
    // The floor keeps Move from dividing by a zero scale.
    _scale = std::max(canvas->ScaleFactor(), 1e-6f);
  }
  if (Button* button = NearestButton(top)) {
    _button = button;
    if (button->Interactable()) button->SetPressed(true);
  }
  if (Object* target = NearestDragTarget(top)) {
    _strip = LiveOn<ScrollStrip>(*target);
    _drag = LiveOn<DragEvents>(*target);
  }
}

bool UiPointer::Move(UiLayout& layout, Vec2 at) {
  if (at == _last) return false;
  _last = at;
  bool acted = false;
  if (!_dragging) {
    // With a scale of 2, 20 pixels are 10 canvas units and still a press; 21 pixels are 10.5 and
    // start a drag.
    if (glm::length(at - _start) / _scale <= kDragThreshold) {
      if (Button* button = _button.Get()) {
        button->SetPressed(button->Interactable() && ButtonAt(layout, at) == button);
      }
      return false;
    }
    _dragging = true;
    if (Button* button = _button.Get()) button->SetPressed(false);
    _button = nullptr;
    // The strip first, so operations the drag's begin calls find it dragging.
    if (ScrollStrip* strip = _strip.Get(); strip && strip->IsActiveAndEnabled()) {
      strip->BeginDrag();
    }
    if (DragEvents* drag = _drag.Get(); drag && drag->IsActiveAndEnabled()) {
      drag->BeginDrag();
      acted = true;
    }
  }
  if (ScrollStrip* strip = _strip.Get(); strip && strip->Dragging()) {
    // The offset is the whole way from the press point, not the step since the last frame: from x
    // 200 to 300 at scale 2 it is 50.
    strip->DragTo((at.x - _start.x) / _scale);
    acted = true;
  }
  return acted;
}

bool UiPointer::Release(UiLayout& layout, Vec2 at, bool cancelled) {
  // The release position counts as a last move, so a pointer that passes the threshold in its
  // final frame begins and ends a drag here and does not click.
  bool acted = cancelled ? false : Move(layout, at);
  // The press is over before anything is called: an operation may start anything.
  _source = Source::None;
  _finger = -1;
  Button* button = _button.Get();
  ScrollStrip* strip = _strip.Get();
  DragEvents* drag = _drag.Get();
  const bool dragging = _dragging;
  _button = nullptr;
  _strip = nullptr;
  _drag = nullptr;
  _dragging = false;
  if (dragging) {
    if (strip) strip->EndDrag();
    if (drag && drag->IsActiveAndEnabled() && drag->Dragging()) {
      drag->EndDrag();
      acted = true;
    }
  } else if (button) {
    const bool over = !cancelled && ButtonAt(layout, at) == button;
    button->SetPressed(false);
    // Asked again at the release, since the button may have been switched off while held.
    if (over && button->Interactable() && button->IsActiveAndEnabled()) {
      button->Click();
      acted = true;
    }
  }
  return acted;
}

Button* UiPointer::ButtonAt(UiLayout& layout, Vec2 at) {
  layout.HitTest(at, _hits);
  return _hits.empty() ? nullptr : NearestButton(_hits[0]->GetObject());
}

}  // namespace tovel
