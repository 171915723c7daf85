#pragma once
// One chapter of the main menu's carousel, on an object named with the two-digit chapter number
// ("01" to "10"): the name is the chapter part of its preference keys and, read as a number,
// the chapter.
//
// At creation it takes its own Animator and decides its state once (CheckAndUnlock):
// - open when both "Unlock" + name and "Chapter" + name are present, or `_alwaysUnlocked`: the
//   face `_openSprite`, the status "{0}/9" with the count of its cleared levels (key above 0);
// - otherwise locked, the face `_closedSprite`, the status "Unlockable" when "Chapter" + name is
//   present (reached), else "Locked".
// Progress made elsewhere shows at the next start of the menu; `Unlock` (after a video) opens
// it at once.
//
// The press (`OnClick`): open, it opens the chapter's level grid (`LevelSelectEnter`), plays
// "Base Layer.OnClick" on its own animator and "Base Layer.ChapterSelectToLevelSelect" on the
// menu's; locked but reached, it offers the unlock (`UnlockChapter`); both show the touch
// effect here. A locked chapter not reached does nothing.
//
// A name that is not a number 1 to 99 is one content error, and the button then stays locked
// and does nothing; a missing menu, image or animator is one content error at its first use.
// Main thread only.

#include <cstdint>
#include <string>

#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/ui/Image.h"

namespace tovel {

class MainMenuController;
class Registry;

class ChapterSelectButton : public Component {
 public:
  Ref<MainMenuController> _mainMenuController;
  std::string _openSprite;
  std::string _closedSprite;
  Ref<Image> _buttonImage;
  bool _alwaysUnlocked = false;

  void Awake() override;
  void CheckAndUnlock();
  void Unlock();
  void OnClick();
  const std::string& GetStatus() const { return _status; }
  bool Locked() const { return _locked; }
  void SetIdle();

  // The chapter from the object's name; 0 (after one content error) when it is not a number.
  std::int32_t Chapter();

  static void Register(Registry& registry);

 private:
  void ShowFace(const std::string& sprite, const char* field);

  std::string _status = "Locked";
  bool _locked = true;
  Ref<Animator> _animator;  // the button's own
  bool _reportedName = false;
};

}  // namespace tovel
