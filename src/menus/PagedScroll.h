#pragma once
// The chapter carousel of the main menu: a strip (this object's UiRect) inside a viewport (its
// parent's UiRect), with one ChapterSelectButton per chapter below it, in hierarchy order:
// position i is chapter i + 1, so the buttons are ordered by chapter.
//
// The snap position of button i puts the strip's anchored x at the parent's anchored x minus
// the button's anchored x (y unchanged): with the buttons anchored in the strip as the strip is
// in the viewport, that brings the button to the viewport's snap point.
//
// Start: the texts (`_mainMenuTextFile`), the rectangles and the buttons; the title and status
// of page `__lastStage`; the strip at once at that page's snap position; its dot marked.
// Every frame: the button nearest the snap point is the one whose world x is nearest the
// parent's (the first on ties); the texts show the button published in the frame before, and
// a new nearest button is published (its dot marked). While the finger drags the strip (the
// UI's ScrollStrip moves it; `StartDrag` and `EndDrag` are bound to its DragEvents) nothing
// else happens; otherwise the strip eases towards the nearest button's snap position by the
// factor 10 x the frame's delta, at most 1, so it settles exponentially.
//
// `_pageIndicator` may be none: then there are no dots. A missing text, rectangle, parent
// rectangle or text asset is one content error naming the field; the strip then does not move.
// Main thread only.

#include <cstdint>
#include <vector>

#include "menus/ChapterSelectButton.h"
#include "menus/MainMenuTextAset.h"
#include "menus/PageIndicator.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Asset.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"

namespace tovel {

class Registry;

class PagedScroll : public Component {
 public:
  // The page the carousel opens on, counted from 0 (chapter - 1). Set when a level returns to
  // the menu (MainMenuController::SetLastState) and kept for the whole run.
  static std::int32_t __lastStage;

  Ref<Text> _stageName;
  Ref<Text> _stageStatus;
  Ref<PageIndicator> _pageIndicator;
  AssetRef<TextAsset> _mainMenuTextFile;

  void Start() override;
  void Update() override;

  void StartDrag() { _isDragging = true; }
  void EndDrag() { _isDragging = false; }
  // The title and status of button `index` into the texts.
  void UpdateText(int index);
  // Every button back in its idle state.
  void SetIdle();

  const std::vector<Ref<ChapterSelectButton>>& Buttons() const { return _buttons; }
  bool IsDragging() const { return _isDragging; }
  int ClosestButtonIndex() const { return _closestButonIndex; }

  static void Register(Registry& registry);

 private:
  // The strip's anchored x that puts button `index` at the snap point.
  float SnapX(int index) const;
  void Focus(int index);

  std::vector<Ref<ChapterSelectButton>> _buttons;
  MainMenuTextAset _mainMenuTextAsset;
  Ref<UiRect> _rect;
  Ref<UiRect> _parentRect;
  bool _isDragging = false;
  int _closestButonIndex = 0;
  int _lastClosetButtonIndex = 0;
  bool _reportedTexts = false;
};

}  // namespace tovel
