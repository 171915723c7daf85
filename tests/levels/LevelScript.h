#pragma once
// The input script that plays a level as a player would: its tutorial read line by line, then
// its written solution, a finger drag per one-cell move and a double tap per turn, checking the
// HUD's counter after every move, that the level is still in play before the last one and that
// it has ended after it.

#include <string>
#include <vector>

#include <fmt/format.h>

#include "levels/LevelFile.h"

namespace tovel::testing {

inline std::string PlayLevelScript(const LevelFile& level) {
  std::string script = "wait-until active HUD/StartFader/Blocker false within 3s\n";
  if (!level.tutorial.empty()) {
    for (std::size_t i = 0; i < level.tutorial.size(); ++i) {
      script += "press HUD/Tutorial/Next\nwait 0.5s\n";
    }
    script += "wait-until state HUD Tutorial.Hidden within 1s\n";
  }
  std::vector<LevelMove> moves;
  for (const LevelStage& stage : level.solution) {
    moves.insert(moves.end(), stage.moves.begin(), stage.moves.end());
  }
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const LevelMove& m = moves[i];
    if (i + 1 == moves.size()) script += "expect game-state play\n";
    if (m.kind == LevelMoveKind::Turn) {
      script += fmt::format("double-tap {}\nwait 0.7s\n", m.block);
    } else {
      const char* dir = m.dx > 0 ? "+x" : m.dx < 0 ? "-x" : m.dz > 0 ? "+z" : "-z";
      script += fmt::format("drag {} {}\nwait 0.5s\n", m.block, dir);
    }
    script += fmt::format("expect moves {}\n", i + 1);
  }
  script += "wait 1s\nexpect game-state end\n";
  return script;
}

}  // namespace tovel::testing
