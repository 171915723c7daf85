#pragma once
// The controller of the "MainMenu" scene: the title screen, the chapter carousel and the level
// grid, driven by playing states of its animator (`_animator`):
//   "Base Layer.IngameToMainMenu"        at start, when a level was left for the menu
//   "Base Layer.MainMenuToChapterSelect" the play button once the cinematic has been seen
//   "Fader.ScreenWhiteFadeIn"            the play button before the cinematic; its fader's
//                                        event executes the armed load (MenuController)
//   booleans "option" and "google"       the option and games-service panels
//
// Start, in this order: the base's Init (music); "TovelCoin" into both coin texts; the
// main-menu texts from `_mainMenuTextFile`; the LevelSelectButtons under `_levelSelectContainer`
// (active ones, as the engine's component queries go: the grid must be active at start, shown
// and hidden by its animation); then, after a level (`__lastState` set), the level grid of
// that level's chapter and "Base Layer.IngameToMainMenu".
//
// Every frame: the back key (Escape) plays the armed `_backKeyAction` once and disarms it; a
// press of "Fire1" (the left mouse button or a touch going down) plays the tap sound.
//
// Our choices where the game leaves it open:
// - SetLastState with a name that is not "Level" followed by digits writes one log line and
//   changes nothing, so the menu opens on its title screen instead of failing at start.
// - A missing animator, carousel or text asset is one content error naming the field; the
//   operations that need it then do nothing.
// - ExitApp asks the program to end after the frame (Runtime::RequestQuit).
// Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "menus/LevelSelectButton.h"
#include "menus/MainMenuTextAset.h"
#include "menus/PagedScroll.h"
#include "platform/anim/Animator.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Asset.h"
#include "platform/core/Handle.h"
#include "platform/ui/Text.h"
#include "scenes/MenuController.h"

namespace tovel {

class Object;
class Registry;

class MainMenuController : public MenuController {
 public:
  // The level scene most recently left for the menu; "" until a level was left. Kept for the
  // whole run.
  static std::string __lastState;

  Ref<Animator> _animator;
  Ref<Text> _coinsText;
  Ref<Text> _coinsResizerText;
  Ref<Text> _levelSelectStageTitleText;
  AssetRef<TextAsset> _mainMenuTextFile;
  Ref<Object> _levelSelectContainer;
  Ref<PagedScroll> _chapterSelect;

  // Called by the level HUD as it returns to the menu: remembers the level and puts the
  // carousel's page (PagedScroll::__lastStage) on its chapter.
  static void SetLastState(const std::string& sceneName);
  // The chapter of a level scene name: every "Level" removed, the rest read as a decimal number,
  // divided by 100 ("Level0304" is chapter 3); none when the rest is not a number.
  static std::optional<std::int32_t> ChapterOf(const std::string& sceneName);

  void SetBackKeyAction(const std::string& animationName);
  void ToggleOption();
  void ToggleGoogle();
  void Login();
  void Logout();
  void MainMenuPlayButton();
  void ExitApp();
  void AfterLoading() override;
  void ChapterSelectSetIdle();
  void SetSelectedStage(int stageNum);
  int GetSelectedStage() const { return _selectedStage; }

  // The level grid of chapter `stage`: its buttons checked against the save and its title.
  void LevelSelectEnter(int stage);
  void CheckLevelSelectUnlocked();

  void Start() override;
  void Update() override;

  static void Register(Registry& registry);

 private:
  // The animator, or null after one content error.
  Animator* Anim();
  void FlipBool(const char* parameter);

  std::int32_t _selectedStage = 0;
  std::string _backKeyAction;
  MainMenuTextAset _mainMenuTextAsset;
  std::vector<Ref<LevelSelectButton>> _levelSelectButtons;
  bool _reportedNoAnimator = false;
};

}  // namespace tovel
