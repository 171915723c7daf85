// The input as a level file (ReadLevelText): a level that reads is then walked the way a
// builder would, through every block's covered cells and every element's names, so that data
// the reader let through cannot be out of bounds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "levels/LevelFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tovel::fuzz::CheckEveryLogLine();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tovel::LevelFile level;
  std::string error;
  if (!tovel::ReadLevelText("content/levels/fuzz.level", text, level, error)) {
    tovel::fuzz::CheckMessage("the reader's error", error);
    return 0;
  }
  for (const tovel::LevelBlock& block : level.blocks) {
    for (const tovel::LevelCell& cell : tovel::LevelPartCells(block, block.at, block.turns)) {
      if (level.HeightAt(cell) != block.height) __builtin_trap();
    }
  }
  for (const tovel::LevelGoal& goal : level.goals) {
    if (!level.FindBlock(goal.block)) __builtin_trap();
  }
  for (const tovel::LevelLink& link : level.links) {
    if (!level.FindBlock(link.blockA) || !level.FindBlock(link.blockB)) __builtin_trap();
  }
  return 0;
}
