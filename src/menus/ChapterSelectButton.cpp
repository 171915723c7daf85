#include "menus/ChapterSelectButton.h"

#include "platform/core/ContentError.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"

namespace tovel {

void ChapterSelectButton::Register(Registry& registry) {
  registry.Register<ChapterSelectButton>("ChapterSelectButton")
      .Operation("SetIdle", &ChapterSelectButton::SetIdle);
}

void ChapterSelectButton::Awake() { _animator = GetComponent<Animator>(); }

void ChapterSelectButton::SetIdle() {
  if (Animator* animator = _animator.Get()) {
    animator->Play("Base Layer.Idle");
  } else {
    ReportContentError(*this, "", "the chapter button's object has no Animator");
  }
}

}  // namespace tovel
