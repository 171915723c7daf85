/*
 * Runs the main menu by turning button presses into animator states, scene loads and save changes.
 * `_selectedStage` links the screens: entering a chapter sets it, the level buttons read it to
 * find their keys, and `LoadLevel` combines it with the pressed level. `SetLastState` leaves a
 * level name in static state, which the next menu's `Start` uses to reopen that chapter's grid.
 * Unlocking spans several callbacks: the chapter is remembered, a video is requested, the reward
 * sets a flag, and the close event acts on that flag.
 */
#include "menus/MainMenuController.h"

#include <charconv>
#include <string>

#include <fmt/format.h>

#include "menus/Helper.h"
#include "platform/core/ContentError.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/input/Input.h"
#include "platform/scene/SceneManager.h"
#include "platform/store/PreferenceStore.h"
#include "services/AdManager.h"
#include "services/AnalyticsManager.h"
#include "services/EventID.h"
#include "services/Helper.h"
#include "services/PlayGamesManager.h"

namespace tovel {

// Static, so it outlives the controller and carries the last level from one menu instance to the
// next.
std::string MainMenuController::__lastState;

void MainMenuController::Register(Registry& registry) {
  using M = MainMenuController;
  registry.Register<M, MenuController>("MainMenuController")
      .Field("_animator", &M::_animator)
      .Field("_coinsText", &M::_coinsText)
      .Field("_coinsResizerText", &M::_coinsResizerText)
      .Field("_levelSelectStageTitleText", &M::_levelSelectStageTitleText)
      .Field("_mainMenuTextFile", &M::_mainMenuTextFile)
      .Field("_levelSelectContainer", &M::_levelSelectContainer)
      .Field("_chapterSelect", &M::_chapterSelect)
      .Operation("SetBackKeyAction", &M::SetBackKeyAction)
      .Operation("ToggleOption", &M::ToggleOption)
      .Operation("ToggleGoogle", &M::ToggleGoogle)
      .Operation("Login", &M::Login)
      .Operation("Logout", &M::Logout)
      .Operation("MainMenuPlayButton", &M::MainMenuPlayButton)
      .Operation("ExitApp", &M::ExitApp)
      .Operation("ChapterSelectSetIdle", &M::ChapterSelectSetIdle)
      .Operation("SetSelectedStage", &M::SetSelectedStage)
      .Operation("LevelSelectEnter", &M::LevelSelectEnter)
      .Operation("CheckLevelSelectUnlocked", &M::CheckLevelSelectUnlocked)
      .Operation("LoadLevel", &M::LoadLevel)
      .Operation("UnlockChapter", &M::UnlockChapter)
      .Operation("UnlockChapterConfirm", &M::UnlockChapterConfirm);
}

std::optional<std::int32_t> MainMenuController::ChapterOf(const std::string& sceneName) {
  std::string digits = sceneName;
  // The search starts over after each removal until no "Level" is left. "Level0304" becomes
  // "0304", which parses as 304.
  for (std::size_t at = digits.find("Level"); at != std::string::npos; at = digits.find("Level")) {
    digits.erase(at, 5);
  }
  std::int32_t number = 0;
  const char* end = digits.data() + digits.size();
  auto [stop, ec] = std::from_chars(digits.data(), end, number);
  // Leftover characters, overflow and negative numbers all yield no chapter, so "Level03b" is
  // refused instead of being read as 3.
  if (digits.empty() || ec != std::errc() || stop != end || number < 0) return std::nullopt;
  // Integer division drops the two level digits: 304 gives chapter 3, and 1009 gives chapter 10.
  return number / 100;
}

void MainMenuController::SetLastState(const std::string& sceneName) {
  std::optional<std::int32_t> chapter = ChapterOf(sceneName);
  if (!chapter) {
    Log::Format("main menu: \"{}\" is not a level scene name; the menu opens on its title screen",
                sceneName);
    return;
  }
  __lastState = sceneName;
  // Carousel pages count from 0, so chapter 3 is page 2.
  PagedScroll::__lastStage = *chapter - 1;
}

Animator* MainMenuController::Anim() {
  Animator* animator = _animator.Get();
  // Many operations pass through here, so the flag limits a missing animator to one report;
  // callers must still handle the null result.
  if (!animator && !_reportedNoAnimator) {
    _reportedNoAnimator = true;
    ReportContentError(*this, "_animator", "names no animator for the menu's screens");
  }
  return animator;
}

void MainMenuController::Start() {
  Init();
  PreferenceStore* store = Helper::Store();
  // Without a store the balance is shown as 0.
  const std::string coins = std::to_string(store ? store->GetInt(Helper::kCoinKey) : 0);
  if (Text* text = _coinsText.Get()) text->SetText(coins);
  if (Text* text = _coinsResizerText.Get()) text->SetText(coins);
  MainMenuTextAset::ReadField(*this, "_mainMenuTextFile", _mainMenuTextFile, _mainMenuTextAsset);
  // The buttons are gathered once and kept. `CheckLevelSelectUnlocked` walks this list, so a
  // button added to the container later would not be checked.
  _levelSelectButtons.clear();
  if (Object* container = _levelSelectContainer.Get()) {
    for (LevelSelectButton* button : container->GetComponentsInChildren<LevelSelectButton>()) {
      _levelSelectButtons.emplace_back(button);
    }
  } else {
    ReportContentError(*this, "_levelSelectContainer", "names no parent of the level buttons");
  }
  // This step has to come last: `LevelSelectEnter` uses the titles read and the buttons gathered
  // above.
  if (!__lastState.empty()) {
    // SetLastState lets only level names through.
    LevelSelectEnter(ChapterOf(__lastState).value_or(0));
    if (Animator* animator = Anim()) animator->Play("Base Layer.IngameToMainMenu");
  }
}

void MainMenuController::Update() {
  // A listener retired during its own event is destroyed here, once that event has returned.
  _retiredListener.reset();
  const Input& input = Runtime::Current()->GetInput();
  if (input.GetKeyDown(Key::Escape) && !_backKeyAction.empty()) {
    // The copy keeps the name for `Play` after the member is cleared. Disarming first means that
    // each press needs a newly armed action.
    const std::string action = _backKeyAction;
    _backKeyAction.clear();
    if (Animator* animator = Anim()) animator->Play(action);
  }
  PlayTapOnPress();
}

void MainMenuController::SetBackKeyAction(const std::string& animationName) {
  _backKeyAction = animationName;
}

void MainMenuController::FlipBool(const char* parameter) {
  // The new value is derived from the animator's own parameter, so no separate copy of the panel's
  // state has to be kept in step.
  if (Animator* animator = Anim()) animator->SetBool(parameter, !animator->GetBool(parameter));
}

void MainMenuController::ToggleOption() { FlipBool("option"); }

void MainMenuController::ToggleGoogle() { FlipBool("google"); }

void MainMenuController::Login() {
  Animator* animator = Anim();
  // Signing in is requested only while "google" is false. Without an animator the state is unknown
  // and nothing is requested.
  if (animator && !animator->GetBool("google")) PlayGamesManager::Instance().SignIn();
}

void MainMenuController::Logout() { PlayGamesManager::Instance().SignOut(); }

void MainMenuController::MainMenuPlayButton() {
  PreferenceStore* store = Helper::Store();
  Animator* animator = Anim();
  // Only the key's presence counts, not its value 0. `CinematicController::Start` deletes it, so
  // later presses lead to the carousel; without a store they do so as well.
  if (store && store->HasKey(Helper::kCinematicPlayKey)) {
    // Arm the scene before the fade, whose event executes the load.
    LoadScene("Cinematic");
    if (animator) animator->Play("Fader.ScreenWhiteFadeIn");
  } else if (animator) {
    animator->Play("Base Layer.MainMenuToChapterSelect");
  }
}

void MainMenuController::ExitApp() {
  Log::Line("main menu: quit");
  Runtime::Current()->RequestQuit();
}

void MainMenuController::AfterLoading() {}

void MainMenuController::ChapterSelectSetIdle() {
  if (PagedScroll* carousel = _chapterSelect.Get()) {
    carousel->SetIdle();
  } else {
    ReportContentError(*this, "_chapterSelect", "names no chapter carousel");
  }
}

void MainMenuController::SetSelectedStage(int stageNum) { _selectedStage = stageNum; }

void MainMenuController::LevelSelectEnter(int stage) {
  // Set the stage before the check, because each button builds its key from `GetSelectedStage`. In
  // the other order the grid would show the previous chapter's progress.
  _selectedStage = stage;
  CheckLevelSelectUnlocked();
  if (Text* title = _levelSelectStageTitleText.Get()) {
    title->SetText(_mainMenuTextAsset.Title(stage));
  }
}

void MainMenuController::CheckLevelSelectUnlocked() {
  for (const Ref<LevelSelectButton>& button : _levelSelectButtons) {
    // A reference may no longer resolve to a button, so each one is tested before use.
    if (LevelSelectButton* live = button.Get()) live->CheckUnlocked();
  }
}

void MainMenuController::OnDestroy() {
  // The listener's callbacks capture `this`, so it is disposed before the controller goes away. A
  // retired listener was already disposed when it was set aside.
  if (listener) listener->Dispose();
}

void MainMenuController::LoadLevel(int levelNum) {
  LoadScene(Helper::LevelKey(_selectedStage, levelNum));
}

void MainMenuController::UnlockChapter(int chapter) {
  if (Animator* animator = Anim()) animator->Play("Popup.ChapterUnlockShow");
  // The number is kept until a video closes with a reward; the confirm operation takes no chapter
  // of its own.
  _chapterToUnlock = chapter;
}

void MainMenuController::UnlockChapterConfirm() {
  // The handlers are added only when a listener is created. Adding them again for a reused one
  // would run the close handling twice for one video.
  if (!listener) {
    listener = std::make_unique<Vantor::Ads::RewardedVideoListener>(
        Vantor::Ads::PlacementID::DefaultRewardedVideo);
    listener->OnRewardedVideoAdRewarded.Add([this](const AdPlacement& p) { FlagRewarded(p); });
    listener->OnRewardedVideoAdClosed.Add([this] { UnlockChapterCallback(); });
    listener->OnRewardedVideoAdShowFailed.Add(
        [this](const AdError& e) { UnlockFailedCallback(e); });
  }
  Vantor::Ads::AdManager::ShowRewardedVideo(*listener);
}

void MainMenuController::FlagRewarded(const AdPlacement& placement) {
  // The reward alone unlocks nothing. The flag is read when the video closes, so the reward event
  // has to arrive before the close event to count.
  isRewarded = true;
  Log::Format("[AdManager] Success: {0}", placement.placementName);
}

void MainMenuController::UnlockChapterCallback() {
  const std::int32_t chapter = _chapterToUnlock;
  // The outcome is copied once and used both for the unlock and for the analytics entry below.
  const bool rewarded = isRewarded;
  if (rewarded) {
    Log::Line("[AdManager] Reward received. Chapter unlocked");
    if (Animator* animator = Anim()) animator->Play("Popup.ChapterUnlockHide");
    PagedScroll* carousel = _chapterSelect.Get();
    const auto* buttons = carousel ? &carousel->Buttons() : nullptr;
    // Carousel buttons are indexed from 0, so chapter 3 is entry 2. The bounds are tested before
    // indexing because the chapter may be 0, its initial value, or lie beyond the last button.
    ChapterSelectButton* button =
        buttons && chapter >= 1 && chapter <= static_cast<int>(buttons->size())
            ? (*buttons)[chapter - 1].Get()
            : nullptr;
    if (button) {
      button->Unlock();
    } else {
      ReportContentError(*this, "_chapterSelect",
                         fmt::format("has no button for chapter {} to open", chapter));
    }
    if (PreferenceStore* store = Helper::Store()) {
      // The zeros are enough, since the chapter checks look only for presence. The level key at 0
      // opens the chapter's first level without marking it cleared. One save then stores all three
      // keys.
      store->SetInt(Helper::UnlockKey(chapter), 0);
      store->SetInt(Helper::ChapterKey(chapter), 0);
      store->SetInt(Helper::LevelKey(chapter, 1), 0);
      store->Save();
    }
  } else {
    if (Animator* animator = Anim()) animator->Play("Popup.NoCoinShow");
    Log::Line("[AdManager] Error: Video has been closed but not rewarded");
  }
  DisposeListener();
  SceneManager* scenes = Runtime::Current()->Services().scenes;
  using Vantor::Helper::MakePair;
  Vantor::Analytics::AnalyticsManager::LogEvent(
      EventID::viewed_ad,
      {MakePair("previous_page", scenes ? scenes->ActiveSceneName() : std::string()),
       MakePair("format", "rewarded_video"), MakePair("ad_completed", rewarded ? "yes" : "no")});
  // Reset for the next video, which would otherwise count as rewarded even if it were closed
  // early.
  isRewarded = false;
}

void MainMenuController::UnlockFailedCallback(const AdError& error) {
  if (Animator* animator = Anim()) animator->Play("Popup.NoCoinShow");
  Log::Format("[AdManager] Error: {0}", error.description);
  // The remembered chapter is left as it is, so confirming again can request another video for it
  // through a new listener.
  DisposeListener();
}

void MainMenuController::DisposeListener() {
  if (!listener) return;
  // This runs inside the listener's own event: it is freed at the next frame.
  listener->Dispose();
  // The move leaves `listener` null, so the next confirm builds a new one. Ownership stays in
  // `_retiredListener` until `Update` resets it.
  _retiredListener = std::move(listener);
}

}  // namespace tovel
