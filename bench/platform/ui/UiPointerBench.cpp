// The UI dispatch step's cost with a menu of N buttons in a scroll strip: a frame with the
// pointer up, a frame with a finger held still on a card, and a frame of a finger dragging the
// strip (the content and every card laid out again).

#include <benchmark/benchmark.h>

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollStrip.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiRect.h"

namespace tovel {
namespace {

UiRect& Box(World& world, const char* name, Object& parent, Vec2 corner, Vec2 size, bool target) {
  UiRect& rect = world.CreateObject(name, &parent).AddComponent<UiRect>();
  rect.SetAnchors({0, 0}, {0, 0});
  rect.SetPivot({0, 0});
  rect.SetAnchoredPosition(corner);
  rect.SetSizeDelta(size);
  rect.SetRaycastTarget(target);
  return rect;
}

void BuildMenu(World& world, int cards) {
  Object& canvas = world.CreateObject("Menu");
  canvas.AddComponent<Canvas>();
  UiRect& strip = Box(world, "Strip", canvas, {0, 500}, {1080, 800}, true);
  UiRect& content = Box(world, "Cards", strip.GetObject(), {0, 0}, {cards * 400.0f, 800}, false);
  strip.GetObject().AddComponent<ScrollStrip>().SetContent(&content);
  for (int i = 0; i < cards; ++i) {
    UiRect& card = Box(world, "Card", content.GetObject(), {i * 400.0f + 50, 50}, {300, 700}, true);
    card.GetObject().AddComponent<Image>();
    card.GetObject().AddComponent<Button>();
  }
}

enum class Pointer { Up, Held, Dragging };

void BM_UiDispatch(benchmark::State& state, Pointer pointer) {
  Runtime runtime(nullptr);
  UiLayout ui(runtime);
  BuildMenu(runtime.GetWorld(), static_cast<int>(state.range(0)));
  Input& input = runtime.GetInput();
  if (pointer != Pointer::Up) input.Push(InputEvent::TouchDown(1, {200, 900}));
  for (int i = 0; i < 3; ++i) runtime.RunFrame(1.0 / 60);
  if (pointer == Pointer::Dragging) input.Push(InputEvent::TouchMove(1, {300, 900}));
  runtime.RunFrame(1.0 / 60);
  float x = 300;
  for (auto _ : state) {
    if (pointer == Pointer::Dragging) {
      x = x == 300 ? 280 : 300;
      input.Push(InputEvent::TouchMove(1, {x, 900}));
    }
    runtime.RunFrame(1.0 / 60);
  }
  state.counters["cards"] = static_cast<double>(state.range(0));
}
BENCHMARK_CAPTURE(BM_UiDispatch, PointerUp, Pointer::Up)->Arg(10)->Arg(100);
BENCHMARK_CAPTURE(BM_UiDispatch, FingerHeld, Pointer::Held)->Arg(10)->Arg(100);
BENCHMARK_CAPTURE(BM_UiDispatch, FingerDragging, Pointer::Dragging)->Arg(10)->Arg(100);

}  // namespace
}  // namespace tovel
