/*
 * Draws one chapter's button and routes its press. Each operation that needs the chapter parses
 * the object's name again through `Chapter`, and a result of 0 stops it. `Awake` derives the lock
 * state from the save, so `_locked`, `_status` and the sprite stay as they were until
 * `CheckAndUnlock` or `Unlock` runs again. Nothing here writes to the store: the menu controller
 * saves an unlock and calls `Unlock` to refresh this button.
 */
#include "menus/ChapterSelectButton.h"

#include <charconv>

#include <fmt/format.h>

#include "menus/Helper.h"
#include "menus/MainMenuController.h"
#include "platform/core/ContentError.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/store/PreferenceStore.h"

namespace tovel {

void ChapterSelectButton::Register(Registry& registry) {
  using C = ChapterSelectButton;
  registry.Register<C>("ChapterSelectButton")
      .Field("_mainMenuController", &C::_mainMenuController)
      .Field("_openSprite", &C::_openSprite)
      .Field("_closedSprite", &C::_closedSprite)
      .Field("_buttonImage", &C::_buttonImage)
      .Field("_alwaysUnlocked", &C::_alwaysUnlocked)
      .Operation("OnClick", &C::OnClick)
      .Operation("CheckAndUnlock", &C::CheckAndUnlock)
      .Operation("Unlock", &C::Unlock)
      .Operation("SetIdle", &C::SetIdle);
}

std::int32_t ChapterSelectButton::Chapter() {
  const std::string& name = GetObject().GetName();
  std::int32_t chapter = 0;
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), chapter);
  // The whole name must be consumed: "07" gives 7, while "7a" parses 7 but stops before the end
  // and is rejected. The upper bound of 99 keeps the number within the two digits of the
  // preference keys.
  if (ec == std::errc() && end == name.data() + name.size() && chapter >= 1 && chapter <= 99) {
    return chapter;
  }
  // Every operation calls this method again, so the flag keeps a bad name from being reported at
  // each press.
  if (!_reportedName) {
    _reportedName = true;
    ReportContentError(*this, "",
                       fmt::format("the object's name \"{}\" is not a chapter number", name));
  }
  return 0;
}

void ChapterSelectButton::Awake() {
  _animator = GetComponent<Animator>();
  CheckAndUnlock();
}

void ChapterSelectButton::ShowFace(const std::string& sprite, const char* field) {
  if (Image* image = _buttonImage.Get()) {
    // An empty sprite name leaves the image's present picture in place.
    if (!sprite.empty()) image->SetSprite(sprite);
  } else {
    ReportContentError(*this, "_buttonImage", fmt::format("names no image to show {}", field));
  }
}

void ChapterSelectButton::CheckAndUnlock() {
  const std::int32_t chapter = Chapter();
  PreferenceStore* store = Helper::Store();
  // A true `reached` implies a non-null store, which is what lets the next line dereference
  // `store` without its own check.
  const bool reached = chapter > 0 && store && store->HasKey(Helper::ChapterKey(chapter));
  const bool unlocked = reached && store->HasKey(Helper::UnlockKey(chapter));
  // The chapter test comes first, so `_alwaysUnlocked` cannot open a button whose name gives no
  // chapter.
  if (chapter > 0 && (unlocked || _alwaysUnlocked)) {
    Unlock();
    return;
  }
  _locked = true;
  ShowFace(_closedSprite, "_closedSprite");
  _status = reached ? "Unlockable" : "Locked";
}

void ChapterSelectButton::Unlock() {
  const std::int32_t chapter = Chapter();
  if (chapter == 0) return;
  // Only this button changes here. The "Unlock" and "Chapter" keys are written by
  // `MainMenuController::UnlockChapterCallback`; without them the next `CheckAndUnlock` would lock
  // the button again.
  _locked = false;
  ShowFace(_openSprite, "_openSprite");
  PreferenceStore* store = Helper::Store();
  int cleared = 0;
  for (std::int32_t level = 1; level <= 9; ++level) {
    const std::string key = Helper::LevelKey(chapter, level);
    // A level key that is present with 0 is open but not cleared. With levels 1 to 3 holding 1, 1
    // and 0 and the others absent, the status becomes "2/9".
    if (store && store->HasKey(key) && store->GetInt(key) > 0) ++cleared;
  }
  _status = fmt::format("{0}/9", cleared);
}

void ChapterSelectButton::OnClick() {
  const std::int32_t chapter = Chapter();
  MainMenuController* menu = _mainMenuController.Get();
  if (chapter == 0) return;
  if (!menu) {
    ReportContentError(*this, "_mainMenuController", "names no main menu controller");
    return;
  }
  if (_locked) {
    PreferenceStore* store = Helper::Store();
    // The store is asked again instead of relying on `_status`, which may date from `Awake`.
    if (!store || !store->HasKey(Helper::ChapterKey(chapter))) return;
    menu->UnlockChapter(chapter);
    menu->TouchEffect(&GetObject());
    return;
  }
  // Entering first sets the menu's selected chapter and refreshes the level buttons before the
  // transition to the grid is played.
  menu->LevelSelectEnter(chapter);
  if (Animator* animator = _animator.Get()) {
    animator->Play("Base Layer.OnClick");
  } else {
    ReportContentError(*this, "", "the chapter button's object has no Animator");
  }
  // The menu's animator is read directly, so a missing one is skipped here without a content
  // error.
  if (Animator* animator = menu->_animator.Get()) {
    animator->Play("Base Layer.ChapterSelectToLevelSelect");
  }
  menu->TouchEffect(&GetObject());
}

void ChapterSelectButton::SetIdle() {
  if (Animator* animator = _animator.Get()) {
    animator->Play("Base Layer.Idle");
  } else {
    ReportContentError(*this, "", "the chapter button's object has no Animator");
  }
}

}  // namespace tovel
