// The UI dispatch step's cost with a menu of N buttons in a scroll strip: a frame with the
// pointer up, a frame with a finger held still on a card, and a frame of a finger dragging the
// strip (the content and every card laid out again). BM_UiFrameAnimated adds 50 animators that
// fade, move and scale 50 of the cards all the time: a whole headless frame of layout, routing
// and animation.

#include <benchmark/benchmark.h>

#include "platform/anim/AnimTypes.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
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

// A looping second of a card pulsing: its alpha, its size and its scale.
constexpr const char* kPulse = R"({
  "clips": [{"name": "Pulse", "length": 1, "curves": [
    {"path": "", "property": "alpha", "keys": [
      {"time": 0, "value": 1}, {"time": 0.5, "value": 0.4}, {"time": 1, "value": 1}]},
    {"path": "", "property": "size", "keys": [
      {"time": 0, "value": [300, 700], "interp": "ease"}, {"time": 0.5, "value": [320, 720]},
      {"time": 1, "value": [300, 700]}]},
    {"path": "", "property": "scale", "keys": [
      {"time": 0, "value": [1, 1, 1]}, {"time": 0.5, "value": [1.05, 1.05, 1]},
      {"time": 1, "value": [1, 1, 1]}]}]}],
  "layers": [{"name": "Base Layer", "default": "Pulse",
              "states": [{"name": "Pulse", "clip": "Pulse", "loop": true}]}]})";

void Animate(World& world, int animators) {
  std::string error;
  std::shared_ptr<const AnimatorController> pulse = AnimatorController::Parse(kPulse, error);
  int added = 0;
  for (Object* object : world.HierarchyOrder()) {
    if (added == animators) break;
    if (object->GetName() != "Card") continue;
    object->AddComponent<Animator>().SetController(pulse);
    ++added;
  }
}

void RunMenu(benchmark::State& state, Pointer pointer, int animators) {
  Runtime runtime(nullptr);
  UiLayout ui(runtime);
  InstallAnimatorStage(runtime);
  BuildMenu(runtime.GetWorld(), static_cast<int>(state.range(0)));
  Animate(runtime.GetWorld(), animators);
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
  state.counters["animators"] = animators;
}

void BM_UiDispatch(benchmark::State& state, Pointer pointer) { RunMenu(state, pointer, 0); }
void BM_UiFrameAnimated(benchmark::State& state, Pointer pointer) { RunMenu(state, pointer, 50); }
BENCHMARK_CAPTURE(BM_UiDispatch, PointerUp, Pointer::Up)->Arg(10)->Arg(100);
BENCHMARK_CAPTURE(BM_UiDispatch, FingerHeld, Pointer::Held)->Arg(10)->Arg(100);
BENCHMARK_CAPTURE(BM_UiDispatch, FingerDragging, Pointer::Dragging)->Arg(10)->Arg(100);
BENCHMARK_CAPTURE(BM_UiFrameAnimated, PointerUp, Pointer::Up)->Arg(100);
BENCHMARK_CAPTURE(BM_UiFrameAnimated, FingerDragging, Pointer::Dragging)->Arg(100);

}  // namespace
}  // namespace tovel
