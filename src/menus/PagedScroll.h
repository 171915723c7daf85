#pragma once
// The chapter carousel of the main menu: a strip whose ChapterSelectButtons (below it, in
// hierarchy order, chapter i + 1 at position i) snap to the viewport's centre. So far only what
// the menu controller needs: the page to open on (`__lastStage`) and `SetIdle`. The drag, the
// easing, the titles and the page dots come with the rest of the carousel. Main thread only.

#include <cstdint>
#include <vector>

#include "menus/ChapterSelectButton.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace tovel {

class Registry;

class PagedScroll : public Component {
 public:
  // The page the carousel opens on, counted from 0 (chapter - 1). Set when a level returns to
  // the menu (MainMenuController::SetLastState) and kept for the whole run.
  static std::int32_t __lastStage;

  void Start() override;
  // Every button back in its idle state.
  void SetIdle();

  const std::vector<Ref<ChapterSelectButton>>& Buttons() const { return _buttons; }

  static void Register(Registry& registry);

 private:
  std::vector<Ref<ChapterSelectButton>> _buttons;
};

}  // namespace tovel
