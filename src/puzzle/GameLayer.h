#pragma once
// The collision layers of the game, named once: the level data (scenes and prefabs) puts its
// colliders on them, the blocks and the touch query against them, and content/physics.json says
// which of them interact. The engine knows none of these numbers; the program hands it the pick
// layer (for input scripts) and the debug overlay's box classes.

#include <cstdint>

namespace tovel {

struct GameLayer {
  static constexpr int kPick = 8;              // blocks' pick colliders, for the touch ray
  static constexpr int kGoalVolume = 9;        // goal trigger volumes
  static constexpr int kGoalMarker = 10;       // a block's marked collider, seen by goals
  static constexpr int kSolid = 11;            // solid boxes of blocks and fixed obstacles
  static constexpr int kInvisibleVolume = 12;  // invisible-trigger volumes
  static constexpr int kSelfCheck = 13;        // a block's own boxes during its queries
  static constexpr int kCell = 14;             // grid cells

  static constexpr std::uint32_t Mask(int layer) { return 1u << layer; }
};

}  // namespace tovel
