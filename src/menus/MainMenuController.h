#pragma once
// The controller of the "MainMenu" scene: the title screen, the chapter carousel and the level
// grid, driven by playing states of its animator (`_animator`):
//   "Base Layer.IngameToMainMenu"        at start, when a level was left for the menu
//   "Base Layer.MainMenuToChapterSelect" the play button once the cinematic has been seen
//   "Fader.ScreenWhiteFadeIn"            the play button before the cinematic; its fader's
//                                        event executes the armed load (MenuController)
//   "Base Layer.ChapterSelectToLevelSelect" a chapter button opens its level grid
//   "Fader.ScreenWhiteFadeIn"            also a level button, before its level loads
//   "Popup.ChapterUnlockShow"            the unlock offer of a reached, locked chapter
//   "Popup.ChapterUnlockHide"            the offer goes once the video granted its reward
//   "Popup.NoCoinShow"                   the video was closed early or could not be shown
//   booleans "option" and "google"       the option and games-service panels
//
// Unlocking a chapter: UnlockChapter remembers the chapter and shows the offer; its confirm
// (UnlockChapterConfirm) asks the ad service for a rewarded video through one listener, kept
// until the video has closed or failed (a confirm meanwhile reuses it). The rewarded event
// marks the reward ("[AdManager] Success: <placement>"); the close then, rewarded, hides the
// offer, opens the chapter's carousel button at once and writes "Unlock" + CC, "Chapter" + CC
// and "Level" + CC + "01" (0 each) and saves; not rewarded, it shows "Popup.NoCoinShow" and
// writes nothing; either way it disposes the listener and logs viewed_ad. A failure to show
// plays "Popup.NoCoinShow", logs the error's description and disposes the listener, with no
// analytics event. The unlock costs no crystals.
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
// - The listener is disposed inside its own event and freed at the next frame; the controller's
//   destruction disposes one still alive, so a video that ends after the menu went reaches
//   nothing.
// - A close while no chapter is on offer (the carousel has no button for it) writes the keys
//   all the same and reports the missing button as one content error.
// Main thread only.

#include <cstdint>
#include <memory>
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
#include "platform/services/AdService.h"
#include "platform/ui/Text.h"
#include "scenes/MenuController.h"
#include "services/RewardedVideoListener.h"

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
  // Arms the load of "Level" + the open chapter + `levelNum`, two digits each ("Level0207").
  void LoadLevel(int levelNum);
  void UnlockChapter(int chapter);
  void UnlockChapterConfirm();
  void FlagRewarded(const AdPlacement& placement);
  void UnlockChapterCallback();
  void UnlockFailedCallback(const AdError& error);
  int GetChapterToUnlock() const { return _chapterToUnlock; }

  // The listener of the advert on its way, or null.
  std::unique_ptr<Vantor::Ads::RewardedVideoListener> listener;
  bool isRewarded = false;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  static void Register(Registry& registry);

 private:
  // The animator, or null after one content error.
  Animator* Anim();
  void FlipBool(const char* parameter);
  void DisposeListener();

  std::int32_t _selectedStage = 0;
  std::int32_t _chapterToUnlock = 0;
  // A listener disposed inside its own event; freed at the next frame.
  std::unique_ptr<Vantor::Ads::RewardedVideoListener> _retiredListener;
  std::string _backKeyAction;
  MainMenuTextAset _mainMenuTextAsset;
  std::vector<Ref<LevelSelectButton>> _levelSelectButtons;
  bool _reportedNoAnimator = false;
};

}  // namespace tovel
