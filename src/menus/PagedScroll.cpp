#include "menus/PagedScroll.h"

#include "platform/core/Object.h"
#include "platform/core/Registry.h"

namespace tovel {

std::int32_t PagedScroll::__lastStage = 0;

void PagedScroll::Register(Registry& registry) {
  registry.Register<PagedScroll>("PagedScroll").Operation("SetIdle", &PagedScroll::SetIdle);
}

void PagedScroll::Start() {
  _buttons.clear();
  for (ChapterSelectButton* button : GetComponentsInChildren<ChapterSelectButton>()) {
    _buttons.emplace_back(button);
  }
}

void PagedScroll::SetIdle() {
  for (const Ref<ChapterSelectButton>& button : _buttons) {
    if (ChapterSelectButton* live = button.Get()) live->SetIdle();
  }
}

}  // namespace tovel
