// The levels' scenery is as solid as it looks: every piece that stands on the board where blocks
// go (anything drawn over the cells that reaches above their floor, not part of a block, and not
// a mark lying flat on a floor) has a solid box on the solid layer around it, so no block is
// pushed into it or turned into it.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "level/LevelFixture.h"
#include "platform/render/MeshRenderer.h"

namespace tovel::testing {
namespace {

struct Box {
  Vec3 lo{1e30f}, hi{-1e30f};
  void Add(Vec3 p) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
};

// The world box around an object's unit cell (where its built-in mesh is drawn).
Box CellBoxOf(const Transform& t) {
  Box box;
  for (int c = 0; c < 8; ++c) {
    box.Add(t.TransformPoint(
        Vec3((c & 1) ? 0.5f : -0.5f, (c & 2) ? 0.5f : -0.5f, (c & 4) ? 0.5f : -0.5f)));
  }
  return box;
}

// How far above its cell's floor a block's rounded cube begins.
constexpr float kBlockBottomGap = 0.02f;

class LevelSceneryTest : public LevelTest {};

TEST_F(LevelSceneryTest, EverySolidLookingPieceOnTheBoardIsSolid) {
  BuildList list;
  std::string error;
  const std::string content = std::string(TOVEL_SOURCE_DIR) + "/content";
  ASSERT_TRUE(BuildList::Read(content, list, error)) << error;
  int levels = 0;
  for (int i = 0; i < list.Count(); ++i) {
    const std::string name = list.NameAt(i);
    if (name.rfind("Level", 0) != 0) continue;
    SCOPED_TRACE(name);
    ++levels;
    std::ifstream in(content + "/scenes/" + name + ".json");
    std::stringstream text;
    text << in.rdbuf();
    Load(name, text.str());

    // The board: the cells' extent, and the floor a block stands on (half a cell under them),
    // the lowest and every height a cell has.
    Box board;
    float floor = 1e30f;
    std::vector<float> floors;
    for (const Object* object : world().HierarchyOrder()) {
      if (object->GetLayer() != GameLayer::kCell || !object->ActiveInHierarchy()) continue;
      const Vec3 at = object->GetTransform().Position();
      board.Add(at);
      floor = std::min(floor, at.y - 0.5f);
      floors.push_back(at.y - 0.5f);
    }
    // A mark lying flat on a floor (a goal's tile) stays under the bottom of a block standing
    // over it, so nothing can meet it.
    const auto flatOnAFloor = [&floors](const Box& drawn) {
      return std::any_of(floors.begin(), floors.end(), [&drawn](float f) {
        return drawn.lo.y >= f - 1e-3f && drawn.hi.y <= f + kBlockBottomGap;
      });
    };
    ASSERT_LT(board.lo.x, board.hi.x + 1) << "no cells";
    for (const Object* object : world().HierarchyOrder()) {
      if (!object->ActiveInHierarchy() || object->GetComponent<MeshRenderer>() == nullptr) continue;
      if (object->GetComponentInParent<Block>() != nullptr) continue;
      if (object->GetLayer() == GameLayer::kCell) continue;
      const Box drawn = CellBoxOf(object->GetTransform());
      const bool overBoard = drawn.hi.x > board.lo.x - 0.5f && drawn.lo.x < board.hi.x + 0.5f &&
                             drawn.hi.z > board.lo.z - 0.5f && drawn.lo.z < board.hi.z + 0.5f;
      if (!overBoard || drawn.hi.y <= floor + 1e-3f || flatOnAFloor(drawn)) continue;
      bool solid = false;
      for (const BoxCollider* collider : object->GetComponents<BoxCollider>()) {
        if (!collider->IsActiveAndEnabled() || collider->_isTrigger ||
            object->GetLayer() != GameLayer::kSolid) {
          continue;
        }
        const Bounds bounds = collider->WorldBounds();
        solid = solid || (glm::all(glm::lessThanEqual(bounds.min, drawn.lo + 1e-3f)) &&
                          glm::all(glm::greaterThanEqual(bounds.max, drawn.hi - 1e-3f)));
      }
      EXPECT_TRUE(solid) << object->Path() << " stands on the board but has no solid box around it";
    }
    Unload();
  }
  EXPECT_GE(levels, 1);
}

}  // namespace
}  // namespace tovel::testing
