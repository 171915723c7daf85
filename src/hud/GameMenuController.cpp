/*
 * Runs the menu layer of a level: coin, level and hint labels, the tutorial, the sale of hints,
 * the back key and the way on to the next scene. Start reads the chapter and level out of the
 * scene's name, Update advances the timer and the back key, and the registered operations mostly
 * answer by playing animator states. Coins and tutorial flags live in the PreferenceStore, so a
 * change is written there and the labels are then refreshed. GameEnd pays the award;
 * GUI_LoadNextLevel then moves on at once or after a rewarded video, whose events lead to
 * GoNextLevel.
 */
#include "hud/GameMenuController.h"

#include <charconv>

#include <fmt/format.h>

#include "hud/MoveCounter.h"
#include "level/GameController.h"
#include "level/GameValue.h"
#include "level/HintsContainer.h"
#include "menus/Helper.h"
#include "menus/MainMenuController.h"
#include "platform/core/ContentError.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/scene/SceneManager.h"
#include "platform/store/PreferenceStore.h"
#include "services/AdDisplayTracker.h"
#include "services/AdManager.h"
#include "services/AnalyticsManager.h"
#include "services/EventID.h"
#include "services/GPGSIds.h"
#include "services/PlayGamesManager.h"
#include "services/ValueText.h"

namespace tovel {

// The controller that woke last. OnDestroy clears it only if it still names the one being
// destroyed, so an older controller cannot wipe out its successor.
Ref<GameMenuController> GameMenuController::__gameplayInstance;

namespace {

using Vantor::Analytics::AnalyticsManager;
using Vantor::Helper::MakePair;

// Null when no runtime is current; callers check for it, and ActiveScene then gives an empty name.
SceneManager* Scenes() {
  Runtime* runtime = Runtime::Current();
  return runtime ? runtime->Services().scenes : nullptr;
}

std::string ActiveScene() {
  SceneManager* scenes = Scenes();
  return scenes ? scenes->ActiveSceneName() : std::string();
}

std::string WithoutLevel(std::string name) {
  // Searches from the start after each cut, so pieces that join into a new "Level" go too.
  // "Level203" becomes "203".
  for (std::size_t at = name.find("Level"); at != std::string::npos; at = name.find("Level")) {
    name.erase(at, 5);
  }
  return name;
}

}  // namespace

void GameMenuController::Register(Registry& registry) {
  using G = GameMenuController;
  // The string beside each member is the name the registry knows it by, separate from the C++
  // identifier. Renaming a method in code therefore need not change its string, and changing a
  // string breaks whatever looks it up.
  registry.Register<G, MenuController>("GameMenuController")
      .Field("_tutorialText", &G::_tutorialText)
      .Field("_tutorialFile", &G::_tutorialFile)
      .Field("_hintsText", &G::_hintsText)
      .Field("_coinsText", &G::_coinsText)
      .Field("_coinsResizerText", &G::_coinsResizerText)
      .Field("_levelText", &G::_levelText)
      .Field("_endLevelCoinText", &G::_endLevelCoinText)
      .Field("_tutorialAlwaysOn", &G::_tutorialAlwaysOn)
      .Field("_hintControls", &G::_hintControls)
      .Operation("GUI_GamePause", &G::GUI_GamePause)
      .Operation("GUI_GameResume", &G::GUI_GameResume)
      .Operation("GUI_Retry", &G::GUI_Retry)
      .Operation("GUI_BackToMainMenu", &G::GUI_BackToMainMenu)
      .Operation("GUI_SwitchAR", &G::GUI_SwitchAR)
      .Operation("GUI_SwitchCamera", &G::GUI_SwitchCamera)
      .Operation("GUI_ResetAR", &G::GUI_ResetAR)
      .Operation("GUI_CheatLevel", &G::GUI_CheatLevel)
      .Operation("CheatGameEnd", &G::CheatGameEnd)
      .Operation("LoadLevel", &G::LoadLevel)
      .Operation("CheckAds", &G::CheckAds)
      .Operation("ShowRewardedAd", &G::ShowRewardedAd)
      .Operation("ShowRatePopup", &G::ShowRatePopup)
      .Operation("BackToLevlSelect", &G::BackToLevlSelect)
      .Operation("SetBackKeyAction", &G::SetBackKeyAction)
      .Operation("BackKeyAnimationPlay", &G::BackKeyAnimationPlay)
      .Operation("ClearBackKeyAction", &G::ClearBackKeyAction)
      .Operation("SetBackKeyActionOnHintsPopupHide", &G::SetBackKeyActionOnHintsPopupHide)
      .Operation("SetBackKeyActionTutorial", &G::SetBackKeyActionTutorial)
      .Operation("SetBackKeyTutorialInternal", &G::SetBackKeyTutorialInternal)
      .Operation("SetBackKeyLevelSelect", &G::SetBackKeyLevelSelect)
      .Operation("GUI_ShowHints", &G::GUI_ShowHints)
      .Operation("GUI_ConfirmBuyHints", &G::GUI_ConfirmBuyHints)
      .Operation("GUI_CancelBuyHints", &G::GUI_CancelBuyHints)
      .Operation("GUI_NextHints", &G::GUI_NextHints)
      .Operation("GUI_PrevHints", &G::GUI_PrevHints)
      .Operation("GUI_HideAllHints", &G::GUI_HideAllHints)
      .Operation("GUI_TutorialNext", &G::GUI_TutorialNext)
      .Operation("BackOrNextLevel", &G::BackOrNextLevel)
      .Operation("GUI_LoadNextLevel", &G::GUI_LoadNextLevel);
}

void GameMenuController::Awake() {
  // The newcomer wins: an earlier live controller is destroyed and this one takes its place.
  if (GameMenuController* live = __gameplayInstance.Get(); live && live != this) {
    GetObject().GetWorld().Destroy(*live);
  }
  __gameplayInstance = this;
}

void GameMenuController::OnDestroy() {
  if (__gameplayInstance.Get() == this) __gameplayInstance = nullptr;
  // The listener's handlers capture `this`, so it is disposed of together with the controller.
  if (listener) listener->Dispose();
}

// The lenient reading, for the level label: "Level203" gives chapter 2, level 3. Parsing stops at
// the first non-digit, so "Level203b" gives the same, and a name without a number gives 0 and 0.
void GameMenuController::GetCurrentLevelValue() {
  const std::string digits = WithoutLevel(ActiveScene());
  std::int32_t n = 0;
  if (std::from_chars(digits.data(), digits.data() + digits.size(), n).ec != std::errc()) n = 0;
  _curentChapter = n / 100;
  _curentLevel = n % 100;
}

// The strict reading, for analytics and the next level: the name must be "Level" and digits to the
// very end. "Level105" gives chapter 1, level 5 and next level 6. Anything else is reported as a
// content error and counts as 0, which makes the next level 1.
void GameMenuController::ReadLevelNumbers(const std::string& sceneName) {
  const std::string digits = WithoutLevel(sceneName);
  std::int32_t n = 0;
  const char* end = digits.data() + digits.size();
  auto [stop, ec] = std::from_chars(digits.data(), end, n);
  if (sceneName.rfind("Level", 0) != 0 || digits.empty() || ec != std::errc() || stop != end ||
      n < 0) {
    ReportContentError(*this, "",
                       fmt::format("the scene \"{}\" is not named Level and digits", sceneName));
    n = 0;
  }
  levelNumber = n % 100;
  chapterNumber = n / 100;
  nextLevelNumber = levelNumber + 1;
  // The next chapter is always the current one; GoNextLevel deals with running past the chapter's
  // last level.
  nextChapterNumber = chapterNumber;
}

// Changes the labels alone; storing the balance is up to the caller.
void GameMenuController::ShowCoins(std::int32_t coins) {
  const std::string text = std::to_string(coins);
  if (Text* t = _coinsResizerText.Get()) t->SetText(text);
  if (Text* t = _coinsText.Get()) t->SetText(text);
}

void GameMenuController::Start() {
  Init();
  timer = 0;
  GetCurrentLevelValue();
  if (Text* t = _levelText.Get())
    t->SetText(fmt::format("{} Level {}", _curentChapter, _curentLevel));
  PreferenceStore* store = Helper::Store();
  ShowCoins(store ? store->GetInt(Helper::kCoinKey) : 0);
  _gameController = GameController::__gameplayInstance.Get();
  _animator = GetComponent<Animator>();
  _hintsUsed = 0;
  _hintsShown = 0;
  TutorialCheck();
  ReadLevelNumbers(ActiveScene());
  // Ready-made parameters for the analytics events, built after ReadLevelNumbers because they copy
  // its numbers as text.
  levelNo = MakePair("level_no", std::to_string(levelNumber));
  chapNo = MakePair("chap_no", std::to_string(chapterNumber));
}

void GameMenuController::TutorialCheck() {
  PreferenceStore* store = Helper::Store();
  // A missing key reads as 1, so a scene counts as unread until GUI_TutorialNext stores 0 after
  // the last line. _tutorialAlwaysOn overrides that 0.
  const std::int32_t unread = store ? store->GetInt(Helper::TutorialKey(ActiveScene()), 1) : 1;
  if (!_tutorialFile || (unread <= 0 && !_tutorialAlwaysOn)) return;
  if (!TutorialAsset::ReadField(*this, "_tutorialFile", _tutorialFile, _tutorial)) return;
  if (Text* t = _tutorialText.Get()) t->SetText(_tutorial.lines[0].text);
  if (Animator* animator = Anim()) animator->Play("Tutorial.Show");
}

void GameMenuController::Update() {
  // Frees the listener that GoNextLevel set aside; the event it was set aside in has returned by
  // now.
  _retiredListener.reset();
  if (!_hintControlsChecked) {
    // In the first frame every Start has run, the level controller's search for its hints too.
    _hintControlsChecked = true;
    if (Object* controls = _hintControls.Get(); controls && !Hints()) controls->SetActive(false);
  }
  // Sums the frame times since Start; GameEnd reports the total as time_spent.
  timer += Time::deltaTime();
  ProcessBackKey();
  PlayTapOnPress();
}

void GameMenuController::ProcessBackKey() {
  if (!Runtime::Current()->GetInput().GetKeyDown(Key::Escape) || !_backKeyCallback) return;
  Log::Line(_backKeyAction);
  // Taken out and cleared before the call, so each action fires once and may install its
  // successor: GUI_TutorialNext sets the callback again for the next line, and clearing it
  // afterwards would lose that.
  std::function<void()> callback = std::move(_backKeyCallback);
  _backKeyCallback = nullptr;
  callback();
  // After the call: an animation action reads its state name from the label.
  _backKeyAction.clear();
}

void GameMenuController::GUI_GamePause() {
  if (GameController* game = _gameController.Get()) game->SetState(GameValue::GAME_STATE_PAUSE);
}

void GameMenuController::GUI_GameResume() {
  if (GameController* game = _gameController.Get()) game->SetState(GameValue::GAME_STATE_PLAY);
}

void GameMenuController::GUI_Retry() {
  AnalyticsManager::LogEvent(EventID::replayed_game, {levelNo, chapNo});
  LoadScene(ActiveScene());
}

void GameMenuController::GUI_BackToMainMenu() {
  MainMenuController::SetLastState(ActiveScene());
  LoadScene(std::string("MainMenu"));
}

void GameMenuController::GUI_SwitchAR() {
  GameController* game = _gameController.Get();
  if (!game) return;
  // Flips between modes 0 and 1: (0 + 1) % 2 is 1 and (1 + 1) % 2 is 0.
  const auto next = (static_cast<std::int32_t>(game->_gameplayMode) + 1) % 2;
  game->SwitchGameplayMode(static_cast<GameplayMode>(next));
}

void GameMenuController::BackToLevlSelect() {
  GUI_BackToMainMenu();
  if (Animator* animator = Anim()) animator->Play("Fader.ScreenBlackFadeIn");
}

// The label does double duty here: it is logged on the key press and is also the animator state
// that BackKeyAnimationPlay plays. The tutorial and level-select actions use theirs for the log
// alone.
void GameMenuController::SetBackKeyAction(const std::string& animationName) {
  _backKeyAction = animationName;
  _backKeyCallback = [this] { BackKeyAnimationPlay(); };
}

void GameMenuController::BackKeyAnimationPlay() {
  if (Animator* animator = Anim()) animator->Play(_backKeyAction);
}

void GameMenuController::ClearBackKeyAction() {
  _backKeyAction.clear();
  _backKeyCallback = nullptr;
}

void GameMenuController::SetBackKeyActionOnHintsPopupHide() { SetBackKeyAction("Pause.Pause"); }

void GameMenuController::SetBackKeyActionTutorial() {
  Animator* animator = Anim();
  // Without an animator, or with its "state" at 0 or below, the back key pauses; above 0 it steps
  // through the tutorial.
  if (!animator || animator->GetInteger("state") <= 0) {
    SetBackKeyAction("Pause.Pause");
  } else {
    SetBackKeyTutorialInternal();
  }
}

void GameMenuController::SetBackKeyTutorialInternal() {
  _backKeyAction = "tutorial";
  _backKeyCallback = [this] { GUI_TutorialNext(); };
}

void GameMenuController::SetBackKeyLevelSelect() {
  _backKeyAction = "level_select";
  _backKeyCallback = [this] { BackToLevlSelect(); };
}

// Null when there is no game controller or it has no hints. The hint operations use this as their
// guard and do nothing in that case.
HintsContainer* GameMenuController::Hints() const {
  GameController* game = _gameController.Get();
  return game ? game->GetHintsContainer() : nullptr;
}

void GameMenuController::ShowHintStep() {
  HintsContainer* hints = Hints();
  const std::size_t total = hints ? hints->GetTransform().ChildCount() : 0;
  // The total is the number of children under the hints container: on the second of five the label
  // reads "2/5".
  if (Text* t = _hintsText.Get()) t->SetText(fmt::format("{}/{}", _hintsShown, total));
  if (hints) hints->ShowHintsBlock(_hintsShown);
}

void GameMenuController::GUI_ShowHints() {
  if (!Hints()) return;
  Animator* animator = Anim();
  // _hintsUsed counts the hints bought since Start. With none, the purchase popup opens; otherwise
  // the view reopens at the hint last shown.
  if (_hintsUsed <= 0) {
    if (animator) animator->Play("HintsPopup.PopupShow");
    return;
  }
  if (animator) animator->Play("Base Layer.HintsShow");
  ShowHintStep();
}

void GameMenuController::GUI_ConfirmBuyHints() {
  if (!Hints()) return;
  PreferenceStore* store = Helper::Store();
  const std::int32_t balance = store ? store->GetInt(Helper::kCoinKey) : 0;
  const std::int32_t price = GameValue::hintsCoinPrice;
  Animator* animator = Anim();
  // Having no store counts as having no coins. A balance equal to the price is enough and leaves
  // 0.
  if (!store || balance < price) {
    if (animator) animator->Play("HintsPopup.NoCoinShow");
    return;
  }
  store->SetInt(Helper::kCoinKey, balance - price);
  store->Save();
  ShowCoins(balance - price);
  // Tested before the count goes up: the first purchase opens the hints view, while later ones are
  // made from GUI_NextHints with the view already in use.
  if (_hintsUsed == 0 && animator) animator->Play("Base Layer.HintsShow");
  // Both rise together because a purchase is offered only when the last bought hint is showing:
  // with 2 bought and 2 shown, buying leads to 3 and 3. This keeps _hintsShown from passing
  // _hintsUsed.
  ++_hintsUsed;
  ++_hintsShown;
  if (animator) animator->Play("HintsPopup.PopupHide");
  ShowHintStep();
  AnalyticsManager::LogEvent(EventID::clicked_hint, {MakePair("hint_cost", std::to_string(price))});
  PlayGamesManager& games = PlayGamesManager::Instance();
  games.IncreaseAchievement(Tovel::GPGSIds::achievement_its_okay, 1);
  games.IncreaseAchievement(Tovel::GPGSIds::achievement_the_amulet_of_support, 1);
  games.IncreaseAchievement(Tovel::GPGSIds::achievement_you_need_to_try_harder, 1);
}

void GameMenuController::GUI_CancelBuyHints() {
  if (Animator* animator = Anim()) animator->Play("HintsPopup.PopupHide");
}

void GameMenuController::GUI_NextHints() {
  HintsContainer* hints = Hints();
  if (!hints) return;
  if (_hintsShown < static_cast<std::int32_t>(hints->GetTransform().ChildCount())) {
    ++_hintsShown;
    // With 2 bought of 5 and the second showing, the step to 3 exceeds 2, so the popup opens and
    // the count returns to 2. On the last hint the outer test fails and nothing is offered.
    if (_hintsShown > _hintsUsed) {
      // Not bought yet: offer it.
      if (Animator* animator = Anim()) animator->Play("HintsPopup.PopupShow");
      --_hintsShown;
    }
  }
  ShowHintStep();
}

void GameMenuController::GUI_PrevHints() {
  if (!Hints()) return;
  // Stops at 1, since block 0 is what GUI_HideAllHints passes to hide them.
  if (_hintsShown > 1) --_hintsShown;
  ShowHintStep();
}

void GameMenuController::GUI_HideAllHints() {
  // _hintsShown is left alone, so GUI_ShowHints can come back to the same hint.
  if (HintsContainer* hints = Hints()) hints->ShowHintsBlock(0);
}

void GameMenuController::GUI_TutorialNext() {
  Animator* animator = Anim();
  if (!animator || _tutorial.lines.empty()) return;
  const std::int32_t index = animator->GetInteger("tutorial") + 1;
  if (index < static_cast<std::int32_t>(_tutorial.lines.size())) {
    if (Text* t = _tutorialText.Get())
      t->SetText(_tutorial.lines[static_cast<std::size_t>(index)].text);
    SetBackKeyTutorialInternal();
  } else {
    animator->Play("Tutorial.Hide");
    if (PreferenceStore* store = Helper::Store()) {
      store->SetInt(Helper::TutorialKey(ActiveScene()), 0);
      store->Save();
    }
  }
  animator->SetInteger("tutorial", index);
}

void GameMenuController::GameEnd() {
  AnalyticsManager::LogEvent(
      EventID::level_completed,
      {chapNo, levelNo, MakePair("time_spent", Vantor::Analytics::GeneralText(timer))});
  if (Animator* animator = Anim()) {
    animator->SetInteger("star", 3);
    animator->Play("Base Layer.EndLevel");
  }
  PreferenceStore* store = Helper::Store();
  const std::int32_t cleared = store ? store->GetInt(ActiveScene()) : 0;
  // The scene's name is the key of its record: below 1 is a first completion and pays 100, a
  // repeat pays 50. The record is read before LevelComplete is handed the store and the same key,
  // so this completion cannot affect its own award.
  const std::int32_t award = cleared < 1 ? 100 : 50;
  const std::int32_t balance = store ? store->GetInt(Helper::kCoinKey) : 0;
  PlayGamesManager& games = PlayGamesManager::Instance();
  games.IncreaseAchievement(Tovel::GPGSIds::achievement_on_my_way, 1);
  games.IncreaseAchievement(Tovel::GPGSIds::achievement_crystal_formation, 1);
  if (_hintsUsed == 0) {
    games.IncreaseAchievement(Tovel::GPGSIds::achievement_good_job, 1);
    games.IncreaseAchievement(Tovel::GPGSIds::achievement_praise_the_master, 1);
    games.IncreaseAchievement(Tovel::GPGSIds::achievement_seriously, 1);
  }
  if (MoveCounter* counter = GetComponent<MoveCounter>())
    counter->LevelComplete(store, ActiveScene());
  if (store) {
    // Uses the balance read above: 250 coins and a first completion make 350.
    store->SetInt(Helper::kCoinKey, balance + award);
    store->Save();
  }
  AnalyticsManager::LogEvent(EventID::gained_crystal,
                             {levelNo, chapNo, MakePair("gained_crystals", std::to_string(award))});
  ShowCoins(balance + award);
  if (Text* t = _endLevelCoinText.Get()) t->SetText(std::to_string(award));
  if (GameController* game = _gameController.Get()) game->SetState(GameValue::GAME_STATE_END);
}

void GameMenuController::BackOrNextLevel() {
  GUI_LoadNextLevel();
  if (Animator* animator = Anim()) animator->Play("Fader.ScreenWhiteFadeIn");
}

void GameMenuController::GUI_LoadNextLevel() {
  AnalyticsManager::LogEvent(EventID::clicked_nextgame, {levelNo, chapNo});
  SceneManager* scenes = Scenes();
  // At the end of the build list there is nothing to load: with 10 scenes, index 9 gives 9 + 1 >=
  // 10 and the player goes to the main menu.
  if (!scenes || scenes->ActiveSceneIndex() + 1 >= scenes->GetBuildList().Count()) {
    GUI_BackToMainMenu();
    return;
  }
  const Vantor::Ads::AdDisplayTracker* tracker = Vantor::Ads::AdDisplayTracker::Instance();
  if (!tracker || !tracker->ShouldShowAd(nextChapterNumber, nextLevelNumber)) {
    GoNextLevel();
    return;
  }
  // Kept as a member because the events arrive through it after this method has handed it over.
  // Closing and failing to show both end in OnAdClosed, so the player moves on either way.
  listener = std::make_unique<Vantor::Ads::RewardedVideoListener>(
      Vantor::Ads::PlacementID::DefaultRewardedVideo);
  listener->OnRewardedVideoAdRewarded.Add([this](const AdPlacement& p) { TrackReward(p); });
  listener->OnRewardedVideoAdClosed.Add([this] { OnAdClosed(); });
  listener->OnRewardedVideoAdShowFailed.Add([this](const AdError&) { OnAdClosed(); });
  Vantor::Ads::AdManager::ShowRewardedVideo(*listener);
}

void GameMenuController::GoNextLevel() {
  if (nextLevelNumber > GameValue::levelNumberInChapter) {
    GUI_BackToMainMenu();
  } else {
    if (PreferenceStore* store = Helper::Store()) {
      // With the key gone, TutorialCheck reads its default of 1 and shows the next level's
      // tutorial again.
      store->DeleteKey(Helper::TutorialKey(Helper::LevelKey(nextChapterNumber, nextLevelNumber)));
    }
    SceneManager* scenes = Scenes();
    // The scene is picked by build order but the tutorial key above by level number, so the build
    // list must keep a chapter's levels in number order.
    LoadScene((scenes ? scenes->ActiveSceneIndex() : -1) + 1);
  }
  if (listener) {
    // This may run inside the listener's own event: it is freed at the next frame.
    listener->Dispose();
    _retiredListener = std::move(listener);
  }
}

// Only notes the reward; OnAdClosed sends the note as ad_completed.
void GameMenuController::TrackReward(const AdPlacement& /*placement*/) { isRewarded = "yes"; }

void GameMenuController::OnAdClosed() {
  GoNextLevel();
  AnalyticsManager::LogEvent(EventID::viewed_ad, {MakePair("previous_page", ActiveScene()),
                                                  MakePair("format", "rewarded_video"),
                                                  MakePair("ad_completed", isRewarded)});
}

}  // namespace tovel
