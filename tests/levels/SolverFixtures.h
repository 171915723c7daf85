#pragma once
// Small boards for the solver's tests, and the sample level modelled by hand from its scene.

#include <string>
#include <utility>
#include <vector>

#include "levels/Puzzle.h"

namespace tovel::levels {

inline Puzzle Board(int width, int depth) {
  Puzzle p;
  for (int x = 0; x < width; ++x)
    for (int z = 0; z < depth; ++z) p.floors.push_back({x, z, 0});
  return p;
}

inline int AddBlock(Puzzle& p, const std::string& name, Cell at,
                    std::vector<Cell> cubes = {Cell{}}) {
  PuzzleBlock b;
  b.name = name;
  b.start = at;
  b.cubes = std::move(cubes);
  CentreMarker(b);
  p.blocks.push_back(b);
  return static_cast<int>(p.blocks.size()) - 1;
}

inline void AddGoal(Puzzle& p, int block, std::vector<Cell> cells, std::uint8_t turns = kAnyTurn) {
  p.goals.push_back({p.blocks[block].name + "Goal", block, CentreOf(cells), turns});
}

inline void SetFloor(Puzzle& p, int x, int z, int y) {
  for (Floor& f : p.floors)
    if (f.x == x && f.z == z) f.y = y;
}

// The sample level as its scene lays it out.
inline Puzzle SampleLevel() {
  Puzzle p = Board(5, 4);
  SetFloor(p, 4, 2, 1);
  SetFloor(p, 4, 3, 1);
  p.obstacles = {{4, 0, 2}, {4, 0, 3}, {2, 0, 3}};  // the terrace and the rock
  const int lng = AddBlock(p, "Long", {0, 0, 0}, {{0, 0, 0}, {0, 0, 1}});
  const int crate = AddBlock(p, "Crate", {1, 0, 1});
  p.blocks[crate].canMove = false;
  p.blocks[crate].canTurn = false;
  p.blocks[crate].pushable = true;
  const int a = AddBlock(p, "TwinA", {0, 0, 3});
  const int b = AddBlock(p, "TwinB", {3, 0, 0});
  p.links.push_back({a, b, LinkKind::Pair});
  AddGoal(p, lng, {{2, 0, 1}, {3, 0, 1}}, kTurn90 | kTurn270);
  AddGoal(p, crate, {{3, 0, 2}});
  AddGoal(p, a, {{1, 0, 2}});
  AddGoal(p, b, {{4, 1, 2}});
  return p;
}

}  // namespace tovel::levels
