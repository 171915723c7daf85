/*
 * Runs a snapping strip of chapter buttons. Start gathers the texts, rectangles and buttons and
 * places the strip on the remembered page; Update then finds the nearest button, refreshes texts
 * and dots, and eases the strip unless a drag is on. Both rely on SnapX for the target position,
 * and the drag operations only flip the flag that Update reads.
 */
#include "menus/PagedScroll.h"

#include <algorithm>
#include <cmath>

#include "platform/core/ContentError.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"

namespace tovel {

std::int32_t PagedScroll::__lastStage = 0;

void PagedScroll::Register(Registry& registry) {
  using P = PagedScroll;
  registry.Register<P>("PagedScroll")
      .Field("_stageName", &P::_stageName)
      .Field("_stageStatus", &P::_stageStatus)
      .Field("_pageIndicator", &P::_pageIndicator)
      .Field("_mainMenuTextFile", &P::_mainMenuTextFile)
      .Operation("StartDrag", &P::StartDrag)
      .Operation("EndDrag", &P::EndDrag)
      .Operation("UpdateText", &P::UpdateText)
      .Operation("SetIdle", &P::SetIdle);
}

void PagedScroll::Start() {
  MainMenuTextAset::ReadField(*this, "_mainMenuTextFile", _mainMenuTextFile, _mainMenuTextAsset);
  _rect = GetComponent<UiRect>();
  Transform* parent = GetObject().GetTransform().GetParent();
  _parentRect = parent ? parent->GetObject().GetComponent<UiRect>() : nullptr;
  if (!_rect.Get()) ReportContentError(*this, "", "the strip's object has no UiRect");
  if (!_parentRect.Get()) ReportContentError(*this, "", "the strip's parent has no UiRect");
  // The buttons must be collected before the calls below: UpdateText and SnapX both check the
  // index against this list and do nothing useful while it is empty.
  _buttons.clear();
  for (ChapterSelectButton* button : GetComponentsInChildren<ChapterSelectButton>()) {
    _buttons.emplace_back(button);
  }
  _closestButonIndex = __lastStage;
  _lastClosetButtonIndex = __lastStage;
  UpdateText(__lastStage);
  if (UiRect* rect = _rect.Get(); rect && _parentRect.Get()) {
    rect->SetAnchoredPosition({SnapX(__lastStage), rect->AnchoredPosition().y});
  }
  Focus(__lastStage);
}

void PagedScroll::Update() {
  UiRect* rect = _rect.Get();
  UiRect* parent = _parentRect.Get();
  if (!rect || !parent || _buttons.empty()) return;
  const float snapX = parent->GetObject().GetTransform().Position().x;
  float nearest = 0.0f;
  for (std::size_t i = 0; i < _buttons.size(); ++i) {
    ChapterSelectButton* button = _buttons[i].Get();
    if (!button) continue;
    const float distance = std::abs(snapX - button->GetObject().GetTransform().Position().x);
    if (i == 0 || distance < nearest) {
      nearest = distance;
      _closestButonIndex = static_cast<int>(i);
    }
  }
  // Called every frame, not just on a change, so a button status that changes while the page stays
  // put still reaches the text.
  UpdateText(_lastClosetButtonIndex);
  if (_closestButonIndex != _lastClosetButtonIndex) {
    _lastClosetButtonIndex = _closestButonIndex;
    Focus(_closestButonIndex);
  }
  if (!_isDragging) {
    // LerpToPosition: a fixed share of the way each frame, so it settles exponentially.
    const float t = std::min(10.0f * Time::deltaTime(), 1.0f);
    // At a delta of 0.02 the factor is 0.2: a strip at 0 heading for -300 goes to -60, then to
    // -108. From a delta of 0.1 on, the cap at 1 lands it on the target without overshoot.
    const Vec2 at = rect->AnchoredPosition();
    rect->SetAnchoredPosition({at.x + (SnapX(_closestButonIndex) - at.x) * t, at.y});
  }
}

float PagedScroll::SnapX(int index) const {
  const UiRect* parent = _parentRect.Get();
  const ChapterSelectButton* button =
      index >= 0 && index < static_cast<int>(_buttons.size()) ? _buttons[index].Get() : nullptr;
  const UiRect* buttonRect = button ? button->GetComponent<UiRect>() : nullptr;
  // Falls back to the strip's current x, so a caller that moves towards the result stays where it
  // is.
  if (!parent || !buttonRect) return _rect.Get() ? _rect.Get()->AnchoredPosition().x : 0.0f;
  return parent->AnchoredPosition().x - buttonRect->AnchoredPosition().x;
}

void PagedScroll::Focus(int index) {
  if (PageIndicator* dots = _pageIndicator.Get()) dots->SetFocus(index);
}

void PagedScroll::UpdateText(int index) {
  if (index < 0 || index >= static_cast<int>(_buttons.size())) return;
  Text* status = _stageStatus.Get();
  Text* name = _stageName.Get();
  if (status) {
    if (ChapterSelectButton* button = _buttons[index].Get()) status->SetText(button->GetStatus());
  }
  // Pages count from 0 but title entry 0 is unused, so page 0 takes entry 1.
  if (name) name->SetText(_mainMenuTextAsset.Title(index + 1));
  // Update comes here every frame; the flag keeps a missing text to a single report.
  if ((!status || !name) && !_reportedTexts) {
    _reportedTexts = true;
    ReportContentError(*this, status ? "_stageName" : "_stageStatus",
                       "names no text for the chapter at the snap point");
  }
}

void PagedScroll::SetIdle() {
  for (const Ref<ChapterSelectButton>& button : _buttons) {
    if (ChapterSelectButton* live = button.Get()) live->SetIdle();
  }
}

}  // namespace tovel
