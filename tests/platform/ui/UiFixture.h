#pragma once
// A headless runtime with the UI's types and its layout pass, helpers that build canvases,
// rectangles and controls in code and drive the pointer, and UiProbe, a component whose
// operations write down how they were called.

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/core/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/DragEvents.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollStrip.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiTypes.h"
#include "support/Harness.h"

namespace tovel::testing {

// Each operation adds "Name" or "Name:kind=value" to `calls`, and to `journal` when set (to see
// the order across several probes, each entry then starts with the probe's `tag`).
class UiProbe : public Component {
 public:
  void Hit() { Note("Hit"); }
  void HitString(const std::string& s) { Note("Hit:s=" + s); }
  void HitInt(int i) { Note(fmt::format("Hit:i={}", i)); }
  void HitFloat(float f) { Note(fmt::format("Hit:f={}", f)); }
  void HitObject(Object* o) { Note("Hit:o=" + (o ? o->GetName() : std::string("none"))); }
  void Begin() { Note("Begin"); }
  void End() { Note("End"); }

  static void Register(Registry& registry) {
    registry.Register<UiProbe>("UiProbe")
        .Operation("Hit", &UiProbe::Hit)
        .Operation("Hit", &UiProbe::HitString)
        .Operation("Hit", &UiProbe::HitInt)
        .Operation("Hit", &UiProbe::HitFloat)
        .Operation("Hit", &UiProbe::HitObject)
        .Operation("Begin", &UiProbe::Begin)
        .Operation("End", &UiProbe::End);
  }

  std::vector<std::string> calls;
  std::vector<std::string>* journal = nullptr;
  std::string tag;

 private:
  void Note(const std::string& entry) {
    calls.push_back(entry);
    if (journal) journal->push_back(tag + entry);
  }
};

inline UiCall CallOn(Object* target, std::string operation) {
  UiCall call;
  call.operation = std::move(operation);
  call.onSelf = target == nullptr;
  call.target = target;
  return call;
}

class UiTest : public RuntimeTest {
 protected:
  UiTest() {
    RegisterUiTypes(registry());
    UiProbe::Register(registry());
  }
  void TearDown() override {
    ui.reset();
    RuntimeTest::TearDown();
  }
  // A fresh runtime and layout, for tables of cases.
  void RestartUi() {
    ui.reset();  // it is plugged into the old runtime's frame
    RestartRuntime();
    ui = std::make_unique<UiLayout>(runtime());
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
  // A raycast-target box.
  UiRect& MakeTarget(std::string name, Component& parent, Vec2 corner, Vec2 size) {
    UiRect& rect = MakeBox(std::move(name), parent, corner, size);
    rect.SetRaycastTarget(true);
    return rect;
  }
  // A raycast-target box with an Image and a Button whose click calls "Hit" on a UiProbe of its
  // own object.
  Button& MakeButton(std::string name, Component& parent, Vec2 corner, Vec2 size) {
    Object& object = MakeTarget(std::move(name), parent, corner, size).GetObject();
    object.AddComponent<Image>();
    object.AddComponent<UiProbe>();
    Button& button = object.AddComponent<Button>();
    button.AddOnClick(CallOn(nullptr, "Hit"));
    return button;
  }
  static UiProbe& ProbeOf(const Component& c) { return *c.GetObject().GetComponent<UiProbe>(); }

  void SetScreen(int width, int height) {
    input().Push(InputEvent::ScreenSize(width, height));
    Step();
  }
  static Vec2 WorldXY(const Component& c) {
    const Vec3 p = c.GetObject().GetTransform().Position();
    return {p.x, p.y};
  }

  void Tap(Vec2 at) {
    MouseDown(at);
    MouseUp(at);
  }
  void TouchDown(int finger, Vec2 at) {
    input().Push(InputEvent::TouchDown(finger, at));
    Step();
  }
  void TouchMove(int finger, Vec2 at) {
    input().Push(InputEvent::TouchMove(finger, at));
    Step();
  }
  void TouchUp(int finger, Vec2 at) {
    input().Push(InputEvent::TouchUp(finger, at));
    Step();
  }

  int ContentErrorLines() const {
    int count = 0;
    for (const std::string& line : LogLines()) count += line.rfind("content error:", 0) == 0;
    return count;
  }

  std::unique_ptr<UiLayout> ui = std::make_unique<UiLayout>(runtime());
};

}  // namespace tovel::testing
