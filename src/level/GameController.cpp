/*
 * Runs a level scene from set-up to saved progress. Awake claims the single instance slot, Start
 * finds the scene's parts, shares one move history with the blocks, applies the stored mode and
 * builds the state machine, and Update ticks it. A null state machine marks a set-up that did not
 * finish, so the methods that use it test it first. Entering the end state works out the next
 * level from the scene's name and records it in the preference store.
 */
#include "level/GameController.h"

#include <fmt/format.h>

#include "level/GameValue.h"
#include "level/HintsContainer.h"
#include "level/StateGamePlay.h"
#include "platform/core/ContentError.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/store/PreferenceStore.h"
#include "puzzle/Block.h"
#include "puzzle/MoveHistory.h"
#include "services/GPGSIds.h"
#include "services/PlayGamesManager.h"

namespace tovel {

Ref<GameController> GameController::__gameplayInstance;

namespace {

// Null without a runtime as well as without a store, so callers need only one test.
PreferenceStore* Preferences() {
  Runtime* runtime = Runtime::Current();
  return runtime ? runtime->Services().preferences : nullptr;
}

std::string ActiveSceneName() {
  Runtime* runtime = Runtime::Current();
  SceneManager* scenes = runtime ? runtime->Services().scenes : nullptr;
  return scenes ? scenes->ActiveSceneName() : std::string();
}

// The number a level's name stands for: "Level0307" is 307. Anything that is not a plain
// decimal number once the "Level"s are gone gives 0.
int LevelNumber(std::string name) {
  const std::string word = "Level";
  // Erasing moves the rest of the name down to `at`, so the search resumes there.
  for (std::size_t at = name.find(word); at != std::string::npos; at = name.find(word, at)) {
    name.erase(at, word.size());
  }
  std::size_t i = 0;
  bool negative = false;
  // A sign is stepped over here; a lone sign or an empty name then ends as 0 on the next line.
  if (i < name.size() && (name[i] == '-' || name[i] == '+')) negative = name[i++] == '-';
  if (i == name.size()) return 0;
  long long value = 0;
  for (; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    value = value * 10 + (name[i] - '0');
    // Tested after each digit, so the long long itself cannot overflow. The extra 1 admits
    // -2147483648.
    if (value > 2147483647LL + (negative ? 1 : 0)) return 0;  // does not fit an int
  }
  return static_cast<int>(negative ? -value : value);
}

Object* ChildNamed(Object* parent, const std::string& name) {
  if (!parent) return nullptr;
  Transform* child = parent->GetTransform().FindChild(name);
  return child ? &child->GetObject() : nullptr;
}

}  // namespace

GameController::GameController() = default;
GameController::~GameController() = default;

void GameController::Awake() {
  if (GameController* live = __gameplayInstance.Get(); live && live != this) {
    GetObject().GetWorld().Destroy(*live);
  }
  // Written after the old controller is destroyed, because that one's OnDestroy clears the slot
  // while it still names it.
  __gameplayInstance = this;
}

void GameController::OnDestroy() {
  // A controller that has already been replaced must leave its successor's entry alone.
  if (__gameplayInstance.Get() == this) __gameplayInstance = nullptr;
}

// Fills the handles in order and stops at the first missing part, so those found earlier stay set
// after a failure. The touch grid and the hints container may be null without failing the set-up.
bool GameController::FindLevelParts(std::string& missing) {
  World& world = GetObject().GetWorld();
  _gridTouch = world.Find(GameValue::gridTouch);
  std::vector<HintsContainer*> containers = GetComponentsInChildren<HintsContainer>();
  _hintsContainer = containers.empty() ? nullptr : containers.front();
  Object* root = world.Find(GameValue::tovelRoot);
  _tovelRoot = root;
  if (!root) {
    missing = fmt::format("no active object named \"{}\"", GameValue::tovelRoot);
    return false;
  }
  const char* variants[] = {"NormalMode", "ARMode1", "ARMode2", "ARMode3"};
  // Parallel to `variants`: the handle at an index receives the child named at the same index, so
  // both lists must change together.
  Ref<Object>* fields[] = {&_normalMode, &_arMode1, &_arMode2, &_arMode3};
  for (int i = 0; i < 4; ++i) {
    *fields[i] = ChildNamed(root, variants[i]);
    if (!*fields[i]) {
      missing = fmt::format("\"{}\" has no child named \"{}\"", GameValue::tovelRoot, variants[i]);
      return false;
    }
  }
  _cameraYaw = ChildNamed(_normalMode.Get(), GameValue::cameraYaw);
  if (!_cameraYaw) {
    missing = fmt::format("\"{}/NormalMode\" has no child named \"{}\"", GameValue::tovelRoot,
                          GameValue::cameraYaw);
    return false;
  }
  _cameraPitch = ChildNamed(_cameraYaw.Get(), GameValue::cameraPitch);
  if (!_cameraPitch) {
    missing = fmt::format("\"{}/NormalMode/{}\" has no child named \"{}\"", GameValue::tovelRoot,
                          GameValue::cameraYaw, GameValue::cameraPitch);
    return false;
  }
  _blocks.clear();
  // Inactive objects are not searched, so this has to run before Start calls SwitchGameplayMode,
  // which can switch parts of the level off.
  for (Block* block : GetComponentsInChildren<Block>()) _blocks.emplace_back(block);
  return true;
}

void GameController::Start() {
  std::string missing;
  if (!FindLevelParts(missing)) {
    ReportContentError(*this, "", missing);
    return;
  }
  MoveHistory* history = GetComponent<MoveHistory>();
  if (!history) history = &GetObject().AddComponent<MoveHistory>();
  _moveHistory = history;
  history->SetBlocks(_blocks);
  for (const Ref<Block>& block : _blocks) {
    if (block) block->_moveHistory = history;
  }
  PreferenceStore* prefs = Preferences();
  _gameplayMode = static_cast<GameplayMode>(prefs ? prefs->GetInt(kGameplayModeKey, 0) : 0);
  // _gameplayMode already holds this value, so the call sets the active flags without asking for a
  // touch reset.
  SwitchGameplayMode(_gameplayMode);

  // Created only after the parts, the history and the mode are in place, since IsReady takes this
  // pointer as proof of the set-up.
  _stateManager = std::make_unique<StateManager>();
  _stateManager->RegisterState(GameValue::GAME_STATE_PLAY, std::make_shared<StateGamePlay>(*this));
  _stateManager->RegisterState(GameValue::GAME_STATE_PAUSE, std::make_shared<State>());
  _stateManager->RegisterState(GameValue::GAME_STATE_END, std::make_shared<StateGameEnd>(*this));
  _stateManager->SetState(GameValue::GAME_STATE_PLAY);
}

void GameController::Update() {
  if (_stateManager) _stateManager->OnThink();
}

void GameController::SetState(std::int32_t state) {
  if (_stateManager) _stateManager->SetState(state);
}

void GameController::SwitchGameplayMode(GameplayMode gm) {
  const bool toAR = gm != GameplayMode::GameplayNormal;
  const bool fromAR = _gameplayMode != GameplayMode::GameplayNormal;
  // Only crossing between normal and AR asks for a reset: mode 0 to 2 does, 1 to 2 does not. The
  // comparison needs the old mode, so it comes before _gameplayMode is overwritten below.
  if (toAR != fromAR) _resetTouch = true;

  // Active flags of: normal variant, AR 1, AR 2, AR 3, root.
  static constexpr bool kFlags[4][5] = {
      {true, true, true, false, true},
      {false, true, false, false, false},
      {false, true, true, false, false},
      {false, false, false, true, false},
  };
  const auto index = static_cast<std::int32_t>(gm);
  // Mode 2, for example, leaves AR 1 and AR 2 active and switches the other three off. A number
  // outside 0 to 3 changes no active flag, though it is still stored as the mode and saved.
  if (index >= 0 && index < 4) {
    Ref<Object>* objects[] = {&_normalMode, &_arMode1, &_arMode2, &_arMode3, &_tovelRoot};
    for (int i = 0; i < 5; ++i) {
      if (Object* object = objects[i]->Get()) object->SetActive(kFlags[index][i]);
    }
  }
  for (const Ref<Block>& block : _blocks) {
    if (block) block->DisableOutline();
  }
  _gameplayMode = gm;
  if (PreferenceStore* prefs = Preferences()) {
    prefs->SetInt(kGameplayModeKey, index);
    prefs->Save();
  }
}

HintsContainer* GameController::GetHintsContainer() const { return _hintsContainer.Get(); }

MoveHistory* GameController::GetMoveHistory() const { return _moveHistory.Get(); }

bool GameController::HasUndo() const {
  const MoveHistory* history = _moveHistory.Get();
  return history && history->Count() > 0 && _stateManager &&
         _stateManager->GetCurrentState() == GameValue::GAME_STATE_PLAY;
}

bool GameController::Undo() {
  MoveHistory* history = _moveHistory.Get();
  // HasUndo has shown the history and the state machine to be non-null, so both can be
  // dereferenced from here on. The history may still refuse the undo itself.
  if (!HasUndo() || !history->Undo()) return false;
  // The downcast relies on Start registering a StateGamePlay under this id.
  auto& play = static_cast<StateGamePlay&>(*_stateManager->states.at(GameValue::GAME_STATE_PLAY));
  play.ForgetSelection();
  return true;
}

// With nine levels to a chapter, "Level0307" is chapter 3, level 7, and leads to "Level0308".
// "Level0309" is the chapter's last, so it unlocks the achievement for chapter 3 and leads to
// "Level0401".
void GameController::StateGameEnd::OnEnter() {
  const std::string scene = ActiveSceneName();
  const int n = LevelNumber(scene);
  const int chapter = n / 100;
  const int level = n % 100;
  int nextChapter = chapter;
  int nextLevel = level + 1;
  PlayGamesManager& games = PlayGamesManager::Instance();
  if (level >= GameValue::levelNumberInChapter) {
    const std::vector<std::string>& ids = GameValue::achievementChapter;
    // A chapter past the table (there are ten) has no achievement to unlock.
    if (chapter >= 0 && static_cast<std::size_t>(chapter) < ids.size()) {
      games.UnlockAchievement(ids[static_cast<std::size_t>(chapter)]);
    }
    nextLevel = 1;
    nextChapter = chapter + 1;
  }
  PreferenceStore* prefs = Preferences();
  if (!prefs) {
    Log::Line("game end: there is no preference store; the progress is not saved");
  } else {
    prefs->SetInt(scene, 1);
    prefs->SetInt(fmt::format("Chapter{:02d}", nextChapter), 0);
    const std::string nextKey = fmt::format("Level{:02d}{:02d}", nextChapter, nextLevel);
    // The next level's key doubles as the mark of a first completion. Replaying a level finds it
    // present, so the count is not raised again, nothing is posted, and a 1 already stored for
    // that next level is not overwritten.
    if (!prefs->HasKey(nextKey)) {
      prefs->SetInt(nextKey, 0);
      const std::int32_t completed = prefs->GetInt("LevelCompleted", 0) + 1;
      prefs->SetInt("LevelCompleted", completed);
      games.PostLeaderboard(Tovel::GPGSIds::leaderboard_chapter_level_completed, completed);
    }
    prefs->Save();
  }
  // Requested on each entry to this state, with or without a preference store.
  games.UnlockAchievement(Tovel::GPGSIds::achievement_the_adventure_begins);
}

void GameController::Register(Registry& registry) {
  registry.RegisterEnum<GameplayMode>("GameplayMode",
                                      {{"GameplayNormal", GameplayMode::GameplayNormal},
                                       {"GameplayARMode1", GameplayMode::GameplayARMode1},
                                       {"GameplayARMode2", GameplayMode::GameplayARMode2},
                                       {"GameplayARMode3", GameplayMode::GameplayARMode3}});
  registry.Register<GameController>("GameController")
      .Field("_gameplayMode", &GameController::_gameplayMode)
      .Field("_maxGameplayARMode", &GameController::_maxGameplayARMode);
}

}  // namespace tovel
