#pragma once
// A switchboard for a build that opens chapters by hand. Nothing reads it: it is kept so the
// scenes that carry it still load, and it changes nothing in the game.

#include <array>
#include <cstdint>

#include "platform/core/Component.h"

namespace tovel {

class Registry;

class VantorCheatBuild : public Component {
 public:
  static constexpr std::int32_t CHAPTER_COUNT = 10;
  static constexpr std::int32_t LEVEL_COUNT = 9;

  std::array<bool, CHAPTER_COUNT> UnlockChapter{};

  static void Register(Registry& registry);
};

}  // namespace tovel
