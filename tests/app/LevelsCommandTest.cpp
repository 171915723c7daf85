// `tovel levels solve`, `check` and `build`, run as the designer and CI run them, on small
// level files in a scratch content folder.

#include <gmock/gmock.h>

#include <string>

#include "platform/assets/JsonFile.h"
#include "support/Program.h"
#include "support/TempFolder.h"

namespace tovel {
namespace {

using ::testing::HasSubstr;

// A row of four cells; block A, which cannot turn, walks from the first to the last: three moves
// at best, and four places to be.
std::string Walk(const std::string& stages, int level = 1) {
  return "# A walk along a row.\n"
         "chapter 1\n"
         "level " +
         std::to_string(level) +
         "\n"
         "board\n"
         "0000\n"
         "end\n"
         "block A at 0 0 noturn  # the walker\n"
         "goal AGoal for A on 3 0\n" +
         stages;
}

// Both names in chapter and level order, so a test with another fault in mind gets no message
// about the build list.
const char* const kBuildList = R"({"scenes": ["Level0101", "Level0102"]})";

// Counts newline characters, not pieces of text: a last line without its newline is not counted,
// and empty output gives 0.
int Lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// EXPECT rather than ASSERT, because ASSERT needs a function that returns void. After a failed
// read the caller compares whatever `text` holds, so a second failure may follow the one that
// matters.
std::string ReadBack(const std::string& path) {
  std::string text;
  std::string error;
  EXPECT_TRUE(ReadTextFile(path, text, error)) << error;
  return text;
}

TEST(LevelsCommand, SolveReportsTheOptimumStatesDeadEndsAndTime) {
  tovel::testing::TempFolder content;
  content.Write("levels/Walk.level", Walk(""));
  // The rock on the middle cell of three cuts the row in two. The block cannot leave its cell, so
  // the start is the one state there is, and one dead state of one gives the 100.0% below.
  content.Write("levels/Walled.level",
                "chapter 1\nlevel 2\nboard\n000\nend\nobstacle Rock at 1 0\nblock A at 0 0 noturn\n"
                "goal AGoal for A on 2 0\n");
  // Without a file name the command takes the levels of the content folder, here both. A level
  // without a solution is a result for solve, not a failure, so the status is still 0.
  const auto r = tovel::testing::RunTovelWithContentAt(content.Path(), "levels solve");
  EXPECT_EQ(r.status, 0) << r.out;
  // A walk: four places, the last one the goal, none a dead end.
  EXPECT_THAT(r.out, ::testing::ContainsRegex("content/levels/Walk.level: solvable in 3 moves; 4 "
                                              "states explored, dead ends 0.0%, [0-9.]+ s"));
  // Walled off: only the start, from which nothing leads anywhere.
  EXPECT_THAT(r.out, ::testing::ContainsRegex("content/levels/Walled.level: no solution; 1 states "
                                              "explored, dead ends 100.0%"));
  // Without --write nothing changes.
  EXPECT_EQ(ReadBack(content.Path("levels/Walk.level")), Walk(""));
}

// Follows one level through the designer's round: check refuses it, solve rewrites it, check asks
// for a build, build makes the scene, check passes. The steps share one folder and each needs what
// the one before left on disk.
TEST(LevelsCommand, SolveWriteReplacesTheStagesAndKeepsEverythingElse) {
  tovel::testing::TempFolder content;
  // A wrong solution, cut by comments, with a line after it.
  const std::string before = Walk(
      "# The solution.\n"
      "stage A +x A -x\n"
      "# between\n"
      "stage A +x A +x A +x\n"
      "music sounds/music.wav\n");
  // The file is named after its chapter and level, as check and build demand, and the list below
  // holds that name.
  const std::string path = content.Write("levels/Level0101.level", before);
  content.Write("build.json", kBuildList);
  auto r = tovel::testing::RunTovelWithContentAt(content.Path(), "levels check");
  // The old stages walk 0, 1, 0, 1, 2, 3: they reach the goal, but in five moves where three do.
  EXPECT_EQ(r.status, 1) << r.out;

  // The level is named relative to the content folder here; the append test below gives a path on
  // disk instead.
  r = tovel::testing::RunTovelWithContentAt(content.Path(),
                                            "levels solve --write levels/Level0101.level");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("wrote the solution in 3 stages"));
  // The new stages, one move to a stage, stand where the first old stage stood. The comment
  // between the old stages and the music line after them stay, in their order. The comparison is
  // of the whole file, so a lost or doubled newline fails too.
  EXPECT_EQ(ReadBack(path), Walk("# The solution.\n"
                                 "stage A +x\n"
                                 "stage A +x\n"
                                 "stage A +x\n"
                                 "# between\n"
                                 "music sounds/music.wav\n"));

  // The new stages are new hint steps: check wants the scene built again.
  r = tovel::testing::RunTovelWithContentAt(content.Path(), "levels check");
  // The solution is now right, so this failure comes from the scene alone.
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_THAT(r.out, HasSubstr("content/scenes/Level0101.json is out of date with "
                               "content/levels/Level0101.level: run tovel levels build"));
  r = tovel::testing::RunTovelWithContentAt(content.Path(), "levels build");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("content/levels/Level0101.level: built"));
  // Three stages give three hint steps, so the name of the third shows that the scene was built
  // from the new solution.
  EXPECT_THAT(ReadBack(content.Path("scenes/Level0101.json")), HasSubstr("\"Step3\""));
  r = tovel::testing::RunTovelWithContentAt(content.Path(), "levels check");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("content/levels/Level0101.level: fine, the solution's 3 moves are "
                               "optimal"));
}

TEST(LevelsCommand, BuildTakesOnlyLevelsOfTheContentFolder) {
  tovel::testing::TempFolder content;
  // The solution is complete and optimal, so the refusal is not about the level's contents. The
  // folder lies inside the content folder but beside levels/, which is not enough.
  const std::string path = content.Write("elsewhere/Walk.level", Walk("stage A +x A +x A +x\n"));
  const auto r = tovel::testing::RunTovelWithContentAt(content.Path(), "levels build " + path);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_THAT(r.out, HasSubstr(path + ": only a level of the content folder's levels/ can be "
                                      "built"));
}

TEST(LevelsCommand, SolveWriteAppendsStagesToAFileWithoutThem) {
  tovel::testing::TempFolder content;
  // Given by its path on disk, not in the content folder; no newline at the end.
  const std::string path = content.Write("elsewhere/Walk.level", Walk("camera yaw 180"));
  // The writer has to end the camera line before it adds the first stage; otherwise the two would
  // run together as `camera yaw 180stage A +x`.
  const auto r =
      tovel::testing::RunTovelWithContentAt(content.Path(), "levels solve --write " + path);
  EXPECT_EQ(r.status, 0) << r.out;
  // A file given by its path on disk is reported by that same path, without the `content/` the
  // other messages begin with.
  EXPECT_THAT(r.out, ::testing::StartsWith(path + ": solvable in 3 moves"));
  EXPECT_EQ(ReadBack(path), Walk("camera yaw 180\nstage A +x\nstage A +x\nstage A +x\n"));
}

// Puts a good level and a faulty one side by side and checks the folder. The good one comes first,
// so its line shows that it is judged on its own, and the line count shows that the faulty one
// gets a single message.
TEST(LevelsCommand, CheckFailsOnEachFaultWithOneMessageAndGoesOn) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"unreadable", Walk("block B at 1 0 pushabel\n", 2),
       "content/levels/Level0102.level:9: block \"B\": unknown flag \"pushabel\""},
      {"no solution written", Walk("", 2),
       "content/levels/Level0102.level: no solution written (tovel levels solve --write"},
      {"longer than the optimum", Walk("stage A +x A -x A +x\nstage A +x A +x\n", 2),
       "content/levels/Level0102.level: the solution takes 5 moves; the optimum is 3"},
      {"completes before its end", Walk("stage A +x A +x A +x\nstage A -x\n", 2),
       "content/levels/Level0102.level:9: stage 1: move 3 \"A +x\": completes the level before the "
       "solution's end (move 3 of 4)"},
      {"short of the goal", Walk("stage A +x A +x\n", 2),
       "content/levels/Level0102.level: the solution's 2 moves do not complete the level (the "
       "optimum "
       "is 3)"},
      {"a refused move", Walk("stage A +x A -z A +x A +x\n", 2),
       "content/levels/Level0102.level:9: stage 1: move 2 \"A -z\": the game refuses it"},
      {"unsolvable",
       "chapter 1\nlevel 2\nboard\n000\nend\nobstacle Rock at 1 0\nblock A at 0 0 noturn\n"
       "goal AGoal for A on 2 0\nstage A +x\n",
       "content/levels/Level0102.level: the level has no solution (1 states explored)"},
      // The pair's follower climbs as its carrier slides level: which of the volume's events
      // comes first depends on the frames.
      {"depends on frame timing",
       "chapter 1\nlevel 2\nboard\n000\n010\nend\nblock C at 0 0 noturn\nblock P at 0 1 noturn\n"
       "link pair C P\ntrigger T on C at 0 0 1\ngoal CGoal for C on 1 0\nstage C +x\n"
       "stage C +x\n",
       "content/levels/Level0102.level:12: stage 1: move 1 \"C +x\": depends on frame timing: "
       "invisible-trigger events between slides of unequal length"},
      {"beyond the model", Walk("trigger T on A at 0.5 0 0\nstage A +x A +x A +x\n", 2),
       "content/levels/Level0102.level:9: trigger \"T\": offset 0.5 0 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tovel::testing::TempFolder content;
    // A fresh folder for each case, so no scene or level from the case before can change the
    // result.
    content.Write("levels/Level0102.level", c.text);
    content.Write("build.json", kBuildList);
    // Two moves and then one: the optimum is compared with the moves of all stages together, not
    // with the number of stages.
    content.Write("levels/Level0101.level", Walk("stage A +x A +x\nstage A +x\n"));
    // Builds the good level by name, since check would otherwise call its scene out of date. A
    // build of the whole folder would meet the faulty level as well.
    ASSERT_EQ(
        tovel::testing::RunTovelWithContentAt(content.Path(), "levels build levels/Level0101.level")
            .status,
        0);
    const auto r = tovel::testing::RunTovelWithContentAt(content.Path(), "levels check");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_THAT(r.out, HasSubstr(c.message));
    // One line for the good level, one for the bad one checked after it.
    EXPECT_THAT(r.out, HasSubstr("content/levels/Level0101.level: fine"));
    // The faulty level has no built scene either, yet it must not get a second line for that.
    EXPECT_EQ(Lines(r.out), 2) << r.out;
  }
}

// A level's scene is named by its chapter and level, and the next-level control follows the
// build list: a file named otherwise, or a level missing from the list or out of its order, is
// one message, from check and from build alike.
TEST(LevelsCommand, ALevelIsNamedAfterItselfAndListedInOrder) {
  // `file` names the second level file, `buildList` is the text of build.json, and `command` is
  // the run whose message is tested.
  struct Case {
    const char* name;
    const char* file;
    const char* buildList;
    const char* command;
    std::string message;
  };
  // In the last case the message is about Level0101, although the case's own file is Level0102:
  // the level that stands too late in the list is the one named.
  const std::vector<Case> cases = {
      {"misnamed, checked", "Walk.level", kBuildList, "levels check",
       "content/levels/Walk.level: a level file is named after its chapter and level: "
       "Level0102.level"},
      {"misnamed, built", "Walk.level", kBuildList, "levels build",
       "content/levels/Walk.level: a level file is named after its chapter and level: "
       "Level0102.level"},
      {"not listed", "Level0102.level", R"({"scenes": ["Level0101"]})", "levels check",
       "content/levels/Level0102.level: Level0102 is not in content/build.json, so no player can "
       "reach it"},
      {"out of order", "Level0102.level", R"({"scenes": ["Level0102", "Level0101"]})",
       "levels check",
       "content/levels/Level0101.level: content/build.json lists Level0102 before Level0101; "
       "levels go in chapter and level order"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tovel::testing::TempFolder content;
    content.Write("build.json", c.buildList);
    content.Write("levels/Level0101.level", Walk("stage A +x A +x\nstage A +x\n"));
    // Whatever its file name, this level says chapter 1, level 2, which is why `Walk.level` is
    // expected to be called Level0102.level.
    content.Write(std::string("levels/") + c.file, Walk("stage A +x A +x\nstage A +x\n", 2));
    // A check case builds first, so that scenes not yet built do not get in the way of the message
    // under test. That build fails for the misnamed file and passes for the two list faults, hence
    // the two expected statuses.
    if (std::string(c.command) == "levels check") {
      ASSERT_EQ(tovel::testing::RunTovelWithContentAt(content.Path(), "levels build").status,
                std::string(c.file) == "Walk.level" ? 1 : 0);
    }
    const auto r = tovel::testing::RunTovelWithContentAt(content.Path(), c.command);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_THAT(r.out, HasSubstr(c.message));
  }
}

// Three blocks on 25 cells have up to 25 * 24 * 23 = 13800 placements if no two share a cell. A
// cap of 5 ends the search before the four-move solution is found; 2000 is enough to find it but
// too few to visit everything.
TEST(LevelsCommand, TheStateCapStopsASearchWithAClearMessage) {
  tovel::testing::TempFolder content;
  content.Write("levels/Open.level",
                "chapter 1\nlevel 1\nboard\n00000\n00000\n00000\n00000\n00000\nend\n"
                "block A at 0 0 noturn\nblock B at 4 4 noturn\nblock C at 0 4 noturn\ngoal AGoal "
                "for A on 4 0\n"
                "stage A +x A +x\nstage A +x\nstage A +x\n");
  // The written solution does not help check past the cap: it still has to search for the optimum
  // to compare with.
  for (const char* command : {"levels solve --cap 5", "levels check --cap 5"}) {
    SCOPED_TRACE(command);
    const auto r = tovel::testing::RunTovelWithContentAt(content.Path(), command);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_THAT(r.out, HasSubstr("content/levels/Open.level: stopped at the cap of 5 states: no "
                                 "solution found within it (--cap N sets the cap)"));
  }
  // Past the optimum, solve still reports it and says what it could not finish.
  const auto r = tovel::testing::RunTovelWithContentAt(content.Path(), "levels solve --cap 2000");
  // A proven optimum is success even when the search was cut short. Only the dead-end share needs
  // every state, so that alone is reported as unknown.
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("solvable in 4 moves"));
  EXPECT_THAT(r.out, HasSubstr("dead ends unknown"));
  EXPECT_THAT(r.out, HasSubstr("the optimum is proven, the dead-end share not"));
}

TEST(LevelsCommand, AMissingFileOrFolderIsOneMessage) {
  tovel::testing::TempFolder content;
  // The folder is empty, so the file and its levels/ folder are both missing.
  auto r = tovel::testing::RunTovelWithContentAt(content.Path(), "levels check levels/None.level");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("levels/None.level: cannot read: no such file or directory"));
  EXPECT_EQ(Lines(r.out), 1) << r.out;
  r = tovel::testing::RunTovelWithContentAt(content.Path(), "levels check");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("no level files in"));
  // No subcommand at all is an error with the program's own prefix, not a silent success.
  r = tovel::testing::RunTovelWithContentAt(content.Path(), "levels");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("tovel: "));
}

}  // namespace
}  // namespace tovel
