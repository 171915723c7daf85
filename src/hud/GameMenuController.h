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
// Not here yet: the tutorial (the check before the first frame, its handlers and the tutorial
// back-key actions) and the hints; their scene fields are kept so level scenes can set them.
//
// Our own choices:
// - A scene name that is not "Level" followed by digits is a content error at set-up; the level
//   numbers then stay 0.
// - The games service hears, at every level end, one step of "on my way" and of "crystal
//   formation"; a level cleared without hints adds one step each of "good job", "praise the
//   master" and "seriously".
// - A disposed advert listener is freed at the next frame, never inside its own event.
// - The control targets without effect are kept, so scenes that bind them still load.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/anim/Animator.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Handle.h"
#include "platform/ui/Text.h"
#include "scenes/MenuController.h"
#include "services/Helper.h"
#include "services/RewardedVideoListener.h"

namespace tovel {

class GameController;
class Registry;

class GameMenuController : public MenuController {
 public:
  static Ref<GameMenuController> __gameplayInstance;

  Ref<GameController> _gameController;
  Ref<Animator> _animator;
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
  void SetBackKeyLevelSelect();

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

  std::unique_ptr<Vantor::Ads::RewardedVideoListener> _retiredListener;
};

}  // namespace tovel
