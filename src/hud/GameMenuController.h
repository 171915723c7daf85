#pragma once
// The controller of a level's interface (the HUD): the level caption and crystal balance, pause,
// resume, retry, the way back to the menu or its level select, the gameplay-mode switch, the
// hardware back key, and the level's end: the reward, the end panel and the next-level control.
// It drives the screens by playing states of the animator on its own object ("Base Layer.
// EndLevel", "Fader.ScreenWhiteFadeIn", "Fader.ScreenBlackFadeIn", and whatever state a back-key
// action names, such as "Pause.Pause"). The newest HUD created is the live one
// (__gameplayInstance); an older one still alive is destroyed.
//
// Scene changes go through the base: a control arms the load, the screen fader's end executes it.
// On a level that shows an advert before the next one, the fade starts before the video, and the
// load is armed when the video closes or fails to show; the game is suspended while the video is
// up, so the fade cannot reach its end before then.
//
// Hints are sold one step at a time for crystals and browsed up to the last step bought; the
// steps themselves are shown by the level's HintsContainer. A level's tutorial is shown line by
// line until it has been read to its end once (or on every visit with _tutorialAlwaysOn).
//
// Our own choices:
// - A scene name that is not "Level" followed by digits is a content error at set-up; the level
//   numbers then stay 0.
// - The games service hears, at every level end, one step of "on my way" and of "crystal
//   formation"; a level cleared without hints adds one step each of "good job", "praise the
//   master" and "seriously".
// - A disposed advert listener is freed at the next frame, never inside its own event.
// - The control targets without effect are kept, so scenes that bind them still load.
// - _hintControls (the hint button and whatever belongs to it) is switched off in the first
//   frame on a level without a hints container, and the hint handlers do nothing there.
// - A hint purchase adds one step each to "it's okay", "the amulet of support" and "you need
//   to try harder".
// - A tutorial file that does not read, or has no lines, is one content error; the overlay
//   then stays closed.
// - At the level's end a MoveCounter on the HUD's object keeps the player's best and fills the
//   end panel's moves before the store is saved with the award.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "hud/TutorialAsset.h"
#include "platform/anim/Animator.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Handle.h"
#include "platform/ui/Text.h"
#include "scenes/MenuController.h"
#include "services/Helper.h"
#include "services/RewardedVideoListener.h"

namespace tovel {

class GameController;
class HintsContainer;
class Object;
class Registry;

class GameMenuController : public MenuController {
 public:
  static Ref<GameMenuController> __gameplayInstance;

  Ref<GameController> _gameController;
  Ref<Animator> _animator;
  TutorialAsset _tutorial;
  Ref<Text> _tutorialText;
  std::int32_t _hintsUsed = 0;
  std::int32_t _hintsShown = 0;
  std::int32_t _curentChapter = 0;
  std::int32_t _curentLevel = 0;
  std::string _backKeyAction;
  std::function<void()> _backKeyCallback;
  AssetRef<TextAsset> _tutorialFile;
  Ref<Text> _hintsText;
  Ref<Text> _coinsText;
  Ref<Text> _coinsResizerText;
  Ref<Text> _levelText;
  Ref<Text> _endLevelCoinText;
  bool _tutorialAlwaysOn = false;
  Vantor::StringPair levelNo;
  Vantor::StringPair chapNo;
  float timer = 0;
  std::unique_ptr<Vantor::Ads::RewardedVideoListener> listener;
  std::int32_t levelNumber = 0;
  std::int32_t chapterNumber = 0;
  std::int32_t nextLevelNumber = 0;
  std::int32_t nextChapterNumber = 0;
  std::string isRewarded = "no";
  Ref<Object> _hintControls;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Chapter and level of this scene from its name ("Level0305": 3 and 5; anything else: 0, 0).
  void GetCurrentLevelValue();

  void GUI_GamePause();
  void GUI_GameResume();
  void GUI_Retry();
  void GUI_BackToMainMenu();
  void GUI_SwitchAR();
  void BackToLevlSelect();
  // Control targets without effect.
  void GUI_SwitchCamera() {}
  void GUI_ResetAR() {}
  void GUI_CheatLevel() {}
  void CheatGameEnd() {}
  void LoadLevel() {}
  void CheckAds() {}
  void ShowRewardedAd() {}
  void ShowRatePopup() {}

  // Back-key actions: at most one armed; arming replaces it, running it disarms.
  void SetBackKeyAction(const std::string& animationName);
  void BackKeyAnimationPlay();
  void ClearBackKeyAction();
  void SetBackKeyActionOnHintsPopupHide();
  void SetBackKeyActionTutorial();
  void SetBackKeyTutorialInternal();
  void SetBackKeyLevelSelect();

  // Hints: the offer, a purchase of one more step, browsing the steps bought, and back to the
  // level's own blocks.
  void GUI_ShowHints();
  void GUI_ConfirmBuyHints();
  void GUI_CancelBuyHints();
  void GUI_NextHints();
  void GUI_PrevHints();
  void GUI_HideAllHints();

  // The next tutorial line; past the last one the overlay closes and the tutorial is read.
  void GUI_TutorialNext();

  // The level is complete (the end trigger's count is at zero or below). No guard: every call
  // rewards and reports again.
  void GameEnd();
  void BackOrNextLevel();
  void GUI_LoadNextLevel();
  void GoNextLevel();
  void TrackReward(const AdPlacement& placement);
  void OnAdClosed();

  static void Register(Registry& registry);

 private:
  Animator* Anim() const { return _animator.Get(); }
  void ShowCoins(std::int32_t coins);
  void ProcessBackKey();
  // Parses "Level" + digits strictly into the numbers of this level and the next.
  void ReadLevelNumbers(const std::string& sceneName);
  void TutorialCheck();
  HintsContainer* Hints() const;
  // Writes the counter and shows the steps up to the one on display.
  void ShowHintStep();

  bool _hintControlsChecked = false;

  std::unique_ptr<Vantor::Ads::RewardedVideoListener> _retiredListener;
};

}  // namespace tovel
