/*
 * Works out, for each block, the pose it is heading for and the grid cells its boxes will fill
 * there, then looks for two blocks sharing a cell and for resting blocks off a quarter turn. The
 * cell test runs over the whole list first, so an overlap is reported ahead of a tilt. Checking
 * stops at the first fault, which is described in one line.
 */
#include "level/BlockInvariants.h"

#include <array>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/math/Math.h"
#include "platform/physics/BoxCollider.h"
#include "puzzle/Block.h"

namespace tovel {

namespace {

// A block at rest this far from a quarter turn rests between two.
constexpr double kQuarterTurnTolerance = 0.01;  // degrees

using Cell = std::array<int, 3>;

std::string Text(Vec3 v) { return fmt::format("({}, {}, {})", v.x, v.y, v.z); }
std::string Text(const Cell& c) { return fmt::format("({}, {}, {})", c[0], c[1], c[2]); }

// Rounding absorbs small drift in a box's position: a centre at (2.98, 0, -1.01) gives the cell
// (3, 0, -1).
Cell CellOf(Vec3 centre) {
  return {math::RoundToEvenInt(centre.x), math::RoundToEvenInt(centre.y),
          math::RoundToEvenInt(centre.z)};
}

// INVALID_ROTATION alone still counts as at rest, so such a block is held to the quarter-turn
// rule.
bool AtRest(const Block& block) {
  return (block._tranformFlag & (Block::TRANSLATION | Block::ROTATION)) == 0;
}

// The angle between two rotations in degrees, to far below a hundredth of a degree (math::Angle
// reads anything under about 0.16 degrees as 0).
double DegreesBetween(Quat a, Quat b) {
  // The relative turn's vector part has length sin(half angle) and its w is cos(half angle). atan2
  // of the two stays accurate near zero, where an acos of w would lose small angles. Taking the
  // absolute w makes q and -q, which are the same rotation, compare as equal.
  const Quat d = glm::conjugate(a) * b;
  const double v = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
  return 2.0 * std::atan2(v, std::fabs(double(d.w))) * (180.0 / 3.14159265358979323846);
}

std::string Flags(const Block& block) {
  const std::int32_t f = block._tranformFlag;
  if (f == 0) return "at rest";
  std::string text;
  const std::pair<std::int32_t, const char*> names[] = {
      {Block::TRANSLATION, "TRANSLATION"},
      {Block::ROTATION, "ROTATION"},
      {Block::INVALID_ROTATION, "INVALID_ROTATION"}};
  for (const auto& [bit, name] : names) {
    if (!(f & bit)) continue;
    if (!text.empty()) text += '|';
    text += name;
  }
  if (f & ~(Block::TRANSLATION | Block::ROTATION | Block::INVALID_ROTATION)) {
    text +=
        fmt::format("|{}", f & ~(Block::TRANSLATION | Block::ROTATION | Block::INVALID_ROTATION));
  }
  return text;
}

// Where a block is going: the end of its running translation and turn, and the cells its
// solid boxes then stand in.
struct Claim {
  Block* block = nullptr;
  Vec3 position{0.0f};
  Quat rotation{1, 0, 0, 0};
  std::vector<Cell> cells;
};

Claim ClaimOf(Block& block) {
  const Transform& root = block.GetTransform();
  const Vec3 now = root.Position();
  const Quat turned = root.Rotation();
  // Starts from the present pose; a running translation or turn replaces only its own half, so a
  // block that merely slides keeps its current rotation.
  Claim claim{&block, now, turned, {}};
  if (block._tranformFlag & Block::TRANSLATION) claim.position = block._blockSmoothMove._endMarker;
  if (block._tranformFlag & Block::ROTATION) claim.rotation = block._blockSmoothRotate._endMarker;
  const bool moving = !AtRest(block);
  const Vec3 scale = root.LossyScale();
  for (const Ref<BoxCollider>& box : block._boxColliders) {
    const BoxCollider* collider = box.Get();
    if (!collider) continue;
    Vec3 centre = collider->WorldBox().center;
    if (moving) {
      // The box's place on the block, carried to the block's end pose.
      const Vec3 local = math::InverseTransformPoint(now, turned, scale, centre);
      // For an unturned block of unit scale at x = 1.4 sliding to x = 2, a box centred at 1.4 has
      // local x 0 and lands at 2.
      centre = math::TransformPoint(claim.position, claim.rotation, scale, local);
    }
    const Cell cell = CellOf(centre);
    // Two boxes of one block may round to the same cell. Listing it twice would make the block
    // clash with itself in Check.
    bool listed = false;
    for (const Cell& c : claim.cells) listed = listed || c == cell;
    if (!listed) claim.cells.push_back(cell);
  }
  return claim;
}

std::string Describe(const Claim& claim) {
  const Block& b = *claim.block;
  const Transform& t = b.GetTransform();
  std::string cells;
  for (const Cell& c : claim.cells) cells += (cells.empty() ? "" : " ") + Text(c);
  std::string text =
      fmt::format("{} (at {}, local Euler {}, _rotation {}, {}", b.GetObject().Path(),
                  Text(t.Position()), Text(t.LocalEulerAngles()), b._rotation, Flags(b));
  if (!AtRest(b)) {
    text += fmt::format(", going to {} Euler {}", Text(claim.position),
                        Text(math::ToEuler(claim.rotation)));
  }
  return text + fmt::format(", cells {})", cells.empty() ? "none" : cells);
}

}  // namespace

std::vector<Block*> BlockInvariants::Blocks(World& world) {
  // The cached list keeps inactive blocks too. Activity is tested afresh on every call, so a block
  // switched on or off is noticed even if the order version stands still.
  if (world.OrderVersion() != _orderVersion) {
    _blocks.clear();
    for (Object* object : world.HierarchyOrder()) {
      for (Block* block : object->GetComponents<Block>()) _blocks.emplace_back(block);
    }
    _orderVersion = world.OrderVersion();
  }
  std::vector<Block*> active;
  for (const Ref<Block>& ref : _blocks) {
    Block* block = ref.Get();
    if (block && block->GetObject().ActiveInHierarchy()) active.push_back(block);
  }
  return active;
}

bool BlockInvariants::Check(World& world, std::uint64_t frame, std::string& failure) {
  return Check(Blocks(world), frame, failure);
}

bool BlockInvariants::Check(const std::vector<Block*>& blocks, std::uint64_t frame,
                            std::string& failure) {
  std::vector<Claim> claims;
  claims.reserve(blocks.size());
  std::map<Cell, std::size_t> claimed;  // cell -> the claim that took it first
  for (Block* block : blocks) {
    claims.push_back(ClaimOf(*block));
    const Claim& claim = claims.back();
    for (const Cell& cell : claim.cells) {
      // emplace leaves an existing entry alone, so on a clash `it` leads to the block that took
      // the cell first.
      const auto [it, first] = claimed.emplace(cell, claims.size() - 1);
      if (first) continue;
      const Claim& other = claims[it->second];
      failure = fmt::format("frame {}: two blocks claim the cell {}: {} and {}", frame, Text(cell),
                            Describe(other), Describe(claim));
      return false;
    }
  }
  for (const Claim& claim : claims) {
    const Block& b = *claim.block;
    // A block in motion may stand at any angle on its way, so only resting ones are measured.
    if (!AtRest(b)) continue;
    // A _rotation of 5 asks for 450 degrees, the same orientation as 90, so the count need not be
    // kept within 0 to 3. The local rotation is compared, which leaves a turned parent out of the
    // result.
    const Quat expected = math::Euler(0, 90.0f * static_cast<float>(b._rotation), 0);
    const double off = DegreesBetween(expected, b.GetTransform().LocalRotation());
    if (off <= kQuarterTurnTolerance) continue;
    failure = fmt::format("frame {}: a block rests off a quarter turn, {} degrees from its {}: {}",
                          frame, off, Text(math::ToEuler(expected)), Describe(claim));
    return false;
  }
  return true;
}

}  // namespace tovel
