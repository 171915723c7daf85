// The level HUD's hints (the offer, purchases for crystals, browsing the steps bought) and its
// tutorial overlay (shown line by line until read once), on the sample level.

#include <string>
#include <vector>

#include "HudFixture.h"
#include "level/GameValue.h"
#include "level/HintsContainer.h"

namespace tovel::testing {
namespace {

using ::testing::ElementsAre;

// Reads what the player sees of the hints: which steps are active, whether the real blocks are
// shown, the popup's state and the coins left.
class HintsTest : public HudTest {
 protected:
  // Which of the test's empty hint steps are active, as a string of 0 and 1 ("11000").
  std::string StepsShown() {
    std::string shown;
    Transform& steps = Find("Hints").GetTransform();
    // One character per child, in child order, from each step's own active flag.
    for (std::size_t i = 0; i < steps.ChildCount(); ++i) {
      shown += steps.GetChild(i).GetObject().ActiveSelf() ? '1' : '0';
    }
    return shown;
  }
  // Whether every real block is shown (true) or every one hidden (false).
  bool BlocksShown() {
    const HintsContainer& hints = *Find("Hints").GetComponent<HintsContainer>();
    // With no blocks the count would be 0 and look like "all hidden", so an empty list has to fail
    // here. A mix of shown and hidden blocks fails in the check after the count.
    EXPECT_FALSE(hints.block.empty());
    int shown = 0;
    for (const Ref<Block>& b : hints.block) shown += b->GetObject().ActiveSelf();
    EXPECT_TRUE(shown == 0 || shown == static_cast<int>(hints.block.size())) << shown;
    return shown > 0;
  }
  std::string Popup() { return Layer(3); }
  std::int32_t Coins() { return prefs.GetInt(Helper::kCoinKey); }
};

// The cases sit on both sides of the price of 125: with 124 coins the purchase is refused, with
// 125 it leaves 0, and with 1000 it leaves 875. A refusal changes no coins, shows no step, logs no
// event and opens the "no coins" popup instead.
TEST_F(HintsTest, APurchaseNeedsThePriceAndChargesIt) {
  struct Case {
    std::int32_t coins;
    bool bought;
  };
  for (const Case& c : {Case{124, false}, Case{125, true}, Case{1000, true}}) {
    SCOPED_TRACE(c.coins);
    prefs.SetInt(Helper::kCoinKey, c.coins);
    LoadHud("Level0101", HudLevel::HintSteps(5));
    // Showing the hints only opens the offer when nothing is bought; the coins are taken by the
    // confirmation.
    Hud().GUI_ShowHints();
    Step();
    EXPECT_EQ(Popup(), "PopupShow") << "nothing bought yet: the offer";
    Hud().GUI_ConfirmBuyHints();
    Step();
    const std::int32_t left = c.bought ? c.coins - GameValue::hintsCoinPrice : c.coins;
    EXPECT_EQ(Coins(), left);
    EXPECT_EQ(TextOf("coins"), std::to_string(left));
    EXPECT_EQ(TextOf("coinsResizer"), std::to_string(left));
    EXPECT_EQ(Popup(), c.bought ? "PopupHide" : "NoCoinShow");
    EXPECT_EQ(Layer(0), c.bought ? "HintsShow" : "Idle");
    EXPECT_EQ(TextOf("hintsText"), c.bought ? "1/5" : "");
    EXPECT_EQ(StepsShown(), c.bought ? "10000" : "00000");
    EXPECT_EQ(Hud()._hintsUsed, c.bought ? 1 : 0);
    const std::vector<Vantor::Pairs> clicked = EventsOf(EventID::clicked_hint);
    if (c.bought) {
      EXPECT_THAT(clicked, ElementsAre(ElementsAre(P("hint_cost", "125"))));
    } else {
      EXPECT_TRUE(clicked.empty());
    }
    Unload();
  }
}

// The coins cover exactly five steps. "next" on the last step bought opens the offer and leaves
// the counter where it is; "prev" stops at step 1. Once all five are bought, "next" neither moves
// nor offers. Each purchase moves on to the new step, and steps show cumulatively, so 3/5 is
// "11100".
TEST_F(HintsTest, BrowsingStopsAtTheLastStepBoughtAndOffersTheNext) {
  prefs.SetInt(Helper::kCoinKey, 5 * GameValue::hintsCoinPrice);
  LoadHud("Level0101", HudLevel::HintSteps(5));
  GameMenuController& hud = Hud();
  struct Action {
    const char* what;
    std::string counter, steps, popup;
  };
  // From nothing bought: each action and what the player sees after it.
  const std::vector<Action> actions = {
      {"buy", "1/5", "10000", "PopupHide"},  {"next", "1/5", "10000", "PopupShow"},
      {"buy", "2/5", "11000", "PopupHide"},  {"prev", "1/5", "10000", "PopupHide"},
      {"prev", "1/5", "10000", "PopupHide"}, {"next", "2/5", "11000", "PopupHide"},
      {"buy", "3/5", "11100", "PopupHide"},  {"buy", "4/5", "11110", "PopupHide"},
      {"buy", "5/5", "11111", "PopupHide"},  {"next", "5/5", "11111", "PopupHide"},
  };
  for (const Action& a : actions) {
    SCOPED_TRACE(std::string(a.what) + " to " + a.counter);
    const std::string what = a.what;
    if (what == "buy") hud.GUI_ConfirmBuyHints();
    if (what == "next") hud.GUI_NextHints();
    if (what == "prev") hud.GUI_PrevHints();
    Step();
    EXPECT_EQ(TextOf("hintsText"), a.counter);
    EXPECT_EQ(StepsShown(), a.steps);
    EXPECT_EQ(Popup(), a.popup);
    // The real blocks stay hidden during the whole browsing, so that only the hint steps are seen.
    EXPECT_FALSE(BlocksShown());
  }
  EXPECT_EQ(Coins(), 0);
  EXPECT_EQ(hud._hintsUsed, 5);
}

TEST_F(HintsTest, HidingTheHintsGivesTheBlocksBackAndTheButtonReturnsToTheSameStep) {
  prefs.SetInt(Helper::kCoinKey, 2 * GameValue::hintsCoinPrice);
  LoadHud("Level0101", HudLevel::HintSteps(3));
  Hud().GUI_ConfirmBuyHints();
  Hud().GUI_ConfirmBuyHints();
  // Two steps are bought and the view goes back to the first, so a return to 1/3 shows that the
  // position was kept and not reset to the last step bought.
  Hud().GUI_PrevHints();
  Hud().GUI_HideAllHints();
  Step();
  EXPECT_EQ(StepsShown(), "000");
  EXPECT_TRUE(BlocksShown());
  // The base layer is put back to Idle so that HintsShow below can only come from the next
  // GUI_ShowHints.
  Hud().GetComponent<Animator>()->Play("Base Layer.Idle");
  Hud().GUI_ShowHints();
  Step();
  EXPECT_EQ(Layer(0), "HintsShow");
  EXPECT_EQ(Popup(), "PopupHide") << "no new offer";
  EXPECT_EQ(TextOf("hintsText"), "1/3");
  EXPECT_EQ(StepsShown(), "100");
  EXPECT_EQ(Coins(), 0);
  Hud().GUI_ShowHints();
  Hud().GUI_CancelBuyHints();
  Step();
  EXPECT_EQ(Popup(), "PopupHide");
}

TEST_F(HintsTest, AContainerWithoutStepsStillSellsOne) {
  prefs.SetInt(Helper::kCoinKey, GameValue::hintsCoinPrice);
  LoadHud("Level0101", HudLevel::HintSteps(0));
  Hud().GUI_ConfirmBuyHints();
  Step();
  EXPECT_EQ(Coins(), 0);
  EXPECT_EQ(TextOf("hintsText"), "1/0");
  EXPECT_TRUE(Find("hintControls").ActiveSelf());
}

// Without a container the three hint calls do nothing, even with coins to spend. The popup reads
// "Hidden" and not "PopupHide": it was not opened and closed again, it was never opened.
TEST_F(HintsTest, ALevelWithoutHintsOffersNone) {
  prefs.SetInt(Helper::kCoinKey, 1000);
  LoadHud("Level0101", HudLevel::NoHints());
  Object& controls = *Hud()._hintControls.Get();
  EXPECT_FALSE(controls.ActiveSelf()) << "switched off in the first frame";
  Hud().GUI_ShowHints();
  Hud().GUI_ConfirmBuyHints();
  Hud().GUI_NextHints();
  Step();
  EXPECT_EQ(Popup(), "Hidden");
  EXPECT_EQ(Coins(), 1000);
  EXPECT_EQ(TextOf("hintsText"), "");
  EXPECT_TRUE(EventsOf(EventID::clicked_hint).empty());
}

// In a raw string the \n stays as two characters and is the JSON escape; the parser makes it the
// line break that the tests compare with.
const char* kThreeLines =
    R"({"lines": [{"text": "Drag a block."}, {"text": "Tap it\ntwice."}, {"text": "Goal!"}],
        "notes": "ignored"})";

using TutorialTest = HudTest;

// The animator's "tutorial" integer follows the line shown: 1 and 2 for the second and third, and
// 3 once the last has been passed, where the text stays on "Goal!". The preference becomes 0 only
// at that point, so a player who leaves earlier sees the tutorial again.
TEST_F(TutorialTest, ThreeLinesShowOneByOneAndTheLastNextStoresThemAsRead) {
  LoadHud("Level0101", HudLevel::Tutorial(kThreeLines));
  Animator& animator = *Hud().GetComponent<Animator>();
  EXPECT_EQ(Layer(4), "Show");
  EXPECT_EQ(TextOf("tutorialText"), "Drag a block.");
  Hud().GUI_TutorialNext();
  Step();
  EXPECT_EQ(TextOf("tutorialText"), "Tap it\ntwice.");
  EXPECT_EQ(animator.GetInteger("tutorial"), 1);
  EXPECT_EQ(Hud()._backKeyAction, "tutorial");
  PressBack();
  EXPECT_EQ(TextOf("tutorialText"), "Goal!") << "the back key shows the next line";
  EXPECT_EQ(animator.GetInteger("tutorial"), 2);
  // The default of 1 makes an absent key count as unread, as the overlay itself does.
  EXPECT_TRUE(prefs.GetInt("TutorialLevel0101", 1) > 0) << "not read to its end yet";
  Hud().GUI_TutorialNext();
  Step();
  EXPECT_EQ(Layer(4), "Hide");
  EXPECT_EQ(animator.GetInteger("tutorial"), 3);
  EXPECT_EQ(prefs.GetInt("TutorialLevel0101", 1), 0);
  EXPECT_EQ(TextOf("tutorialText"), "Goal!");
}

// Key 0 means read; an absent key or 1 means unread. The always-on flag overrides a 0, but it
// cannot show a tutorial that has no file.
TEST_F(TutorialTest, AReadTutorialStaysClosedUnlessAlwaysOn) {
  struct Case {
    bool hasFile;
    int key;  // -1: absent
    bool alwaysOn;
    bool shown;
  };
  const std::vector<Case> cases = {
      {true, -1, false, true}, {true, 1, false, true},   {true, 0, false, false},
      {true, 0, true, true},   {false, 1, false, false}, {false, -1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "file " << c.hasFile << " key " << c.key << " always " << c.alwaysOn);
    if (c.key >= 0) prefs.SetInt("TutorialLevel0101", c.key);
    LoadHud("Level0101", HudLevel::Tutorial(c.hasFile ? kThreeLines : "", c.alwaysOn));
    EXPECT_EQ(Layer(4), c.shown ? "Show" : "Hidden");
    EXPECT_EQ(TextOf("tutorialText"), c.shown ? "Drag a block." : "");
    // A tutorial that stays closed has no lines in the HUD, even where the file exists.
    EXPECT_EQ(Hud()._tutorial.lines.size(), c.shown ? 3u : 0u);
    // Having no tutorial file is a normal case and must not be reported as a content error.
    EXPECT_TRUE(runtime().FirstContentError().empty()) << runtime().FirstContentError();
    Unload();
  }
}

TEST_F(TutorialTest, ABadTutorialFileIsOneContentErrorAndNoOverlay) {
  struct Case {
    const char* text;
    const char* error;
  };
  const std::vector<Case> cases = {
      {R"({"lines": []})", "text/tutorial.json: lines: needs at least one line"},
      {R"({"notes": "no lines"})", "text/tutorial.json: lines: needs at least one line"},
      {R"({"lines": [{"text": 3}]})", "text/tutorial.json: lines[0].text: expects a string"},
      {R"({"lines": [)", "text/tutorial.json: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LoadHud("Level0101", HudLevel::Tutorial(c.text));
    // Another frame runs before the log is counted, so an error reported once per frame would give
    // more than one line.
    Step();
    const std::string error = runtime().FirstContentError();
    EXPECT_THAT(error, ::testing::StartsWith("content error: content/scenes/Level0101.json: HUD: "
                                             "GameMenuController._tutorialFile: "));
    EXPECT_THAT(error, ::testing::HasSubstr(c.error));
    int lines = 0;
    for (const std::string& line : LogLines()) lines += line.find("content error: ") == 0;
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(Layer(4), "Hidden");
    // With no lines loaded, "next" must not run past an imaginary last line and store the tutorial
    // as read.
    Hud().GUI_TutorialNext();
    EXPECT_EQ(prefs.HasKey("TutorialLevel0101"), false) << "nothing to read, nothing stored";
    Unload();
  }
}

// The action is chosen from the animator's "state" integer when SetBackKeyActionTutorial is
// called, so the integer has to be set first: 0 and -1 arm the pause, 1 and 2 the next line.
TEST_F(TutorialTest, TheBackKeyFollowsTheAnimatorState) {
  LoadHud("Level0101", HudLevel::Tutorial(kThreeLines));
  Animator& animator = *Hud().GetComponent<Animator>();
  for (const auto& [state, label] : std::vector<std::pair<int, std::string>>{
           {0, "Pause.Pause"}, {-1, "Pause.Pause"}, {1, "tutorial"}, {2, "tutorial"}}) {
    SCOPED_TRACE(state);
    animator.SetInteger("state", state);
    Hud().SetBackKeyActionTutorial();
    EXPECT_EQ(Hud()._backKeyAction, label);
  }
  // The loop ends with the tutorial action armed, so the pause is armed again before the key is
  // pressed.
  animator.SetInteger("state", 0);
  Hud().SetBackKeyActionTutorial();
  PressBack();
  EXPECT_EQ(Layer(1), "Pause");
  EXPECT_EQ(TextOf("tutorialText"), "Drag a block.") << "the pause action shows no line";
}

}  // namespace
}  // namespace tovel::testing
