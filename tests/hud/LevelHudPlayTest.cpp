// The sample level's HUD played by the real program, headless, through presses on its controls
// and the back key, at the two screen shapes the HUD is laid out for: a press refused because its
// control is off the screen or under another element fails the run, so this also checks that the
// layout fits at 9:16 and 9:21.

#include <string>

#include <gmock/gmock.h>

#include "support/Program.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using tovel::testing::ProgramResult;
using tovel::testing::RunTovel;

ProgramResult Play(const std::string& script, const std::string& size) {
  return RunTovel("run --scene Level0101 --size " + size + " --script " +
                      std::string(TOVEL_SOURCE_DIR) + "/tests/hud/scripts/" + script,
                  "content");
}

class LevelHud : public ::testing::TestWithParam<const char*> {};

TEST_P(LevelHud, PauseHintsOfferTutorialAndBackKeyWorkByTheirControls) {
  const ProgramResult r = Play("hud0101.script", GetParam());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, Not(HasSubstr("content error:"))) << r.out;
}

// The level won by its moves: the end panel, its share button and the way on.
TEST_P(LevelHud, TheWonLevelShowsTheEndPanelAndItsNextControlLeadsOn) {
  const ProgramResult r = Play("hud0101-end.script", GetParam());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, Not(HasSubstr("content error:"))) << r.out;
}

// Undo by the top bar's button, Ctrl+Z and Backspace; the button is off with nothing to undo.
TEST_P(LevelHud, UndoTakesMovesBackByItsButtonAndTheKeys) {
  const ProgramResult r = Play("hud0101-undo.script", GetParam());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, Not(HasSubstr("content error:"))) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Screens, LevelHud, ::testing::Values("1080x1920", "1080x2520"));

}  // namespace
