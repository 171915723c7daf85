#pragma once
// A headless runtime with the UI's types and its layout pass, and helpers that build canvases
// and rectangles in code.

#include <memory>
#include <string>

#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiTypes.h"
#include "support/Harness.h"

namespace tovel::testing {

class UiTest : public RuntimeTest {
 protected:
  UiTest() { RegisterUiTypes(registry()); }
  void TearDown() override {
    ui.reset();
    RuntimeTest::TearDown();
  }

  Canvas& MakeCanvas(std::string name, int sortOrder = 0) {
    Canvas& canvas = Make(std::move(name)).AddComponent<Canvas>();
    canvas.SetSortOrder(sortOrder);
    return canvas;
  }
  UiRect& MakeRect(std::string name, Component& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                   Vec2 position, Vec2 sizeDelta) {
    UiRect& rect = Make(std::move(name), &parent.GetObject()).AddComponent<UiRect>();
    rect.SetAnchors(anchorMin, anchorMax);
    rect.SetPivot(pivot);
    rect.SetAnchoredPosition(position);
    rect.SetSizeDelta(sizeDelta);
    return rect;
  }
  // A rectangle of this size with its bottom-left corner at `corner` of its parent's.
  UiRect& MakeBox(std::string name, Component& parent, Vec2 corner, Vec2 size) {
    return MakeRect(std::move(name), parent, {0, 0}, {0, 0}, {0, 0}, corner, size);
  }
  void SetScreen(int width, int height) {
    input().Push(InputEvent::ScreenSize(width, height));
    Step();
  }
  static Vec2 WorldXY(const Component& c) {
    const Vec3 p = c.GetObject().GetTransform().Position();
    return {p.x, p.y};
  }

  std::unique_ptr<UiLayout> ui = std::make_unique<UiLayout>(runtime());
};

}  // namespace tovel::testing
