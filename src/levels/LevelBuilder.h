#pragma once
// Turns a read level file into its level scene (docs/scene-format.md) through the real prefabs:
// cells, terraces and the base under the board, obstacles, blocks with their parts and invisible
// triggers, links, goals under the end trigger, the hint steps, the camera rig over the board's
// centre with its tuning, the music and the HUD. docs/level-format.md, "What the builder makes
// of it", lists every object.
//
// The scenes are built ahead of time by `tovel levels build` and committed beside the level
// files, not built on load: a scene stays plain data that the game, the web package and every
// test read the same way, a load does no extra work, and a review sees in the scene's diff what a
// change to a level file did. A test fails when a committed scene (or its tutorial) differs from
// what its level file builds.
//
// Decisions:
// - Blocks of one part are `prefabs/Block.json`, of two parts with the second at (0, 1)
//   `prefabs/TwoPartBlock.json`; any other shape is `Block.json` with one `prefabs/BlockPart.json`
//   per further part, and its goal marker moved to the centre of its cubes, as the two-part
//   prefab has it.
// - Every level gets a `GameValueTuner`: the yaw limits it sets stay in force for later levels,
//   so a level without one would inherit the range of the last tuned level played. Its outline
//   values are the camera's own, so it changes nothing else.
// - Object ids are "block" + the block's name (goals and links refer to blocks by them) and
//   "music".

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "levels/LevelFile.h"

namespace tovel {

// Where one block stands in a hint step: its root's cell (y the height) and its quarter turns.
struct LevelPlacement {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  std::int32_t turns = 0;
};

struct BuiltLevel {
  nlohmann::ordered_json scene;
  nlohmann::ordered_json tutorial;  // null when the level has no tutorial lines
  std::string scenePath;            // "scenes/Level0101.json", relative to the content folder
  std::string tutorialPath;         // "text/tutorials/Level0101.json", or empty
  std::int32_t optimalMoves = 0;    // the moves of the written solution
};

// Builds the scene of `level` with one hint step per entry of `steps` (each lists every block,
// in the file's order). Pure: nothing is read or written.
BuiltLevel BuildLevelScene(const LevelFile& level,
                           const std::vector<std::vector<LevelPlacement>>& steps);

// Plays the level's written solution in the solver's model to place the hint steps, then
// builds. False with one message (naming the file, the stage's line and the move) when a stage
// cannot be played.
bool BuildLevel(const LevelFile& level, BuiltLevel& out, std::string& error);

// The files a built level is written as, relative to the content folder, with their text.
struct BuiltFile {
  std::string path;
  std::string text;
};
std::vector<BuiltFile> BuiltFiles(const BuiltLevel& built);

// What `tovel levels build` does for one level file (a path relative to `contentRoot`): reads
// it, builds it, and writes its scene and tutorial; with `checkOnly` it writes nothing and
// fails when a committed file differs from what the level builds. False with one message.
bool BuildLevelFiles(const std::string& contentRoot, const std::string& levelPath, bool checkOnly,
                     std::string& error);

// The text a built scene or tutorial is written as: two-space indents, arrays of numbers on one
// line, a final new line.
std::string LevelJsonText(const nlohmann::ordered_json& value);

}  // namespace tovel
