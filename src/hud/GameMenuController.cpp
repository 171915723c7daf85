#include "hud/GameMenuController.h"

#include <charconv>

#include <fmt/format.h>

#include "level/GameController.h"
#include "level/GameValue.h"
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

Ref<GameMenuController> GameMenuController::__gameplayInstance;

namespace {

using Vantor::Analytics::AnalyticsManager;
using Vantor::Helper::MakePair;

SceneManager* Scenes() {
  Runtime* runtime = Runtime::Current();
  return runtime ? runtime->Services().scenes : nullptr;
}

std::string ActiveScene() {
  SceneManager* scenes = Scenes();
  return scenes ? scenes->ActiveSceneName() : std::string();
}

std::string WithoutLevel(std::string name) {
  for (std::size_t at = name.find("Level"); at != std::string::npos; at = name.find("Level")) {
    name.erase(at, 5);
  }
  return name;
}

}  // namespace

void GameMenuController::Register(Registry& registry) {
  using G = GameMenuController;
  registry.Register<G, MenuController>("GameMenuController")
      .Field("_tutorialText", &G::_tutorialText)
      .Field("_tutorialFile", &G::_tutorialFile)
      .Field("_hintsText", &G::_hintsText)
      .Field("_coinsText", &G::_coinsText)
      .Field("_coinsResizerText", &G::_coinsResizerText)
      .Field("_levelText", &G::_levelText)
      .Field("_endLevelCoinText", &G::_endLevelCoinText)
      .Field("_tutorialAlwaysOn", &G::_tutorialAlwaysOn)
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
      .Operation("SetBackKeyLevelSelect", &G::SetBackKeyLevelSelect)
      .Operation("BackOrNextLevel", &G::BackOrNextLevel)
      .Operation("GUI_LoadNextLevel", &G::GUI_LoadNextLevel);
}

void GameMenuController::Awake() {
  if (GameMenuController* live = __gameplayInstance.Get(); live && live != this) {
    GetObject().GetWorld().Destroy(*live);
  }
  __gameplayInstance = this;
}

void GameMenuController::OnDestroy() {
  if (__gameplayInstance.Get() == this) __gameplayInstance = nullptr;
  if (listener) listener->Dispose();
}

void GameMenuController::GetCurrentLevelValue() {
  const std::string digits = WithoutLevel(ActiveScene());
  std::int32_t n = 0;
  if (std::from_chars(digits.data(), digits.data() + digits.size(), n).ec != std::errc()) n = 0;
  _curentChapter = n / 100;
  _curentLevel = n % 100;
}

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
  nextChapterNumber = chapterNumber;
}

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
  ReadLevelNumbers(ActiveScene());
  levelNo = MakePair("level_no", std::to_string(levelNumber));
  chapNo = MakePair("chap_no", std::to_string(chapterNumber));
}

void GameMenuController::Update() {
  _retiredListener.reset();
  timer += Time::deltaTime();
  ProcessBackKey();
  PlayTapOnPress();
}

void GameMenuController::ProcessBackKey() {
  if (!Runtime::Current()->GetInput().GetKeyDown(Key::Escape) || !_backKeyCallback) return;
  Log::Line(_backKeyAction);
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
  const auto next = (static_cast<std::int32_t>(game->_gameplayMode) + 1) % 2;
  game->SwitchGameplayMode(static_cast<GameplayMode>(next));
}

void GameMenuController::BackToLevlSelect() {
  GUI_BackToMainMenu();
  if (Animator* animator = Anim()) animator->Play("Fader.ScreenBlackFadeIn");
}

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

void GameMenuController::SetBackKeyLevelSelect() {
  _backKeyAction = "level_select";
  _backKeyCallback = [this] { BackToLevlSelect(); };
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
  if (store) {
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
  if (!scenes || scenes->ActiveSceneIndex() + 1 >= scenes->GetBuildList().Count()) {
    GUI_BackToMainMenu();
    return;
  }
  const Vantor::Ads::AdDisplayTracker* tracker = Vantor::Ads::AdDisplayTracker::Instance();
  if (!tracker || !tracker->ShouldShowAd(nextChapterNumber, nextLevelNumber)) {
    GoNextLevel();
    return;
  }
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
      store->DeleteKey(Helper::TutorialKey(Helper::LevelKey(nextChapterNumber, nextLevelNumber)));
    }
    SceneManager* scenes = Scenes();
    LoadScene((scenes ? scenes->ActiveSceneIndex() : -1) + 1);
  }
  if (listener) {
    // This may run inside the listener's own event: it is freed at the next frame.
    listener->Dispose();
    _retiredListener = std::move(listener);
  }
}

void GameMenuController::TrackReward(const AdPlacement& /*placement*/) { isRewarded = "yes"; }

void GameMenuController::OnAdClosed() {
  GoNextLevel();
  AnalyticsManager::LogEvent(EventID::viewed_ad, {MakePair("previous_page", ActiveScene()),
                                                  MakePair("format", "rewarded_video"),
                                                  MakePair("ad_completed", isRewarded)});
}

}  // namespace tovel
