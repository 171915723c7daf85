#pragma once
// One level of the main menu's level grid, on an object named with its level number (1 to 9,
// with or without a leading zero). At Start `_text` shows the number. `CheckUnlocked` reads the
// level's key for the chapter the menu has open (`MainMenuController::GetSelectedStage`): a
// present key (or `_alwaysUnlocked`) makes the button's Button interactable, hides `_lockMark`
// and shows `_clearMark` when the value is 1 or more (cleared); an absent key makes it not
// interactable, with the lock shown and the clear mark hidden.
//
// The press (`LevelSelectOnClick`, bound to the Button): the touch effect here, the menu arms the
// level's scene ("Level" + chapter + level, two digits each), "Base Layer.Click" on `_animator`
// and "Fader.ScreenWhiteFadeIn" on the menu's animator, whose end executes the load.
//
// A name that is not a level number, and a missing menu or Button, are one content error each;
// missing marks, text or animator are skipped. Main thread only.

#include <cstdint>

#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/ui/Text.h"

namespace tovel {

class MainMenuController;
class Object;
class Registry;

class LevelSelectButton : public Component {
 public:
  bool _alwaysUnlocked = false;
  Ref<Animator> _animator;
  Ref<MainMenuController> _mainMenuController;
  Ref<Object> _clearMark;
  Ref<Object> _lockMark;
  Ref<Text> _text;

  void Start() override;
  void CheckUnlocked();
  void LevelSelectOnClick();

  // The level number from the object's name; 0 (after one content error) when it is none.
  std::int32_t LevelNumber();

  static void Register(Registry& registry);

 private:
  // The menu, or null after a content error naming the field.
  MainMenuController* Menu();

  bool _reportedName = false;
};

}  // namespace tovel
