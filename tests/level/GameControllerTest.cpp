// The level controller: set-up by name, content errors, gameplay modes, the single instance and
// the progress written at the end of a level.

#include <gtest/gtest.h>

#include "level/HintsContainer.h"
#include "level/LevelFixture.h"
#include "platform/render/OutlineMarker.h"
#include "platform/store/SqlitePreferenceStore.h"

namespace tovel::testing {
namespace {

using Mode = GameplayMode;

class GameControllerTest : public LevelTest {
 protected:
  // The own active flags of the normal variant, AR 1, AR 2, AR 3 and the root.
  std::vector<bool> Flags() {
    std::vector<bool> flags;
    for (const char* name : {"NormalMode", "ARMode1", "ARMode2", "ARMode3"}) {
      flags.push_back(Root().GetTransform().FindChild(name)->GetObject().ActiveSelf());
    }
    flags.push_back(Root().ActiveSelf());
    return flags;
  }
  Object& Root() { return *Controller()._tovelRoot; }
  bool Outlined(const Block& block) {
    for (const Ref<OutlineMarker>& marker : block._outlineRenderers) {
      if (marker && marker->IsEnabled()) return true;
    }
    return false;
  }
};

TEST_F(GameControllerTest, FindsTheLevelByNameAndStartsInGameplay) {
  Load("Level0101");
  GameController& c = Controller();
  ASSERT_TRUE(c.IsReady());
  EXPECT_EQ(c._tovelRoot.Get(), world().Find("TovelRoot"));
  EXPECT_EQ(c._cameraYaw->GetName(), "CameraYaw");
  EXPECT_EQ(c._cameraPitch->GetTransform().GetParent(), &c._cameraYaw->GetTransform());
  EXPECT_EQ(c._gridTouch.Get(), nullptr);  // optional, and this level has none
  ASSERT_NE(c.GetHintsContainer(), nullptr);
  EXPECT_EQ(c.GetHintsContainer()->GetObject().GetName(), "Hints");
  std::vector<std::string> names;
  for (const Ref<Block>& block : c._blocks) names.push_back(block->GetObject().GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"Long", "Crate", "TwinA", "TwinB"}));
  // The first frame entered and thought the gameplay state.
  EXPECT_EQ(c._stateManager->GetCurrentState(), GameValue::GAME_STATE_PLAY);
  EXPECT_EQ(prefs.GetInt("TovelARMode", -1), 0);
  EXPECT_TRUE(runtime().FirstContentError().empty());
}

TEST_F(GameControllerTest, AMissingPartIsOneContentErrorNamingIt) {
  struct Case {
    const char* from;
    const char* to;
    const char* message;
  };
  const Case cases[] = {
      {"\"name\": \"TovelRoot\"", "\"name\": \"Root\"", "no active object named \"TovelRoot\""},
      {"\"name\": \"ARMode2\"", "\"name\": \"AR2\"",
       "\"TovelRoot\" has no child named \"ARMode2\""},
      {"\"name\": \"CameraYaw\"", "\"name\": \"Yaw\"",
       "\"TovelRoot/NormalMode\" has no child named \"CameraYaw\""},
      {"\"name\": \"CameraPitch\"", "\"name\": \"Pitch\"",
       "\"TovelRoot/NormalMode/CameraYaw\" has no child named \"CameraPitch\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    std::string scene = sampleLevel;
    const std::size_t at = scene.find(c.from);
    ASSERT_NE(at, std::string::npos);
    scene.replace(at, std::string(c.from).size(), c.to);
    Load("Level0101", scene);
    Step(3);
    EXPECT_EQ(runtime().FirstContentError(),
              std::string("content error: content/scenes/Level0101.json: GameController: "
                          "GameController: ") +
                  c.message);
    int lines = 0;
    for (const std::string& line : LogLines()) lines += line.find("content error: ") == 0;
    EXPECT_EQ(lines, 1);
    EXPECT_FALSE(Controller().IsReady());
    Unload();
  }
}

TEST_F(GameControllerTest, ModeTableSetsTheFiveFlagsAndStoresTheMode) {
  struct Case {
    std::int32_t mode;
    std::vector<bool> flags;  // normal, AR 1, AR 2, AR 3, root
  };
  const std::vector<bool> normal{true, true, true, false, true};
  const Case cases[] = {
      {0, normal},
      {1, {false, true, false, false, false}},
      {2, {false, true, true, false, false}},
      {3, {false, false, false, true, false}},
      {5, normal},  // no such mode: nothing changes
      {-1, normal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Load("Level0101");
    ASSERT_EQ(Flags(), normal);
    Block& crate = BlockNamed("Crate");
    Tap(crate.GetObject());
    ASSERT_TRUE(Outlined(crate));
    Controller().SwitchGameplayMode(static_cast<Mode>(c.mode));
    EXPECT_EQ(Flags(), c.flags);
    EXPECT_FALSE(Outlined(crate));  // every mode switch clears the outlines
    EXPECT_EQ(static_cast<std::int32_t>(Controller()._gameplayMode), c.mode);
    EXPECT_EQ(prefs.GetInt("TovelARMode", -99), c.mode);
    Unload();
  }
}

TEST_F(GameControllerTest, OnlyACrossingBetweenNormalAndARResetsTheTouch) {
  struct Case {
    std::int32_t from;
    std::int32_t to;
    bool reset;
  };
  const Case cases[] = {{0, 1, true},  {1, 0, true}, {1, 2, false}, {2, 3, false},
                        {0, 0, false}, {3, 0, true}, {0, 5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
    prefs.SetInt("TovelARMode", c.from);
    Load("Level0101");
    // Restoring the mode at start never counts as a switch.
    EXPECT_FALSE(Controller()._resetTouch);
    Controller().SwitchGameplayMode(static_cast<Mode>(c.to));
    EXPECT_EQ(Controller()._resetTouch, c.reset);
    Unload();
  }
}

TEST_F(GameControllerTest, ALevelStartsInTheStoredMode) {
  prefs.SetInt("TovelARMode", 3);
  Load("Level0101");
  EXPECT_EQ(Flags(), (std::vector<bool>{false, false, false, true, false}));
  EXPECT_FALSE(Root().ActiveInHierarchy());
  EXPECT_EQ(Controller()._gameplayMode, Mode::GameplayARMode3);
  // Input is inert until the player toggles: a tap on a block's old place selects nothing.
  Down({540, 900});
  Step();
  EXPECT_EQ(Controller()._blockSelected.Get(), nullptr);
  // The mode button toggles (3 + 1) mod 2 = 0: back to the normal level.
  Controller().SwitchGameplayMode(static_cast<Mode>((3 + 1) % 2));
  EXPECT_TRUE(Root().ActiveInHierarchy());
  EXPECT_TRUE(Find("NormalMode").ActiveInHierarchy());
}

TEST_F(GameControllerTest, ANewControllerReplacesTheLiveOne) {
  Load("Level0101");
  Ref<GameController> first = &Controller();
  Object& other = world().CreateObject("SecondController");
  GameController& second = other.AddComponent<GameController>();  // created now: Awake runs
  EXPECT_FALSE(first);                                            // destroyed at once
  EXPECT_EQ(GameController::__gameplayInstance.Get(), &second);
  world().Destroy(other);
  EXPECT_EQ(GameController::__gameplayInstance.Get(), nullptr);
}

// A controller's destruction clears the instance only when the instance is that controller.
// (A new controller destroys the live one before it takes its place, so in play the case is the
// order of those two steps; here the instance is handed over by hand.)
TEST_F(GameControllerTest, DestroyingAControllerThatIsNotTheInstanceLeavesTheInstance) {
  Load("Level0101");
  GameController& live = Controller();
  Object& spare = world().CreateObject("SpareController");
  spare.SetActive(false);  // never woken: it makes no claim of its own
  GameController& other = spare.AddComponent<GameController>();
  GameController::__gameplayInstance = &other;
  world().Destroy(live.GetObject());
  EXPECT_EQ(GameController::__gameplayInstance.Get(), &other);
}

// The progress of a level's end and the mode chosen are on disk as soon as they are written: a
// game killed right afterwards (here: the store dropped without a save of its own) keeps them.
TEST_F(GameControllerTest, TheEndOfALevelAndAModeSwitchAreSavedAtOnce) {
  struct Case {
    const char* what;
    std::function<void(GameController&)> act;
    const char* key;
    std::int32_t value;
  };
  const Case cases[] = {
      {"the end of the level",
       [this](GameController& c) {
         c.SetState(GameValue::GAME_STATE_END);
         Step();
       },
       "Level0101", 1},
      {"a mode switch",
       [](GameController& c) { c.SwitchGameplayMode(GameplayMode::GameplayARMode1); },
       "TovelARMode", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder data;
    Load("Level0101");
    std::unique_ptr<SqlitePreferenceStore> store =
        SqlitePreferenceStore::OpenInFolder(data.Path(), runtime().GetLog());
    ASSERT_NE(store, nullptr);
    runtime().Services().preferences = store.get();
    c.act(Controller());
    runtime().Services().preferences = &prefs;
    store.reset();  // no save on the way out: what was not saved is gone
    store = SqlitePreferenceStore::OpenInFolder(data.Path(), runtime().GetLog());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetInt(c.key, -1), c.value);
    store.reset();
    Unload();
  }
}

TEST_F(GameControllerTest, HintsHideTheRealBlocksAndBringThemBack) {
  Load("Level0101");
  HintsContainer* hints = Controller().GetHintsContainer();
  ASSERT_NE(hints, nullptr);
  EXPECT_EQ(hints->block.size(), 4u);
  Object& twinA = Find("TwinA");
  hints->ShowHintsBlock(1);
  EXPECT_FALSE(twinA.ActiveSelf());
  EXPECT_TRUE(Find("Step1").ActiveSelf());
  EXPECT_FALSE(Find("Hints").GetTransform().FindChild("Step2")->GetObject().ActiveSelf());
  hints->ShowHintsBlock(0);
  EXPECT_TRUE(twinA.ActiveSelf());
  EXPECT_FALSE(Find("Hints").GetTransform().FindChild("Step1")->GetObject().ActiveSelf());
}

// The end of a level, as the HUD requests it.
class GameEndTest : public LevelTest {
 protected:
  void EndLevel() {
    Controller().SetState(GameValue::GAME_STATE_END);
    Step();
  }
  std::vector<std::string> Calls() {
    std::vector<std::string> out;
    for (const auto& call : games.calls) {
      out.push_back(fmt::format("{} {} {}", call.what, call.id, call.value));
    }
    return out;
  }
  static std::string Progress(const std::string& id) { return "progress " + id + " 100"; }
  static std::string Score(int score) {
    return fmt::format("score {} {}", Tovel::GPGSIds::leaderboard_chapter_level_completed, score);
  }
  static std::string Adventure() {
    return Progress(Tovel::GPGSIds::achievement_the_adventure_begins);
  }
};

TEST_F(GameEndTest, TheChangeWaitsForTheNextTick) {
  Load("Level0101");
  Controller().SetState(GameValue::GAME_STATE_END);
  EXPECT_FALSE(prefs.HasKey("Level0102"));
  Step();
  EXPECT_EQ(prefs.GetInt("Level0101", -1), 1);
  EXPECT_EQ(Controller()._stateManager->GetCurrentState(), GameValue::GAME_STATE_END);
}

TEST_F(GameEndTest, ProgressKeysAndReportsInOrder) {
  struct Case {
    const char* scene;
    std::vector<std::pair<std::string, std::int32_t>> before;
    std::vector<std::pair<std::string, std::int32_t>> after;  // keys that must hold these
    std::vector<std::string> absent;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"Level0309",
       {{"LevelCompleted", 4}},
       {{"Level0309", 1}, {"Chapter04", 0}, {"Level0401", 0}, {"LevelCompleted", 5}},
       {"Level0310"},
       {Progress(Tovel::GPGSIds::achievement_a_village), Score(5), Adventure()}},
      {"Level1009",
       {},
       {{"Level1009", 1}, {"Chapter11", 0}, {"Level1101", 0}, {"LevelCompleted", 1}},
       {},
       {Progress(Tovel::GPGSIds::achievement_savior_of_tovel), Score(1), Adventure()}},
      // A replay whose next level is open: no new level, no count, no post.
      {"Level0204",
       {{"Level0204", 1}, {"Level0205", 1}, {"LevelCompleted", 7}},
       {{"Level0204", 1}, {"Level0205", 1}, {"Chapter02", 0}, {"LevelCompleted", 7}},
       {},
       {Adventure()}},
      // The ninth level when the next chapter's first level was opened by an unlock.
      {"Level0509",
       {{"Level0601", 0}, {"LevelCompleted", 2}},
       {{"Level0509", 1}, {"Chapter06", 0}, {"Level0601", 0}, {"LevelCompleted", 2}},
       {},
       {Progress(Tovel::GPGSIds::achievement_a_sanctuary), Adventure()}},
      // A name that does not parse counts as level 0 of chapter 0.
      {"Bonus",
       {},
       {{"Bonus", 1}, {"Chapter00", 0}, {"Level0001", 0}, {"LevelCompleted", 1}},
       {},
       {Score(1), Adventure()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    for (const auto& [key, value] : c.before) prefs.SetInt(key, value);
    Load(c.scene);
    EndLevel();
    for (const auto& [key, value] : c.after) {
      EXPECT_TRUE(prefs.HasKey(key)) << key;
      EXPECT_EQ(prefs.GetInt(key, -99), value) << key;
    }
    for (const std::string& key : c.absent) EXPECT_FALSE(prefs.HasKey(key)) << key;
    EXPECT_EQ(Calls(), c.calls);
    // The leaderboard line is written whenever a new level opens.
    EXPECT_EQ(LogContains("Post leaderboard "),
              std::find_if(c.calls.begin(), c.calls.end(), [](const std::string& call) {
                return call.rfind("score", 0) == 0;
              }) != c.calls.end());
    Unload();
  }
}

TEST_F(GameEndTest, SignedOutNothingIsSentButTheProgressIsWritten) {
  games.signedIn = false;
  prefs.SetInt("LevelCompleted", 2);
  Load("Level0309");
  EndLevel();
  EXPECT_TRUE(games.calls.empty());
  EXPECT_EQ(prefs.GetInt("Level0309", -1), 1);
  EXPECT_EQ(prefs.GetInt("Level0401", -1), 0);
  EXPECT_EQ(prefs.GetInt("LevelCompleted", -1), 3);
  EXPECT_TRUE(LogHas("Post leaderboard 3"));
  // Signed in again, the next opening posts the full count.
  games.signedIn = true;
  Controller().SetState(GameValue::GAME_STATE_PLAY);
  Step();
  prefs.DeleteKey("Level0401");
  EndLevel();
  EXPECT_EQ(Calls()[1], Score(4));
}

}  // namespace
}  // namespace tovel::testing
