#pragma once
// A level of N blocks as a scene file, for the load and render benchmarks: the generated level
// of bench/levels/GeneratedLevel.h (blocks named B0, B1, ...), as the level builder writes it,
// with its controller, camera rig, goals, board and HUD.

#include <string>

namespace tovel {

struct LevelScene {
  int blocks = 0;
  int side = 0;      // cells along each side of the board
  std::string text;  // the scene file's JSON
};

// False with a message when the generated level does not read.
bool MakeLevelScene(int blocks, LevelScene& out, std::string& error);

}  // namespace tovel
