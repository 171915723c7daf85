/*
 * Computes doubled centres, so a midpoint between two cells stays an integer.
 */
#include "levels/Puzzle.h"

#include <algorithm>

namespace tovel::levels {

Cell CentreOf(const std::vector<Cell>& cells) {
  if (cells.empty()) return {};
  Cell lo = cells.front();
  Cell hi = cells.front();
  for (const Cell& c : cells) {
    // Only the extremes count: x of 0, 0 and 1 gives 1, not an average.
    lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
    hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
  }
  return lo + hi;  // twice the centre
}

void CentreMarker(PuzzleBlock& block) { block.marker2 = CentreOf(block.cubes); }

}  // namespace tovel::levels
