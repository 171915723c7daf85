// Drags as a player makes them, through the real input path (touches, the gameplay state, the
// block): a block follows the finger the way it was picked up. A table of one-cell drags over a
// board built from the game's prefabs, with the sample level's camera rig: grabbed by either
// cube of a one- or two-cube block, from the camera's yaw limits and middle and its pitch
// limits, onto flat and raised cells (the floor going on beyond both), the finger going 0.6 to
// 1.4 of the step's length on the screen. Each moves the block exactly one cell in the drag's
// direction, never across, never back, never past.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "level/LevelFixture.h"

namespace tovel::testing {
namespace {

using nlohmann::json;

constexpr Vec3 kStart{2, 0, 2};  // beside the camera rig's pivot, on a board of 7 x 7 cells

// The first object named `name` in a scene's tree.
json* Named(json& objects, const std::string& name) {
  for (json& object : objects) {
    if (object.value("name", "") == name) return &object;
    if (object.contains("children")) {
      if (json* found = Named(object["children"], name)) return found;
    }
  }
  return nullptr;
}

json Cell(Vec3 at) {
  return {{"prefab", "prefabs/Cell.json"},
          {"name", fmt::format("Cell_{}_{}", at.x, at.z)},
          {"position", {at.x, at.y, at.z}}};
}

struct DragCase {
  bool twoCubes;  // the two-cube prefab (cubes at the root and one cell along +z)
  int grabbed;    // the cube pressed on
  Vec3 direction;
  float yaw, pitch;
  bool raised;  // the target cell a terrace step higher, with the floor going on beyond it
  float length;

  std::string Name() const {
    return fmt::format(
        "{} block by cube {}, drag ({}, {}), yaw {}, pitch {}, {} target, {} of a step",
        twoCubes ? "two-cube" : "one-cube", grabbed, direction.x, direction.z, yaw, pitch,
        raised ? "raised" : "flat", length);
  }
};

class BlockDragTest : public LevelTest {
 protected:
  // The sample level without its HUD, with its board, blocks, links and goals replaced: cells from
  // -1 to 5 on both axes around one block at kStart, the target cell of `raised` (if any) one
  // higher on a solid step.
  std::string Board(bool twoCubes, const Vec3* raised) {
    json scene = json::parse(sampleLevel);
    json& objects = scene["objects"];
    json& board = *Named(objects, "Board");
    json cells = json::array();
    for (int x = -1; x <= 5; ++x) {
      for (int z = -1; z <= 5; ++z) {
        const Vec3 at(static_cast<float>(x), 0, static_cast<float>(z));
        if (raised && at == *raised) continue;
        cells.push_back(Cell(at));
      }
    }
    if (raised) {
      cells.push_back(Cell(*raised + Vec3(0, 1, 0)));
      cells.push_back({{"name", "Step"},
                       {"layer", GameLayer::kSolid},
                       {"position", {raised->x, raised->y, raised->z}},
                       {"components", {{{"type", "BoxCollider"}}, {{"type", "MeshRenderer"}}}}});
    }
    board["children"] = json::array({{{"name", "Cells"}, {"children", cells}}});
    (*Named(objects, "Blocks"))["children"] =
        json::array({{{"prefab", twoCubes ? "prefabs/TwoPartBlock.json" : "prefabs/Block.json"},
                      {"name", "Moved"},
                      {"position", {kStart.x, kStart.y, kStart.z}}}});
    (*Named(objects, "Links"))["components"] = json::array();
    // The goals name the blocks taken out; without them the level needs no HUD, and a drag
    // does not need one (leaving it out keeps each of the many cases quick).
    *Named(objects, "Goals") = {{"name", "Goals"}};
    for (auto it = objects.begin(); it != objects.end();) {
      it = it->value("name", "") == "HUD" ? objects.erase(it) : it + 1;
    }
    return scene.dump();
  }

  static glm::vec2 Pixel(Vec3 world) {
    const Vec3 s = Camera::Main()->WorldToScreenPoint(world);
    return {s.x, s.y};
  }
};

TEST_F(BlockDragTest, AOneCellDragMovesTheBlockExactlyOneCellInItsDirection) {
  std::vector<DragCase> cases;
  const Vec3 directions[] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const bool twoCubes : {false, true}) {
    for (int grabbed = 0; grabbed < (twoCubes ? 2 : 1); ++grabbed) {
      for (const Vec3& direction : directions) {
        for (const float yaw : {105.0f, 180.0f, 255.0f}) {
          for (const float pitch : {15.0f, 75.0f}) {
            for (const bool raised : {false, true}) {
              // A step up, seen from high above, shows up to 2.4 times as long as the step
              // down to the floor beyond (the raised top is nearer the camera): a finger more
              // than 1.2 steps out shows past that cell's midpoint, and the block rightly goes
              // on. 1.15 is still short of it.
              for (const float length : {0.6f, 1.0f, raised ? 1.15f : 1.4f}) {
                cases.push_back({twoCubes, grabbed, direction, yaw, pitch, raised, length});
              }
            }
          }
        }
      }
    }
  }
  int played = 0;
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.Name());
    const Vec3 targetCell = kStart + c.direction;
    const Vec3 target = targetCell + Vec3(0, c.raised ? 1.0f : 0.0f, 0);
    Load("Level0101", Board(c.twoCubes, c.raised ? &targetCell : nullptr));
    Controller()._cameraYaw->GetTransform().SetLocalRotation(math::Euler(0, c.yaw, 0));
    Controller()._cameraPitch->GetTransform().SetLocalRotation(math::Euler(c.pitch, 0, 0));
    Block& block = BlockNamed("Moved");

    // Press where the grabbed cube's pick box shows; a cube the other one hides from this camera
    // is one no finger can grab.
    const Transform& part = block.GetTransform().GetChild(c.grabbed);
    const Transform* pick = part.FindChild("Pick");
    ASSERT_NE(pick, nullptr);
    const glm::vec2 press = Pixel(pick->Position());
    const Ray ray = Camera::Main()->ScreenPointToRay(press);
    RayQuery query;
    query.origin = ray.origin;
    query.direction = ray.direction;
    query.layerMask = GameLayer::Mask(GameLayer::kPick);
    RayHit hit;
    ASSERT_TRUE(physics->Raycast(query, hit));
    if (&hit.collider->GetTransform() != pick) {
      Unload();
      continue;
    }
    // The step's length on the screen: the grab point where it is and where it will be.
    const glm::vec2 step = Pixel(hit.point + (target - kStart)) - press;
    const glm::vec2 end = press + step * c.length;
    std::vector<Vec3> path;
    auto frame = [&] {
      Step();
      path.push_back(Where(block.GetObject()));
    };
    Down(press);
    frame();
    constexpr int kMoves = 8;
    for (int i = 1; i <= kMoves; ++i) {
      Move(press + (end - press) * (static_cast<float>(i) / kMoves));
      frame();
    }
    for (int i = 0; i < 60; ++i) frame();  // held where it ended: a second
    Up(end);
    for (int i = 0; i < 30; ++i) frame();

    // Along the drag's axis from the start to the target and no further; the other axis fixed.
    const int along = c.direction.x != 0 ? 0 : 2;
    const int across = 2 - along;
    const float sense = c.direction[along];
    std::string fault;
    float furthest = 0;
    for (std::size_t i = 0; i < path.size() && fault.empty(); ++i) {
      const Vec3 p = path[i];
      const float progress = (p[along] - kStart[along]) * sense;
      if (progress < furthest - 1e-4f) fault = "it came back";
      if (progress > 1.0f + 1e-4f) fault = "it went past the target";
      if (std::fabs(p[across] - kStart[across]) > 1e-4f) fault = "it moved across";
      if (!fault.empty()) fault += fmt::format(" in frame {}, to ({}, {}, {})", i, p.x, p.y, p.z);
      furthest = std::max(furthest, progress);
    }
    const Vec3 at = path.back();
    if (fault.empty() && glm::distance(at, target) > 1e-4f) {
      fault = fmt::format("it ends at ({}, {}, {})", at.x, at.y, at.z);
    }
    EXPECT_EQ(fault, "");
    ++played;
    Unload();
  }
  // Most grabs are possible from every camera of the table; a hidden cube is the exception.
  EXPECT_GT(played, static_cast<int>(cases.size()) * 3 / 4);
}

}  // namespace
}  // namespace tovel::testing
