/*
 * Has the bench generator make a level of the requested size and keeps its scene as JSON text.
 */
#include "LevelScene.h"

#include "bench/levels/GeneratedLevel.h"
#include "levels/LevelBuilder.h"

namespace tovel {

bool MakeLevelScene(int blocks, LevelScene& out, std::string& error) {
  nlohmann::ordered_json scene;
  LevelFile level;
  if (!bench::GeneratedLevelScene(blocks, scene, level, error)) return false;
  // Counted from the generated level, not copied from the request.
  out.blocks = static_cast<int>(level.blocks.size());
  out.side = bench::LevelSide(blocks);
  out.text = LevelJsonText(scene);
  return true;
}

}  // namespace tovel
