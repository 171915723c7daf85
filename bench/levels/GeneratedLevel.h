#pragma once
// The benchmarks' levels of N blocks, written as level files (docs/level-format.md) as a
// designer would and built by the level builder through the real prefabs, so the worlds the
// benchmarks measure are the game's own: bodies with their triggers, goal and invisible-trigger
// volumes, cells, a terrace, obstacles.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "levels/LevelBuilder.h"
#include "levels/LevelFile.h"

namespace tovel::bench {

// A small deterministic generator, so every run builds the same level.
class LevelRng {
 public:
  explicit LevelRng(std::uint64_t seed) : _state(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (_state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  int Int(int lo, int hi) { return lo + int(Next() % std::uint64_t(hi - lo + 1)); }
  float Unit() { return float(Next() >> 40) * (1.0f / 16777216.0f); }
  float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }

 private:
  std::uint64_t _state;
};

// The board's side for `blocks` blocks: about twice as many cells as blocks, as in the game's
// levels, where blocks need room to slide.
inline int LevelSide(int blocks) {
  return std::max(3, int(std::ceil(std::sqrt(2.2 * double(blocks)))));
}

// A level of `blocks` blocks on a square board whose last row is a raised terrace: every sixth
// block of two parts, every seventh a fixed crate, a few turned; every other block has a goal,
// half of those under the block already (a solved block: its marker stays in its goal); every
// fifth block carries an invisible trigger one cell ahead; a tenth of the free cells hold an
// obstacle.
inline std::string LevelText(int blocks) {
  const int side = LevelSide(blocks);
  LevelRng rng(0x1e7e1000ull + std::uint64_t(blocks));
  std::ostringstream t;
  t << "chapter 9\nlevel 1\nboard\n";
  for (int z = 0; z < side; ++z) {
    for (int x = 0; x < side; ++x) t << (z == side - 1 ? '1' : '0');
    t << "\n";
  }
  t << "end\npalette sand materials/ch09-butter.json\n";
  // Cells of the flat rows, shuffled: blocks take them in turn.
  std::vector<int> order;
  for (int k = 0; k < side * (side - 1); ++k) order.push_back(k);
  for (std::size_t k = order.size(); k > 1; --k) {
    std::swap(order[k - 1], order[std::size_t(rng.Int(0, int(k) - 1))]);
  }
  std::vector<bool> taken(std::size_t(side * side), false), goalOn(taken);
  auto free = [&](int x, int z) {
    return x >= 0 && x < side && z >= 0 && z < side - 1 && !taken[std::size_t(z * side + x)];
  };
  std::size_t next = 0;
  std::ostringstream goals, triggers;
  for (int b = 0; b < blocks && next < order.size(); ++b) {
    int x = 0, z = 0;
    const bool two = b % 6 == 5;
    while (next < order.size()) {
      x = order[next] % side;
      z = order[next] / side;
      ++next;
      if (free(x, z) && (!two || free(x + 1, z))) break;
      x = -1;
    }
    if (x < 0) break;
    taken[std::size_t(z * side + x)] = true;
    if (two) taken[std::size_t(z * side + x + 1)] = true;
    t << "block B" << b << " at " << x << " " << z;
    if (two) t << " part 1 0";
    t << " colour sand";
    if (b % 7 == 3) t << " fixed pushable noturn";
    if (!two && b % 4 == 1) t << " turn 90";
    t << "\n";
    if (b % 2 == 0) {
      int gx = x, gz = z;
      if (b % 4 == 2) {
        gx = rng.Int(0, side - 2);
        gz = rng.Int(0, side - 2);
      }
      goals << "goal G" << b << " for B" << b << " on " << gx << " " << gz;
      goalOn[std::size_t(gz * side + gx)] = true;
      if (two) {
        goals << " " << gx + 1 << " " << gz << " turns 0 180";
        goalOn[std::size_t(gz * side + gx + 1)] = true;
      }
      goals << "\n";
    }
    if (b % 5 == 4) triggers << "trigger V" << b << " on B" << b << " at 0 0 1 size 0.9\n";
  }
  for (int z = 0; z < side - 1; ++z) {
    for (int x = 0; x < side; ++x) {
      const bool open = free(x, z) && !goalOn[std::size_t(z * side + x)];
      if (open && rng.Int(0, 9) == 0)
        t << "obstacle R" << x << "_" << z << " at " << x << " " << z << "\n";
    }
  }
  t << goals.str() << triggers.str();
  t << "camera yaw 180 pitch 50 fov 50 yaw-range 105 255\n";
  return t.str();
}

// The level's scene as `tovel levels build` would write it (with no hint steps: a generated
// level has no written solution), and the level it was read from.
inline bool GeneratedLevelScene(int blocks, nlohmann::ordered_json& scene, LevelFile& level,
                                std::string& error) {
  if (!ReadLevelText("generated.level", LevelText(blocks), level, error)) return false;
  scene = tovel::BuildLevelScene(level, {}).scene;
  return true;
}

}  // namespace tovel::bench
