// The opening cinematic: it removes the key that sends the play button to it as it starts (so
// leaving early counts as seen), skips only to a state its animation armed, and ends in the
// first level.

#include <string>

#include <gmock/gmock.h>

#include "menus/MenuSceneFixture.h"

namespace tovel::testing {
namespace {

class CinematicTest : public MenuSceneTest {
 protected:
  CinematicTest() { Helper::InitSaveData(0); }
  Object& Cinematic() { return Find("Cinematic"); }
};

TEST_F(CinematicTest, LeavingBeforeTheEndStillCountsTheCinematicAsSeen) {
  Open("Cinematic");
  Step(3);
  Restart();  // the player quits halfway
  EXPECT_FALSE(store->HasKey(Helper::kCinematicPlayKey));
  EXPECT_TRUE(store->HasKey(Helper::LevelKey(1, 1)));  // the rest of the fresh save stays

  Open("MainMenu");
  ASSERT_TRUE(Call(Find("Menu"), "MainMenuPlayButton"));
  Step();
  EXPECT_EQ(State(Find("Menu")), "MainMenuToChapterSelect");
}

TEST_F(CinematicTest, TheBackKeySkipsOnlyOnceTheAnimationArmedIt) {
  Open("Cinematic");
  Step(10);
  Press(Key::Escape);  // before the arming event at 1 s
  EXPECT_EQ(State(Cinematic()), "Play");

  Step(60);
  EXPECT_TRUE(LogHas("Base Layer.Skip"));  // arming writes the state's name
  Press(Key::Escape);
  EXPECT_EQ(State(Cinematic()), "Skip");

  Step(60);  // the skip's end executes the armed load of the first level
  EXPECT_EQ(scenes->ActiveSceneName(), "Level0101");
  EXPECT_EQ(runtime().FirstContentError(), "");
}

TEST_F(CinematicTest, AClearedBackKeyActionDoesNothing) {
  Open("Cinematic");
  Step(70);
  ASSERT_TRUE(LogHas("Base Layer.Skip"));
  ASSERT_TRUE(Call(Cinematic(), "ClearBackKeyAction"));
  Press(Key::Escape);
  EXPECT_EQ(State(Cinematic()), "Play");

  ASSERT_TRUE(Call(Cinematic(), "SetBackKeyAction", std::string("Base Layer.Skip")));
  Press(Key::Escape);
  EXPECT_EQ(State(Cinematic()), "Skip");
  Press(Key::Escape);  // played once: a second press changes nothing
  EXPECT_EQ(State(Cinematic()), "Skip");
}

TEST_F(CinematicTest, WatchedToTheEndItLoadsTheFirstLevel) {
  Open("Cinematic");
  Step(5 * 60 + 30);
  EXPECT_EQ(scenes->ActiveSceneName(), "Level0101");
  EXPECT_FALSE(store->HasKey(Helper::kCinematicPlayKey));
}

}  // namespace
}  // namespace tovel::testing
