/*
 * Shows whether one level can be played and starts it when pressed. The level comes from the
 * object's name and the chapter from the menu controller, so the same button serves whichever
 * chapter is selected. The menu therefore has to set its stage before it calls `CheckUnlocked`. A
 * press only arms the scene and starts the fade; the load follows from the menu's animation.
 */
#include "menus/LevelSelectButton.h"

#include <charconv>
#include <string>

#include <fmt/format.h>

#include "menus/Helper.h"
#include "menus/MainMenuController.h"
#include "platform/core/ContentError.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Button.h"

namespace tovel {

namespace {

void Show(const Ref<Object>& mark, bool shown) {
  if (Object* object = mark.Get()) object->SetActive(shown);
}

}  // namespace

void LevelSelectButton::Register(Registry& registry) {
  registry.Register<LevelSelectButton>("LevelSelectButton")
      .Field("_alwaysUnlocked", &LevelSelectButton::_alwaysUnlocked)
      .Field("_animator", &LevelSelectButton::_animator)
      .Field("_mainMenuController", &LevelSelectButton::_mainMenuController)
      .Field("_clearMark", &LevelSelectButton::_clearMark)
      .Field("_lockMark", &LevelSelectButton::_lockMark)
      .Field("_text", &LevelSelectButton::_text)
      .Operation("CheckUnlocked", &LevelSelectButton::CheckUnlocked)
      .Operation("LevelSelectOnClick", &LevelSelectButton::LevelSelectOnClick);
}

std::int32_t LevelSelectButton::LevelNumber() {
  const std::string& name = GetObject().GetName();
  std::int32_t level = 0;
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), level);
  // Both "7" and "07" give 7, while "0", "10" and "7b" are rejected because of the range or the
  // characters left over.
  if (ec == std::errc() && end == name.data() + name.size() && level >= 1 && level <= 9) {
    return level;
  }
  // The name is parsed at start, at each check and at each press, so the flag limits the report to
  // one.
  if (!_reportedName) {
    _reportedName = true;
    ReportContentError(*this, "",
                       fmt::format("the object's name \"{}\" is not a level number 1 to 9", name));
  }
  return 0;
}

MainMenuController* LevelSelectButton::Menu() {
  MainMenuController* menu = _mainMenuController.Get();
  if (!menu) ReportContentError(*this, "_mainMenuController", "names no main menu controller");
  return menu;
}

void LevelSelectButton::Start() {
  const std::int32_t level = LevelNumber();
  // The parsed number is shown, not the name, so an object named "07" displays "7".
  if (Text* text = _text.Get(); text && level > 0) text->SetText(std::to_string(level));
}

void LevelSelectButton::CheckUnlocked() {
  MainMenuController* menu = Menu();
  if (!menu) return;
  const std::int32_t level = LevelNumber();
  if (level == 0) return;
  // With chapter 2 selected, level 7 reads "Level0207". A change of the selected stage shows only
  // after another check.
  const std::string key = Helper::LevelKey(menu->GetSelectedStage(), level);
  PreferenceStore* store = Helper::Store();
  const bool reached = store && store->HasKey(key);
  const bool open = reached || _alwaysUnlocked;
  if (Button* button = GetComponent<Button>()) {
    button->SetInteractable(open);
  } else {
    ReportContentError(*this, "", "the level button's object has no Button");
  }
  // `_alwaysUnlocked` opens a level without a key, so `reached` is still required before its value
  // counts as cleared. It also guarantees that `store` is not null here.
  Show(_clearMark, open && reached && store->GetInt(key) >= 1);
  Show(_lockMark, !open);
}

void LevelSelectButton::LevelSelectOnClick() {
  MainMenuController* menu = Menu();
  if (!menu) return;
  const std::int32_t level = LevelNumber();
  if (level == 0) return;
  menu->TouchEffect(&GetObject());
  // The load is armed before the fade starts, because the end of the fade executes whatever is
  // armed.
  menu->LoadLevel(level);
  if (Animator* animator = _animator.Get()) animator->Play("Base Layer.Click");
  if (Animator* animator = menu->_animator.Get()) animator->Play("Fader.ScreenWhiteFadeIn");
}

}  // namespace tovel
