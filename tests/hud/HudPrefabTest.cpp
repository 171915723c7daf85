// The level HUD prefab (prefabs/Hud.json and its animator ui/anim/hud.json) as the sample level
// instances it: the end panel, which a script cannot reach in a level it cannot finish, and where
// the controls that leave the level lead. The rest of the prefab is played through its controls
// by tests/hud/scripts/hud0101.script (LevelHudPlayTest).

#include <string>

#include <gmock/gmock.h>

#include "HudFixture.h"
#include "platform/ui/Button.h"

namespace tovel::testing {
namespace {

// Layer indices in ui/anim/hud.json.
constexpr int kBaseLayer = 0;
constexpr int kFaderLayer = 5;

class HudPrefabTest : public HudTest {
 protected:
  HudPrefabTest() { buildList = {"Level0101", "Level0102", "MainMenu"}; }

  // The sample level as the game has it, with its own HUD; the tutorial already read, so the
  // first frames show the level alone.
  void LoadSampleLevel() {
    if (runtimeGone) {
      RestartRuntime();
      runtimeGone = false;
    }
    runtime().Services().settings = &settings;
    runtime().Services().ads = &ads;
    prefs.SetInt(Helper::kCoinKey, 125);
    prefs.SetInt(Helper::TutorialKey("Level0101"), 0);
    Load("Level0101");
    InstallAnimatorStage(runtime());
    SceneManager* manager = scenes.get();
    runtime().Stages().sceneActivation = [manager] { manager->ActivatePending(); };
    Step(30);  // the start fader lifts
  }
  Object& In(const std::string& path) {
    Transform* at = Hud().GetObject().GetTransform().FindPath(path);
    TOVEL_ASSERT(at, "the HUD prefab has no such object");
    return at->GetObject();
  }
  void Click(const std::string& path) {
    Button* button = In(path).GetComponent<Button>();
    ASSERT_NE(button, nullptr) << path;
    button->Click();
  }
  std::string TextAt(const std::string& path) { return In(path).GetComponent<Text>()->GetText(); }
};

TEST_F(HudPrefabTest, TheLevelEndShowsThePanelWithThreeStarsTheAwardAndTheNewBalance) {
  LoadSampleLevel();
  ASSERT_FALSE(In("EndPanel").ActiveInHierarchy());
  Hud().GameEnd();
  Step(60);
  EXPECT_EQ(Layer(kBaseLayer), "EndLevel");
  EXPECT_TRUE(In("EndPanel/Window/Next").ActiveInHierarchy());
  for (const char* star : {"1", "2", "3"}) {
    const Vec3 scale =
        In(std::string("EndPanel/Window/Stars/") + star + "/Gold").GetTransform().LocalScale();
    EXPECT_NEAR(scale.x, 1, 1e-4) << star;
    EXPECT_NEAR(scale.y, 1, 1e-4) << star;
  }
  EXPECT_EQ(TextAt("EndPanel/Window/Reward/Amount"), "100");
  EXPECT_EQ(TextAt("EndPanel/Window/Balance/Coins"), "225");
  EXPECT_EQ(TextAt("TopBar/CoinBar/Coins"), "225");
  EXPECT_EQ(runtime().FirstContentError(), "");
}

TEST_F(HudPrefabTest, TheBackKeyOnTheEndPanelLeavesForTheLevelSelectUnderABlackFade) {
  LoadSampleLevel();
  Hud().GameEnd();
  Step(30);
  PressBack();
  EXPECT_TRUE(LogHas("level_select"));
  EXPECT_EQ(Layer(kFaderLayer), "ScreenBlackFadeIn");
  EXPECT_TRUE(ReachScene("MainMenu"));
  EXPECT_EQ(MainMenuController::__lastState, "Level0101");
}

// Each control that leaves the level plays the fade whose end executes the load it armed.
TEST_F(HudPrefabTest, EveryControlThatLeavesTheLevelFadesAndLoadsItsScene) {
  struct Case {
    bool atEnd;  // on the end panel, else on the pause panel
    const char* button;
    const char* fade;
    const char* scene;
  };
  const Case cases[] = {
      {true, "EndPanel/Window/Next", "ScreenWhiteFadeIn", "Level0102"},
      {true, "EndPanel/Window/Retry", "ScreenWhiteFadeIn", "Level0101"},
      {true, "EndPanel/Window/Menu", "ScreenBlackFadeIn", "MainMenu"},
      {false, "PausePanel/Window/Retry", "ScreenWhiteFadeIn", "Level0101"},
      {false, "PausePanel/Window/Menu", "ScreenBlackFadeIn", "MainMenu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    LoadSampleLevel();
    if (c.atEnd) {
      Hud().GameEnd();
    } else {
      Hud().GetComponent<Animator>()->Play("Pause.Pause");
    }
    Step(30);
    const Id before = Hud().GetId();
    Click(c.button);
    Step();
    EXPECT_EQ(Layer(kFaderLayer), c.fade);
    EXPECT_TRUE(ReachScene(c.scene, std::string(c.scene) == "Level0101" ? before : 0));
    EXPECT_EQ(runtime().FirstContentError(), "");
    Unload();
  }
}

TEST_F(HudPrefabTest, TheShareButtonSharesAScreenshot) {
  LoadSampleLevel();
  Hud().GameEnd();
  Step(30);
  Click("EndPanel/Window/Share");
  EXPECT_TRUE(LogContains("ShareScreenshotWithText"));
  EXPECT_EQ(runtime().FirstContentError(), "");
}

}  // namespace
}  // namespace tovel::testing
