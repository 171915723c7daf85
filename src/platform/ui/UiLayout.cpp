/*
 * Computes the rectangle of each canvas and of the UI objects below it, and answers which of them
 * lie under a screen point. Dispatch runs once plugged into the runtime's UI stage: LayOut
 * refreshes the canvas list and walks each tree from the top, then the pointer is routed. Parents
 * must be computed before children, since each rectangle is derived from its parent's. Versions
 * and ids stored on the canvases and rectangles tell a pass what it can skip.
 */
#include "platform/ui/UiLayout.h"

#include <algorithm>
#include <utility>

#include "platform/core/ContentError.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"

namespace tovel {

UiLayout::UiLayout(Runtime& runtime) : _runtime(runtime) {
  // The stage keeps a pointer to this object, so the layout has to stay at one address until its
  // destructor empties the stage.
  _runtime.Stages().uiDispatch = [this] { Dispatch(); };
  _runtime.Services().ui = this;
}

UiLayout::~UiLayout() {
  _runtime.Stages().uiDispatch = nullptr;
  // Left alone when another layout has taken the place since.
  if (_runtime.Services().ui == this) _runtime.Services().ui = nullptr;
}

void UiLayout::Dispatch() {
  LayOut();
  if (_pointer.Route(*this, _runtime.GetInput())) LayOut();
}

UiLayout* UiLayout::Current() {
  Runtime* runtime = Runtime::Current();
  return runtime ? runtime->Services().ui : nullptr;
}

void UiLayout::RefreshCanvases() {
  World& world = _runtime.GetWorld();
  // The hierarchy is searched again only after its order version moved. Disabled canvases are
  // listed as well; HitTest filters them itself.
  if (world.OrderVersion() == _orderVersion) return;
  _orderVersion = world.OrderVersion();
  _canvases.clear();
  for (Object* object : world.HierarchyOrder()) {
    if (Canvas* canvas = object->GetComponent<Canvas>()) _canvases.emplace_back(canvas);
  }
}

void UiLayout::LayOut() {
  // Each pass starts from zero, so after a second pass, or one made by HitTest, the count covers
  // that pass alone.
  _computed = 0;
  RefreshCanvases();
  const glm::ivec2 screen = _runtime.GetInput().ScreenSize();
  for (const Ref<Canvas>& ref : _canvases) {
    if (Canvas* canvas = ref.Get()) LayOutCanvas(*canvas, screen);
  }
}

void UiLayout::LayOutCanvas(Canvas& canvas, glm::ivec2 screen) {
  CanvasScaler* scaler = canvas.GetComponent<CanvasScaler>();
  if (scaler && scaler->_reportedVersion != scaler->_version) {
    scaler->_reportedVersion = scaler->_version;
    const CanvasScaler::Fault fault = scaler->Check();
    if (fault.field) ReportContentError(*scaler, fault.field, fault.what);
  }
  // An id of 0 stands for no scaler. Comparing versions alone would miss one scaler replaced by
  // another at the same version.
  const Id scalerId = scaler ? scaler->GetId() : 0;
  const std::uint64_t scalerVersion = scaler ? scaler->_version : 0;
  // A minimised window's empty screen keeps the last layout.
  const bool changed = screen.x > 0 && screen.y > 0 &&
                       (screen != canvas._laidScreen || scalerId != canvas._laidScaler ||
                        scalerVersion != canvas._laidScalerVersion);
  if (changed) {
    canvas._laidScreen = screen;
    canvas._laidScaler = scalerId;
    canvas._laidScalerVersion = scalerVersion;
    const Vec2 pixels(screen);
    canvas._scaleFactor = scaler ? scaler->ScaleFactor(pixels) : 1.0f;
    // A 1920 x 1080 screen at factor 1.5 gives a canvas of 1280 x 720 units, with its pivot at the
    // bottom-left corner.
    canvas._rect = CanvasRect{{0, 0}, pixels / canvas._scaleFactor, {0, 0}};
    ++_computed;
  }
  // Walked even when the canvas itself is unchanged, since a rectangle further down may have a new
  // version.
  LayOutChildren(canvas.GetTransform(), canvas._rect, changed);
}

void UiLayout::LayOutChildren(Transform& parent, const CanvasRect& parentRect, bool parentChanged) {
  const Id parentId = parent.GetObject().GetId();
  for (std::size_t i = 0; i < parent.ChildCount(); ++i) {
    Transform& child = parent.GetChild(i);
    Object& object = child.GetObject();
    if (object.GetComponent<Canvas>()) continue;  // a root of its own
    UiRect* rect = object.GetComponent<UiRect>();
    if (!rect) continue;
    const bool changed =
        parentChanged || rect->_version != rect->_laidVersion || rect->_laidParent != parentId;
    if (changed) {
      // Kept apart from `_laidVersion`, so a parent's resize recomputes the rectangle without
      // reporting the same values again.
      if (rect->_reportedVersion != rect->_version) {
        rect->_reportedVersion = rect->_version;
        const UiRect::Fault fault = rect->Check(parentRect);
        if (fault.field) ReportContentError(*rect, fault.field, fault.what);
      }
      rect->_laid = rect->Compute(parentRect);
      rect->_laidVersion = rect->_version;
      rect->_laidParent = parentId;
      // A pivot at (300, 200) under a parent pivot at (100, 50) gives the local position (200,
      // 150).
      const Vec2 offset = rect->_laid.pivot - parentRect.pivot;
      const Vec3 local = child.LocalPosition();
      if (local.x != offset.x || local.y != offset.y) {
        child.SetLocalPosition({offset.x, offset.y, local.z});
      }
      ++_computed;
    }
    LayOutChildren(child, rect->_laid, changed);
  }
}

std::vector<UiRect*> UiLayout::HitTest(Vec2 screenPoint) {
  std::vector<UiRect*> hits;
  HitTest(screenPoint, hits);
  return hits;
}

void UiLayout::HitTest(Vec2 screenPoint, std::vector<UiRect*>& hits) {
  LayOut();
  hits.clear();
  _live.clear();
  for (std::size_t i = 0; i < _canvases.size(); ++i) {
    Canvas* canvas = _canvases[i].Get();
    if (canvas && canvas->IsActiveAndEnabled()) _live.emplace_back(canvas, i);
  }
  // The index is the canvas's place in hierarchy order and is unique, so no two entries tie and a
  // plain sort is enough.
  std::sort(_live.begin(), _live.end(), [](const auto& a, const auto& b) {
    if (a.first->SortOrder() != b.first->SortOrder()) {
      return a.first->SortOrder() > b.first->SortOrder();
    }
    return a.second > b.second;
  });
  for (const auto& [canvas, index] : _live) {
    _inCanvas.clear();
    // The point is converted for each canvas, as scale factors can differ. Hits arrive parents
    // first and are added in reverse, which puts the topmost in front.
    CollectHits(canvas->GetTransform(), canvas->ScreenToCanvas(screenPoint), _inCanvas);
    hits.insert(hits.end(), _inCanvas.rbegin(), _inCanvas.rend());
  }
}

// In hierarchy order, along the same tree the layout walks, through active objects only.
void UiLayout::CollectHits(Transform& parent, Vec2 point, std::vector<UiRect*>& hits) {
  for (std::size_t i = 0; i < parent.ChildCount(); ++i) {
    Transform& child = parent.GetChild(i);
    Object& object = child.GetObject();
    if (!object.ActiveInHierarchy() || object.GetComponent<Canvas>()) continue;
    UiRect* rect = object.GetComponent<UiRect>();
    if (!rect) continue;
    // A rectangle that fails this test does not end the walk, because a child may reach outside
    // its parent.
    if (rect->IsEnabled() && rect->RaycastTarget() && rect->IsLaidOut() &&
        rect->Laid().Contains(point)) {
      hits.push_back(rect);
    }
    CollectHits(child, point, hits);
  }
}

}  // namespace tovel
