#pragma once
// A level of N blocks built from the real prefabs, as a scene file, for the load and render
// benchmarks: the sample level's rig, light, base and services (content/scenes/Level0101.json)
// with its board replaced by a square of cells, prefabs/Cell.json, and N prefabs/Block.json
// instances standing on every other cell in a checkerboard, in the three block materials in
// turn. Its goals, hints, obstacles, terrace and pair link are left out. Once the level builder
// writes scenes from level files, these worlds come from it.

#include <string>

namespace tovel {

struct LevelScene {
  int blocks = 0;
  int side = 0;      // cells along each side of the board
  std::string text;  // the scene file's JSON
};

// False with a message when the sample level cannot be read as the template.
bool MakeLevelScene(const std::string& contentRoot, int blocks, LevelScene& out,
                    std::string& error);

}  // namespace tovel
